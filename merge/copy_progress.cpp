/*
 * Polls a running shell copy every 250 ms, feeding elapsed seconds, cp's output lines and the
 * bytes written into a ProgressEstimate, showing the percentage on the launcher entry and emitting
 * changed after each update.
 */
#include "merge/copy_progress.h"

#include "merge/shell_copy.h"

namespace {

constexpr int kPollMs = 250;

} // namespace

CopyProgress::CopyProgress(ShellCopy *shell, QObject *parent) : QObject(parent), m_shell(shell)
{
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, &CopyProgress::poll);
}

void CopyProgress::start()
{
    m_estimate = ProgressEstimate();
    m_watch = CopyWatch();
    m_clock.start();
    m_timer.start();
    m_launcherEntry.show(0);
    emit changed();
}

void CopyProgress::setTotals(qint64 items, qint64 bytes)
{
    m_estimate.setTotals(items, bytes);
    // A stopped copy still stores its totals, but gets no new poll or changed signal.
    if (m_timer.isActive())
        poll();
}

void CopyProgress::stop()
{
    m_timer.stop();
    m_launcherEntry.hide();
}

void CopyProgress::poll()
{
    // cp's own lines pass through its write count as well; what is written into files is the rest.
    const qint64 written = m_watch.bytesWritten(m_shell->processId()) - m_shell->outputBytes();
    m_estimate.update(double(m_clock.elapsed()) / 1000, m_shell->outputLines(), qMax<qint64>(0, written));
    // A negative percent means no total yet, so the launcher entry keeps its last value.
    if (figures().percent >= 0)
        m_launcherEntry.show(figures().percent / 100.0);
    emit changed();
}
