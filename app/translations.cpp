#include "app/translations.h"

#include "core/globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Beside Resources, like the pictures, so the build tree and the installed tree look alike.
QString ownTranslationsFolder()
{
    return QDir::cleanPath(FS_GetResourcesFolder().filePath(QStringLiteral("../translations")));
}

void install(QCoreApplication &app, const QString &name, const QString &folder)
{
    auto *translator = new QTranslator(&app);
    if (loadPreferredTranslation(*translator, name, folder, QLocale().uiLanguages()))
        app.installTranslator(translator);
    else
        delete translator;
}

} // namespace

void installTranslators(QCoreApplication &app)
{
    install(app, QStringLiteral("varrel"), ownTranslationsFolder());
    install(app, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool loadPreferredTranslation(QTranslator &translator, const QString &name, const QString &folder,
                              const QStringList &languages)
{
    for (const QString &language : languages) {
        const QLocale locale(language);
        // A regional language such as de-AT falls back to the file for de.
        if (translator.load(locale, name, QStringLiteral("_"), folder))
            return true;
        if (locale.language() == QLocale::English)
            break;
    }
    // The texts show in English, under the C and POSIX locales too and in a language without a file: its plural
    // forms come from the file for English.
    return translator.load(QLocale(QLocale::English), name, QStringLiteral("_"), folder);
}
