#include "update/et_phone_home.h"

#include "app/globals.h"
#include "app/menu.h"
#include "app/text_constants.h"
#include "update/new_version_window.h"
#include "update/version_check.h"
#include "update/version_fetch.h"

#include <QAction>

using namespace gTavolenLanguageStrings;

namespace {

// The only place where the program states its own version.
const QString kOwnVersion = QStringLiteral("1.0");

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

void setWebCheckItemText()
{
    Menu *menu = Menu::instance();
    if (!menu)
        return;
    if (QAction *item = menu->item(QStringLiteral("FileWebCheck")))
        item->setText(gPrefsDisableFutureVersionChecks ? kCaption_EnableWebCheck() : kCaption_DisableWebCheck());
}

void ETPhoneHome()
{
    setWebCheckItemText();
    if (gPrefsDisableFutureVersionChecks)
        return;

    const QString body = QString::fromUtf8(fetchVersionFile(versionFileUrl()));
    const std::optional<QString> announced = announcedVersion(body);
    if (!announced || !isNewerVersion(*announced, kOwnVersion))
        return;
    ETPhoneHomeWindow::instance()->exec();
}
