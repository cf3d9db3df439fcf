#pragma once

#include <optional>

class QDBusConnection;

// The desktop's session bus, only where one is already there: without an address, libdbus would try to reach or
// launch a bus of its own at every call, which costs milliseconds to a tenth of a second each time.
std::optional<QDBusConnection> existingSessionBus();
