#include "merge/write_out.h"

#include "merge/logic/outcome/device_writes.h"

#include <QThreadPool>
#include <QtConcurrent>

#include <cmath>

namespace {

// The device's pace settles after a moment; before it, a time left would jump about.
constexpr qint64 kSettleMs = 2000;

// A wait that was given up on still runs until the kernel has written everything, which may be long with a device
// that hangs: it gets a thread of its own rather than one the scan and the check need. The pool is never deleted, so
// that quitting does not wait for such a thread either.
QThreadPool *writeOutThreads()
{
    static QThreadPool *const pool = [] {
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(64);
        return threads;
    }();
    return pool;
}

} // namespace

WriteOut::WriteOut(QObject *parent) : MergeJob(parent)
{}

WriteOut::~WriteOut()
{
    abandon();
}

bool WriteOut::begin(const QByteArray &destination)
{
    abandon();
    m_destination = destination;
    m_device = deviceUnder(destination);
    m_deviceAtBegin = deviceBytesWritten(m_device);
    return hasDevice();
}

qint64 WriteOut::deviceSinceBegin() const
{
    const qint64 now = deviceBytesWritten(m_device);
    return now >= 0 && m_deviceAtBegin >= 0 ? qMax<qint64>(0, now - m_deviceAtBegin) : -1;
}

qint64 WriteOut::onDevice(qint64 mergeWrote) const
{
    if (!hasDevice())
        return 0;
    return qMax<qint64>(0, mergeWrote) - bytesNotOnDevice(mergeWrote, deviceSinceBegin(), pendingWriteBytes());
}

void WriteOut::start(qint64 mergeWrote, const MergeOutcome &copied)
{
    abandon();
    m_mergeWrote = mergeWrote;
    m_copied = copied;
    m_secondsLeft = -1;
    m_deviceAtStart = deviceBytesWritten(m_device);
    m_clock.start();
    m_watcher = new QFutureWatcher<int>(this);
    connect(m_watcher, &QFutureWatcher<int>::finished, this, [this] {
        const int error = m_watcher->result();
        m_watcher->deleteLater();
        m_watcher = nullptr;
        m_left = 0;
        emit finished(writtenOutOutcome(std::exchange(m_copied, MergeOutcome()), error));
    });
    m_watcher->setFuture(
        QtConcurrent::run(writeOutThreads(), [folder = m_destination] { return writeOutFileSystem(folder); }));
    poll();
}

void WriteOut::stop()
{
    if (!isWaiting())
        return;
    abandon();
    QMetaObject::invokeMethod(
        this,
        [this, outcome = stoppedWaitingOutcome(std::exchange(m_copied, MergeOutcome()))] { emit finished(outcome); },
        Qt::QueuedConnection);
}

void WriteOut::abandon()
{
    // The thread goes on until the kernel is done; nobody waits for its answer any more.
    delete std::exchange(m_watcher, nullptr);
}

void WriteOut::poll()
{
    // Once written out, nothing is left, whatever the counters say about other writers.
    if (!isWaiting())
        return;
    m_left = bytesNotOnDevice(m_mergeWrote, deviceSinceBegin(), pendingWriteBytes());
    const qint64 now = deviceBytesWritten(m_device);
    const qint64 ms = m_clock.isValid() ? m_clock.elapsed() : 0;
    if (ms < kSettleMs || now < 0 || m_deviceAtStart < 0 || now <= m_deviceAtStart)
        return;
    const double perSecond = double(now - m_deviceAtStart) * 1000 / double(ms);
    m_secondsLeft = qint64(std::llround(double(m_left) / perSecond));
}
