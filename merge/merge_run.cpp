#include "merge/merge_run.h"

#include "merge/logic/copy_plan.h"
#include "merge/logic/folder_check.h"
#include "merge/logic/unfinished_files.h"

namespace {

// A few times a second is enough for people, and reading /proc costs a little each time.
constexpr int kProgressPollMs = 250;

MergeOutcome failed(const QString &failure)
{
    MergeOutcome outcome;
    outcome.ending = MergeOutcome::Ending::Failed;
    outcome.failure = failure;
    return outcome;
}

} // namespace

MergeRun::MergeRun(QObject *parent) : QObject(parent), m_preview(this), m_shell(this)
{
    connect(&m_preview, &MergePreview::finished, this, &MergeRun::takeScan);
    connect(&m_shell, &ShellCopy::dataAvailable, this, &MergeRun::outputArrived);
    connect(&m_shell, &ShellCopy::completed, this, &MergeRun::settle);
    m_progressPoll.setInterval(kProgressPollMs);
    connect(&m_progressPoll, &QTimer::timeout, this, &MergeRun::pollProgress);
}

bool MergeRun::prepare(const QByteArray &source, const QByteArray &destination, ExistingFiles rule)
{
    if (isCopying() || m_state == State::Confirming)
        return false;
    // Told at once, before the question: cp would copy the source into itself or onto itself.
    if (const CopyExit clash = folderClash(source, destination); clash != CopySucceeded) {
        settle(failed(failureText(clash, QProcess::NormalExit, QString())));
        return false;
    }
    m_source = source;
    m_destination = destination;
    m_rule = rule;
    m_preview.count(source, destination, rule);
    setState(State::Confirming);
    return true;
}

void MergeRun::cancel()
{
    if (m_state != State::Confirming)
        return;
    m_preview.abandon();
    // Nothing happened: the latest merge's outcome stays as it was.
    setState(State::Idle);
}

void MergeRun::start()
{
    if (m_state != State::Confirming)
        return;
    if (!m_lock.lock(m_destination)) {
        m_preview.abandon();
        settle(failed(tr("Another merge is writing into this folder. Nothing was copied.")));
        return;
    }
    // Every merge starts from nothing: the figures of the one before are gone before anything reads them.
    m_estimate = ProgressEstimate();
    m_ranMs = 0;
    m_copyClock.start();
    setState(State::Copying);
    // cp waits for the count: it names the links cp would write through and the files that were there before.
    if (m_preview.counts())
        launchCopy();
}

void MergeRun::launchCopy()
{
    const MergeScan counted = *m_preview.counts();
    removeLinks(m_destination, counted.linksToRemove);
    // Where the work splits, several cp processes share it.
    m_shell.shareNextCopy(planCopy(m_source, m_destination, counted));
    m_shell.start(m_source, m_destination, m_rule, false,
                  [counted](dev_t device, ino_t inode) { return counted.replacesFile(device, inode); });
    // A shell that cannot start has ended the run already.
    if (m_state != State::Copying)
        return;
    m_processes = CopyProcesses(m_shell.processGroup());
    m_estimate.setTotals(counted.items(), counted.bytes);
    // Nothing is copied yet: the figures start at zero without a look into /proc.
    m_estimate.update(0, 0, 0);
    m_progressPoll.start();
    emit progressChanged();
}

void MergeRun::stop()
{
    if (m_state != State::Copying && m_state != State::Paused)
        return;
    // The stop lets the frozen processes go on, only to end.
    if (!m_copyClock.isValid())
        m_copyClock.start();
    // Nothing was started yet: the stop is over at once.
    if (m_processes.group() <= 0) {
        MergeOutcome stopped;
        stopped.ending = MergeOutcome::Ending::Stopped;
        stopped.stopped = StopOutcome();
        stopped.failure = stoppedText(*stopped.stopped);
        settle(stopped);
        return;
    }
    // A frozen copy writes nothing, and its /proc is read once, away from the user-interface thread.
    m_progressPoll.stop();
    setState(State::Stopping);
    m_shell.stop(m_processes.bytesOfEnded());
}

void MergeRun::pause()
{
    // Before cp has started there is nothing to freeze: the pause holds back its start.
    if (m_state != State::Copying || (m_processes.group() > 0 && !m_processes.freeze()))
        return;
    // The paused figures say how far the copy got, also when it was quicker than a poll.
    pollProgress();
    m_progressPoll.stop();
    m_ranMs = copyMilliseconds();
    m_copyClock.invalidate();
    m_estimate.pause(double(m_ranMs) / 1000);
    setState(State::Paused);
}

void MergeRun::resume()
{
    if (m_state != State::Paused)
        return;
    m_copyClock.start();
    setState(State::Copying);
    if (m_processes.group() > 0) {
        m_processes.resume();
        m_progressPoll.start();
    } else if (m_preview.counts()) {
        launchCopy();
    }
}

void MergeRun::settle(const MergeOutcome &outcome)
{
    // The figures say where the copy ended, also when it was quicker than a poll.
    if (isCopying() && m_processes.group() > 0)
        m_estimate.update(double(copyMilliseconds()) / 1000, m_shell.outputLines(), 0);
    m_progressPoll.stop();
    m_preview.abandon();
    m_lock.unlock();
    m_processes = CopyProcesses();
    m_ranMs = isCopying() ? copyMilliseconds() : 0;
    m_copyClock.invalidate();
    m_outcome = outcome;
    setState(State::Ended);
}

void MergeRun::takeScan()
{
    emit scanFinished();
    if (m_state == State::Copying && m_processes.group() <= 0)
        launchCopy();
}

void MergeRun::pollProgress()
{
    if (m_state != State::Copying)
        return;
    // cp's own lines pass through its write count as well; what is written into files is the rest.
    const qint64 written = m_processes.bytesWritten() - m_shell.outputBytes();
    m_estimate.update(double(copyMilliseconds()) / 1000, m_shell.outputLines(), qMax<qint64>(0, written));
    emit progressChanged();
}

QString MergeRun::progressText() const
{
    return m_state == State::Paused ? pausedProgressText(figures()) : ::progressText(figures());
}

void MergeRun::setState(State state)
{
    m_state = state;
    emit stateChanged(state);
}
