/*
 * Keeps the version file address and runs the check. The menu item is named first. Then, unless
 * checks are off, the file is fetched, its announced version is compared with the build's own, and
 * the new-version window runs modally when the announced version is newer.
 */
#include "update/et_phone_home.h"

#include "core/build_info.h"
#include "core/globals.h"
#include "core/menu.h"
#include "update/logic/version_check.h"
#include "update/new_version_window.h"
#include "update/version_fetch.h"

namespace {

// A function-local static, so the address is set up on first use and setVersionFileUrl can replace
// it later.
QUrl &versionFileUrlSetting()
{
    static QUrl url(QStringLiteral(VARREL_VERSION_URL));
    return url;
}

} // namespace

QUrl versionFileUrl()
{
    return versionFileUrlSetting();
}

void setVersionFileUrl(const QUrl &url)
{
    versionFileUrlSetting() = url;
}

void ETPhoneHome()
{
    // Named before the preference is read, so the item is right even when checks are off and
    // nothing else happens.
    if (Menu *menu = Menu::instance())
        menu->showWebCheckState();
    if (gPrefsDisableFutureVersionChecks)
        return;

    const QString body = QString::fromUtf8(fetchVersionFile(versionFileUrl()));
    const std::optional<QString> announced = announcedVersion(body);
    // A missing marker, an empty body or a version that is not newer ends the check without a
    // window.
    if (!announced || !isNewerVersion(*announced, QStringLiteral(VARREL_VERSION)))
        return;
    ETPhoneHomeWindow::instance()->exec();
}
