#pragma once

#include "merge/merge_job.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFutureWatcher>

#include <sys/types.h>

// The wait at the end of a merge until the destination's file system has written out what the merge wrote, away
// from the user-interface thread, with how far the device has got. Nothing to wait for where no device is behind the
// file system (tmpfs, FUSE, network file systems).
class WriteOut : public MergeJob
{
    Q_OBJECT

public:
    explicit WriteOut(QObject *parent = nullptr);
    ~WriteOut() override;

    // At the start of a copy: the device's counter counts from here. False when there is no device.
    // Virtual, as the rest of what the run asks of the wait: tests stand in for it.
    virtual bool begin(const QByteArray &destination);
    virtual bool hasDevice() const { return m_device != 0; }
    // Of the bytes the merge wrote so far, those the device holds, as far as its counters and the kernel's tell.
    virtual qint64 onDevice(qint64 mergeWrote) const;

    // finished() follows once everything is written out, with the copy's outcome and the device's error if any.
    virtual void start(qint64 mergeWrote, const MergeOutcome &copied);
    // Stops waiting, not writing: that goes on in the kernel. The outcome says so.
    void stop() override;
    bool isWaiting() const { return m_watcher != nullptr; }
    // The figures of the wait, read again by poll().
    virtual void poll();
    qint64 bytesLeft() const { return m_left; }
    qint64 secondsLeft() const { return m_secondsLeft; }

private:
    qint64 deviceSinceBegin() const;
    void abandon();

    QByteArray m_destination;
    dev_t m_device = 0;
    qint64 m_deviceAtBegin = -1;
    qint64 m_mergeWrote = 0;
    MergeOutcome m_copied;
    qint64 m_left = -1;
    qint64 m_secondsLeft = -1;
    qint64 m_deviceAtStart = -1;
    QElapsedTimer m_clock;
    QFutureWatcher<int> *m_watcher = nullptr;
};
