/*
 * Shows a merge run's progress on the desktop launcher through a D-Bus Update signal on the
 * session bus, and hides it when the run stops copying. It remembers the last whole percent sent,
 * with -1 for hidden, so repeated updates within one percent send nothing.
 */
#include "merge/launcher_entry.h"

#include "core/build_info.h"
#include "merge/merge_run.h"
#include "merge/session_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <cmath>

LauncherEntry::LauncherEntry(MergeRun *run) : QObject(run), m_run(run)
{
    connect(run, &MergeRun::stateChanged, this, &LauncherEntry::follow);
    connect(run, &MergeRun::progressChanged, this, &LauncherEntry::follow);
}

void LauncherEntry::follow()
{
    if (!m_run->isCopying()) {
        hide();
        return;
    }
    // The entry keeps its place while a stop waits for the last cp.
    const int percent = m_run->figures().percent;
    // An unknown, negative percent shows 0 only when nothing is shown yet; otherwise the last
    // value stays.
    if (percent >= 0 || m_sentPercent < 0)
        show(qMax(0, percent) / 100.0);
}

void LauncherEntry::show(double progress)
{
    // Example: 0.4567 floors to 45, so a later 0.459 sends nothing.
    const int percent = int(std::floor(qBound(0.0, progress, 1.0) * 100));
    if (percent != m_sentPercent)
        send(progress, true);
    m_sentPercent = percent;
}

void LauncherEntry::hide()
{
    if (m_sentPercent < 0)
        return;
    send(0, false);
    m_sentPercent = -1;
}

void LauncherEntry::send(double progress, bool visible)
{
    std::optional<QDBusConnection> bus = existingSessionBus();
    if (!bus)
        return;
    QDBusMessage update =
        QDBusMessage::createSignal(QStringLiteral("/com/canonical/unity/launcherentry/varrel"),
                                   QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    const QVariantMap properties{{QStringLiteral("progress"), qBound(0.0, progress, 1.0)},
                                 {QStringLiteral("progress-visible"), visible}};
    update << launcherAppUri() << properties;
    bus->send(update);
}

QString launcherAppUri()
{
    return QStringLiteral("application://") + QStringLiteral(VARREL_DESKTOP_ENTRY);
}
