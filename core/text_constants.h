#pragma once

#include <QString>

// The shared captions and messages. Each lookup goes through Qt's translators afresh; without a translation the
// default text comes back unchanged, carriage returns and blanks included.
namespace gTavolenLanguageStrings {

QString kCaption_Cancel();
QString kCaption_File();
QString kCaption_Quit();
QString kCaption_Close();
QString kCaption_Save();
QString kCaption_OK();
QString kText_TavolenCopyright();
QString kCaption_About();
QString kCaption_Web();
QString kText_CannotBeUndone();
QString kCaption_Welcome();
QString kCaption_NewVersion();
QString kText_NewVersion();
QString kText_DisableFutureChecksForNewVersions();
QString kText_CheckboxDisableFutureChecks();
QString kCaption_EnableWebCheck();
QString kCaption_DisableWebCheck();
QString kCaption_TavolenURL();
QString kCaption_Start();
QString kText_WelcomeFreeware();

} // namespace gTavolenLanguageStrings

// The name that replaces "#kApplication_Name" where a text carrying it is shown.
QString withApplicationName(const QString &text);

// The constants break lines with carriage returns, which QLabel does not honour.
QString forDisplay(const QString &text);
