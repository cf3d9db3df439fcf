#include "app/commands.h"

#include "core/globals.h"
#include "core/menu.h"
#include "dialogs/startup_window.h"
#include "update/et_phone_home.h"

void Global_ShowAbout()
{
    gStartupWindow *window = gStartupWindow::instance();
    window->show();
    window->raise();
    window->activateWindow();
}

void Global_ToggleWebCheck()
{
    gPrefsDisableFutureVersionChecks = !gPrefsDisableFutureVersionChecks;
    if (!gPrefsDisableFutureVersionChecks)
        ETPhoneHome();
    // From the flag, not from the direction of the toggle: the check's own window may have turned checks off again.
    if (Menu *menu = Menu::instance())
        menu->showWebCheckState();
}
