/*
 * Each text function hands a default text and its own constant name to lookup, which asks Qt's
 * installed translators on every call, so a language change shows on the next call.
 * QT_TRANSLATE_NOOP3 marks each text for Qt's extraction tool and expands to a braced
 * source-and-comment pair, which becomes a Text. withApplicationName and forDisplay then fit a
 * looked-up text for showing.
 */
#include "core/text_constants.h"

#include "core/build_info.h"

#include <QCoreApplication>

namespace {

// Built from the macro's braced pair, so source must stay first and constantName second.
struct Text
{
    const char *source;
    const char *constantName;
};

// The constant's own name is the disambiguation, so a translator sees each text under the name the code uses.
QString lookup(Text text)
{
    // Returns the source text itself when no translator has an entry for this context, text and
    // name.
    return QCoreApplication::translate("gTavolenLanguageStrings", text.source, text.constantName);
}

} // namespace

namespace gTavolenLanguageStrings {

QString kCaption_Cancel()
{
    return lookup(QT_TRANSLATE_NOOP3("gTavolenLanguageStrings", "Cancel", "kCaption_Cancel"));
}
QString kCaption_File()
{
    return lookup(QT_TRANSLATE_NOOP3("gTavolenLanguageStrings", "File", "kCaption_File"));
}
QString kCaption_Quit()
{
    return lookup(QT_TRANSLATE_NOOP3("gTavolenLanguageStrings", "Quit", "kCaption_Quit"));
}
QString kCaption_Close()
{
    return lookup(QT_TRANSLATE_NOOP3("gTavolenLanguageStrings", "Close", "kCaption_Close"));
}
QString kCaption_Save()
{
    return lookup(QT_TRANSLATE_NOOP3("gTavolenLanguageStrings", "Save", "kCaption_Save"));
}
QString kCaption_OK()
{
    return lookup(QT_TRANSLATE_NOOP3("gTavolenLanguageStrings", "OK", "kCaption_OK"));
}
QString kText_TavolenCopyright()
{
    return lookup(QT_TRANSLATE_NOOP3("gTavolenLanguageStrings",
                                     "Copyright \u00a9 2026 Tavolen Software. All rights reserved.",
                                     "kText_TavolenCopyright"));
}
// The #kApplication_Name marker stays in the text through translation; withApplicationName fills
// it in when shown.
QString kCaption_About()
{
    return lookup(QT_TRANSLATE_NOOP3("gTavolenLanguageStrings", "About #kApplication_Name", "kCaption_About"));
}
QString kCaption_Web()
{
    return lookup(QT_TRANSLATE_NOOP3("gTavolenLanguageStrings", "Web", "kCaption_Web"));
}
// The trailing carriage return becomes a trailing line break once forDisplay runs.
QString kText_CannotBeUndone()
{
    return lookup(QT_TRANSLATE_NOOP3("gTavolenLanguageStrings",
                                     "This cannot be undone. Are you sure you wish to proceed ?\r",
                                     "kText_CannotBeUndone"));
}
QString kCaption_Welcome()
{
    return lookup(QT_TRANSLATE_NOOP3("gTavolenLanguageStrings", "Welcome", "kCaption_Welcome"));
}
QString kCaption_NewVersion()
{
    return lookup(QT_TRANSLATE_NOOP3("gTavolenLanguageStrings", "New Version", "kCaption_NewVersion"));
}
QString kText_NewVersion()
{
    return lookup(
        QT_TRANSLATE_NOOP3("gTavolenLanguageStrings",
                           "A new version of this software is available for download. Would you like to view the web "
                           "page for the new version ?",
                           "kText_NewVersion"));
}
QString kText_DisableFutureChecksForNewVersions()
{
    return lookup(QT_TRANSLATE_NOOP3("gTavolenLanguageStrings", "Disable future checks for new versions.",
                                     "kText_DisableFutureChecksForNewVersions"));
}
QString kText_CheckboxDisableFutureChecks()
{
    return lookup(QT_TRANSLATE_NOOP3("gTavolenLanguageStrings",
                                     "Use this checkbox to disable future checks for new versions.",
                                     "kText_CheckboxDisableFutureChecks"));
}
QString kCaption_EnableWebCheck()
{
    return lookup(QT_TRANSLATE_NOOP3("gTavolenLanguageStrings", "Enable Web Check", "kCaption_EnableWebCheck"));
}
QString kCaption_DisableWebCheck()
{
    return lookup(QT_TRANSLATE_NOOP3("gTavolenLanguageStrings", "Disable Web Check", "kCaption_DisableWebCheck"));
}
QString kCaption_TavolenURL()
{
    // Passed as a plain Text, not through QT_TRANSLATE_NOOP3, so the extraction tool does not list
    // it; the build's URL comes back unless a translator happens to hold an entry for it.
    return lookup(Text{VARREL_HOME_URL, "kCaption_TavolenURL"});
}
QString kCaption_Start()
{
    return lookup(QT_TRANSLATE_NOOP3("gTavolenLanguageStrings", "Start", "kCaption_Start"));
}
// The double carriage return becomes an empty line between the greeting and the rest after
// forDisplay.
QString kText_WelcomeFreeware()
{
    return lookup(QT_TRANSLATE_NOOP3("gTavolenLanguageStrings",
                                     "Hello, and Welcome to #kApplication_Name\r\rThis program is freeware and may be "
                                     "distributed freely. \rPlease support this software by visiting our website and "
                                     "exploring our commercial software.",
                                     "kText_WelcomeFreeware"));
}

} // namespace gTavolenLanguageStrings

QString withApplicationName(const QString &text)
{
    // Replaces every occurrence: "About #kApplication_Name" becomes "About " followed by the
    // build's application name.
    return QString(text).replace(QLatin1String("#kApplication_Name"), QLatin1String(VARREL_APPLICATION_NAME));
}

QString forDisplay(const QString &text)
{
    // Each carriage return maps to one newline, so "a\r\rb" shows as a, an empty line, then b.
    return QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}
