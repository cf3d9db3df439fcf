/*
 * Gives the session bus only when an address is set, or a bus socket lies in the runtime folder,
 * and the connection is up.
 */
#include "merge/session_bus.h"

#include <QDBusConnection>
#include <QFileInfo>

std::optional<QDBusConnection> existingSessionBus()
{
    // With no address set, only a socket named bus in the runtime folder counts as a bus already
    // there.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/bus")))
            return std::nullopt;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    return bus;
}
