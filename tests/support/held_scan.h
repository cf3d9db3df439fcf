#pragma once

#include "merge/merge_preview.h"

#include <QThread>

#include <atomic>
#include <memory>

// A scan that counts nothing until the test lets it end, with the count the test gives.
struct HeldScan
{
    std::atomic_bool started{false};
    std::atomic_bool stopped{false};
    // Lets the scan end with a complete count of what the test says.
    std::atomic_bool released{false};
    MergeScan counted;
};

inline MergePreview::Scan holdingScan(const std::shared_ptr<HeldScan> &held)
{
    return [held](const QByteArray &, const QByteArray &, const CopyOptions &, const std::atomic_bool &stop,
                  const std::function<void(const MergeScan &)> &) {
        held->started = true;
        while (!stop && !held->released)
            QThread::msleep(5);
        held->stopped = stop.load();
        return held->released ? held->counted : MergeScan{};
    };
}
