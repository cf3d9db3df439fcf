#pragma once

#include <QByteArray>
#include <QUrl>

// Bounds of one fetch. The overall bound and the size cap keep a slow or endless server from holding start-up.
struct FetchLimits
{
    int noProgressMs = 5000;
    int overallMs = 15000;
    qint64 maxBytes = 64 * 1024;
};

// A synchronous HTTP GET that returns whatever body arrived, whatever the status: everything on success, the part
// received before a time-out or the size cap, nothing when the connection fails. User input waits meanwhile; timers
// and other events are still delivered.
QByteArray fetchVersionFile(const QUrl &url, const FetchLimits &limits = {});
