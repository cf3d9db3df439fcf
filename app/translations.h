#pragma once

#include <QStringList>

class QCoreApplication;
class QTranslator;

// Installs the program's translation and Qt's own for the user's language (QLocale(), which is the system locale
// unless a default was set), or the English one where that language has none. English has a file too, which holds
// only the plural forms: without it "%n file(s)" would show as written, as it did under the C locale.
void installTranslators(QCoreApplication &app);

// Loads "<name>_<language>.qm" from folder for the first of languages, in order of preference, that has such a file,
// else "<name>_en.qm". Stops at the first English language: the texts are written in English, so a language the user
// ranks lower must not win just because it has a file. False only when not even English has a file.
bool loadPreferredTranslation(QTranslator &translator, const QString &name, const QString &folder,
                              const QStringList &languages);
