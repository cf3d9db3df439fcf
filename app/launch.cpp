/*
 * Runs the launch windows one after another, each in its own modal loop, and keeps a single flag
 * that a Quit during those loops sets so that every later step is skipped.
 */
#include "app/launch.h"

#include "core/globals.h"
#include "core/menu.h"
#include "core/text_constants.h"
#include "dialogs/startup_window.h"
#include "dialogs/welcome_window.h"
#include "update/et_phone_home.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>

namespace {

bool s_stopped = false;

} // namespace

void Global_Initialise()
{
    if (Menu *menu = Menu::instance())
        menu->aboutItem()->setText(withApplicationName(gTavolenLanguageStrings::kCaption_About()));

    if (QFileInfo::exists(FS_GetResourcesFolder().filePath(QStringLiteral("parm"))))
        gBackgrounder = true;

    // A file named parm in the resources folder skips only the startup window, not the welcome
    // window or the check.
    if (!gBackgrounder && !s_stopped)
        gStartupWindow::instance()->exec();
    if (!s_stopped)
        gRegisterFreewareWindow::instance()->exec();
    if (!s_stopped)
        Global_CheckET();
}

void Global_CheckET()
{
    ETPhoneHome();
}

void Global_StopLaunch()
{
    s_stopped = true;
    // Closing the modal window ends its exec(), so Global_Initialise reaches its next check of the
    // flag.
    if (QWidget *modal = QApplication::activeModalWidget())
        modal->close();
}

bool Global_LaunchStopped()
{
    return s_stopped;
}
