#pragma once

#include <QStringList>

class QCoreApplication;
class QTranslator;

// Installs the program's translation and Qt's own for the user's language (QLocale(), which is the system locale
// unless a default was set), each only when a file for that language exists. English needs no file.
void installTranslators(QCoreApplication &app);

// Loads "<name>_<language>.qm" from folder for the first of languages, in order of preference, that has such a file.
// Gives up at the first English language: the texts are written in English, so a language the user ranks lower must
// not win just because it has a file.
bool loadPreferredTranslation(QTranslator &translator, const QString &name, const QString &folder,
                              const QStringList &languages);
