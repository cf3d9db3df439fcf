/*
 * Sends a desktop notification when a merge run ends, unless the copy took no longer than the
 * minimum or the main window is active, and then asks for the user's attention. The notification
 * is one D-Bus call to the freedesktop notification service on an existing session bus.
 */
#include "merge/desktop_notice.h"

#include "core/build_info.h"
#include "merge/merge_run.h"
#include "merge/session_bus.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QWidget>

namespace {

// The installed desktop file, packaging/varrel.desktop, without its extension, and the icon it names.
const char *const desktopEntry = "varrel";
const char *const iconName = "example.tavolen.Varrel";

} // namespace

DesktopNotice::DesktopNotice(QWidget *window, MergeRun *run) : QObject(window), m_window(window), m_run(run)
{
    connect(run, &MergeRun::stateChanged, this, [this](MergeRun::State state) {
        if (state == MergeRun::State::Ended)
            copyEnded();
    });
}

void DesktopNotice::copyEnded()
{
    // Example: with the default 10 s minimum, a copy of exactly 10000 ms is not announced, but one
    // of 10001 ms is.
    if (m_run->copyMilliseconds() <= m_minimumDuration.count() || m_window->isActiveWindow())
        return;
    const MergeOutcome &outcome = m_run->outcome();
    notify(QStringLiteral(VARREL_APPLICATION_NAME),
           // A merge that succeeded may still have copies that differ from their source.
           outcome.failure.isEmpty() ? tr("The merge has finished.") : outcome.failure);
    QApplication::alert(m_window);
}

bool DesktopNotice::notify(const QString &summary, const QString &body)
{
    std::optional<QDBusConnection> bus = existingSessionBus();
    if (!bus)
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QString::fromLatin1(desktopEntry)}};
    // The Notify arguments, in order: application name, 0 to replace no earlier notification,
    // icon, summary, body, no actions, hints, and -1 to let the server choose the timeout.
    call << QStringLiteral(VARREL_APPLICATION_NAME) << 0u << QString::fromLatin1(iconName) << summary << body
         << QStringList() << hints << -1;
    return bus->send(call);
}
