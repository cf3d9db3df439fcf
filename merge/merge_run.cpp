#include "merge/merge_run.h"

#include "merge/logic/copy/copy_list.h"
#include "merge/logic/copy/folder_check.h"
#include "merge/logic/copy/unfinished_files.h"
#include "merge/logic/files/folder_walk.h"
#include "merge/logic/files/special_files.h"
#include "merge/logic/keeping/kept_record.h"

#include <QFile>
#include <QtConcurrent>

namespace {

// A few times a second is enough for people, and reading /proc costs a little each time.
constexpr int kProgressPollMs = 250;

} // namespace

MergeRun::MergeRun(QObject *parent) : MergeRun(Jobs(), parent)
{}

MergeRun::MergeRun(Jobs jobs, QObject *parent)
    : QObject(parent), m_preview(this), m_shell(std::move(jobs.copy)), m_writeOut(std::move(jobs.writeOut)),
      m_checker(std::move(jobs.check)), m_plan(std::move(jobs.plan))
{
    connect(&m_preview, &MergePreview::finished, this, &MergeRun::takeScan);
    connect(m_shell.get(), &ShellCopy::dataAvailable, this, &MergeRun::outputArrived);
    connect(m_shell.get(), &ShellCopy::finished, this, &MergeRun::copyEnded);
    connect(m_checker.get(), &CopyChecker::finished, this, &MergeRun::checkEnded);
    connect(m_writeOut.get(), &WriteOut::finished, this, &MergeRun::writtenOut);
    m_progressPoll.setInterval(kProgressPollMs);
    connect(&m_progressPoll, &QTimer::timeout, this, &MergeRun::pollProgress);
    connect(&m_keeping, &MergeKeeping::finished, this, &MergeRun::keepingFinished);
    connect(&m_keeping, &MergeKeeping::copyRecorded, this,
            [this] { afterCopy(std::exchange(m_copyOutcome, MergeOutcome())); });
    connect(this, &MergeRun::outputArrived, &m_keeping, &MergeKeeping::noteOutput);
}

MergeRun::~MergeRun()
{
    // A copy still running is left as an abnormal end leaves it: with its record, for the next start.
    if (isCopying())
        m_keeping.leaveForNextStart();
}

bool MergeRun::prepare(const QByteArray &source, const QByteArray &destination, const CopyOptions &options)
{
    if (!next(m_state, Step::Prepare))
        return false;
    // Told at once, before the question: cp would copy the source into itself or onto itself.
    if (const CopyExit clash = folderClash(source, destination); clash != CopySucceeded) {
        settle(failedOutcome(failureText(clash, QProcess::NormalExit, QString())));
        return false;
    }
    m_source = source;
    m_destination = destination;
    m_options = options;
    m_preview.count(source, destination, options);
    advance(Step::Prepare);
    return true;
}

void MergeRun::cancel()
{
    if (!next(m_state, Step::Cancel))
        return;
    m_preview.abandon();
    // Nothing happened: the latest merge's outcome stays as it was.
    advance(Step::Cancel);
}

void MergeRun::start()
{
    if (!next(m_state, Step::Start))
        return;
    ++m_starts;
    if (!m_lock.lock(m_destination)) {
        m_preview.abandon();
        settle(failedOutcome(tr("Another merge is writing into this folder. Nothing was copied.")));
        return;
    }
    // Every merge starts from nothing: the figures of the one before are gone before anything reads them.
    m_estimate = ProgressEstimate();
    m_ranMs = 0;
    m_launched = false;
    m_countedSinceStart = !m_preview.counts();
    m_copyClock.start();
    // The files the merge before kept go now, as the question said; cp waits for that.
    if (m_keeping.exists() && !m_keeping.isWorking())
        m_keeping.discard();
    advance(Step::Start);
    // cp waits for the count: it names the links cp would write through and the files that were there before.
    if (mayLaunch())
        launchCopy();
    else if (needsNoCount()) {
        // Without a look at the load, every core counts as free.
        const SplitSettings settings = m_splitSettings(m_source, m_destination, CpuSample(), CpuSample());
        if (settings.processes < 2)
            launchEarly();
        else
            launchEarlyWithoutFolders(settings);
    }
}

// An empty destination has nothing to write through, replace or be in cp's way, and where one cp copies whatever the
// count finds, the count only gives the progress its totals: cp need not wait for it. Kept files need the count's
// record first.
bool MergeRun::needsNoCount() const
{
    return !m_options.keepReplaced && !m_keeping.isWorking() && isEmptyFolder(m_destination) &&
           hasVisibleEntries(m_source);
}

// Where files side by side are not shared, a source without folders at its top is one cp's too, bar a share for each
// large file, which a merge started before the count forgoes rather than wait. Whether it has one takes its whole
// listing, read away from the user-interface thread; meanwhile the count may end, or the merge with it.
void MergeRun::launchEarlyWithoutFolders(const SplitSettings &settings)
{
    QtConcurrent::run([settings, source = m_source] {
        return copiesWithOneProcessButForLargeFiles(settings, source);
    }).then(this, [this, start = m_starts](bool oneProcess) {
        if (oneProcess && start == m_starts && m_state == State::Starting && !m_preview.counts() && needsNoCount())
            launchEarly();
    });
}

void MergeRun::launchEarly()
{
    recordCopies(m_checkCopies);
    m_shell->start(m_source, m_destination, m_options, [](dev_t, ino_t) { return false; });
    // The totals come with the count.
    followCopy(-1, -1);
}

bool MergeRun::mayLaunch() const
{
    return m_preview.counts() && !m_keeping.isWorking() && !m_planning;
}

void MergeRun::launchCopy()
{
    const MergeScan counted = *m_preview.counts();
    // A count that took the destination as empty has not seen what came there since.
    if (counted.destinationWasEmpty && !isEmptyFolder(m_destination)) {
        m_preview.count(m_source, m_destination, m_options);
        return;
    }
    // A count still under way when Start was answered is as fresh a look as cp's own walk would be: where it found
    // nothing to do, cp would change nothing either and is not started. A count that ended while the question was
    // open may be stale: it is taken again, which costs less than cp's walk, and that one decides.
    if (counted.leavesAllAsItIs()) {
        if (!std::exchange(m_countedSinceStart, true)) {
            m_preview.count(m_source, m_destination, m_options);
            return;
        }
        MergeOutcome unchanged;
        unchanged.note = tr("Nothing to copy: the destination already has all that this merge would copy.");
        settle(unchanged);
        return;
    }
    // Where the work splits, several cp processes share it. Their plan reads the source's every name and writes what
    // each cp is given, which takes a while on a large folder: away from the user-interface thread. Until it is
    // ready the merge may still be stopped, paused or ended, and nothing has been touched.
    const SplitSettings settings = m_splitSettings(m_source, m_destination, counted.cpuAtStart, sampleCpu());
    if (settings.processes < 2) {
        launchPlanned(counted, {});
        return;
    }
    m_planning = true;
    QtConcurrent::run(m_plan, m_source, counted, settings)
        .then(this, [this, plan = ++m_plans, counted](CopyPlan planned) {
            if (plan != m_plans)
                return;
            m_planning = false;
            launchPlanned(counted, std::move(planned));
        });
}

// Drops the plan under way, if any: the merge it was for has ended or waits again.
void MergeRun::dropPlan()
{
    ++m_plans;
    m_planning = false;
}

void MergeRun::launchPlanned(const MergeScan &counted, CopyPlan plan)
{
    // Written before cp starts, so that a program that dies during the merge leaves all the next start needs.
    if (m_options.keepReplaced &&
        !m_keeping.begin(m_source, m_destination, counted.keptEntries.get(), counted.replacedFiles)) {
        settle(
            failedOutcome(tr("Merge not started: the record that lets it be undone could not be written in %1. Nothing "
                             "was copied.")
                              .arg(KeptRecord::stateFolder())));
        return;
    }
    if (m_options.keepReplaced)
        emit keptFilesChanged();
    // cp would hang on a pipe it opens for writing: one still there, or put there since the count, stops the merge.
    if (const QList<QByteArray> left = removeSpecialFiles(m_destination, counted.specialsToRemove); !left.isEmpty()) {
        settle(
            failedOutcome(tr("Merge not started: %1 is a pipe, socket or device file that could not be removed, and cp "
                             "would wait on it or write into it. Nothing was copied.")
                              .arg(QFile::decodeName(m_destination + '/' + left.first()))));
        return;
    }
    removeLinks(m_destination, counted.linksToRemove);
    recordCopies(m_checkCopies);
    if (!makeSharedFolder(plan, m_source, m_destination))
        plan = CopyPlan();
    m_shell->shareNextCopy(std::move(plan));
    m_shell->start(m_source, m_destination, m_options,
                   [counted](dev_t device, ino_t inode) { return counted.replacesFile(device, inode); });
    followCopy(counted.items(), counted.bytes);
}

void MergeRun::recordCopies(bool check)
{
    m_copies = check ? std::make_shared<CopyList>() : nullptr;
    m_shell->setCopyList(m_copies);
    ::clock_gettime(CLOCK_REALTIME, &m_copyStart);
}

void MergeRun::followCopy(qint64 items, qint64 bytes)
{
    // A shell that cannot start has ended the run already.
    if (m_state != State::Starting && m_state != State::Copying)
        return;
    m_launched = true;
    m_estimate.setTotals(items, bytes);
    m_estimate.countDevice(m_writeOut->begin(m_destination));
    // Nothing is copied yet: the figures start at zero without a look into /proc.
    m_estimate.update(0, 0, 0);
    m_progressPoll.start();
    // A merge's copy leaves Starting now; Copy Again's was Copying from its start.
    if (m_state == State::Starting)
        advance(Step::Launch);
    emit progressChanged();
}

void MergeRun::stop()
{
    if (!mayStop())
        return;
    // The stop lets the frozen processes go on, only to end.
    if (!m_copyClock.isValid())
        m_copyClock.start();
    // Nothing was started yet: the stop is over at once.
    if (cpWaits()) {
        MergeOutcome stopped;
        stopped.ending = MergeOutcome::Ending::Stopped;
        stopped.stopped = StopOutcome();
        stopped.failure = stoppedText(*stopped.stopped);
        settle(stopped);
        return;
    }
    // The copy, the wait for the device or the check ends, and tells how through the event loop: the question that
    // asked may still be unwinding. The check stays Checking until then, and the copy's outcome stays what it was.
    MergeJob *job = m_shell.get();
    if (m_state == State::WritingOut)
        job = m_writeOut.get();
    else if (m_state == State::Checking)
        job = m_checker.get();
    // A frozen copy writes nothing, and its /proc is read once, away from the user-interface thread.
    if (job == m_shell.get())
        m_progressPoll.stop();
    if (m_state != State::Checking)
        advance(Step::Stop);
    job->stop();
}

void MergeRun::settle(const MergeOutcome &outcome)
{
    // The figures say where the copy ended, also when it was quicker than a poll.
    if (isCopying() && m_launched)
        m_estimate.update(double(copyMilliseconds()) / 1000, m_shell->outputLines(), 0);
    m_copyingAgain.reset();
    m_leftSinceCheck = 0;
    m_progressPoll.stop();
    m_preview.abandon();
    dropPlan();
    m_lock.unlock();
    m_launched = false;
    m_ranMs = isCopying() ? copyMilliseconds() : 0;
    m_copyClock.invalidate();
    m_outcome = outcome;
    advance(Step::End);
}

void MergeRun::takeScan()
{
    emit scanFinished();
    if (m_state == State::Starting && mayLaunch()) {
        launchCopy();
        return;
    }
    // A copy started before the count ended gets its totals now, from a count that saw none of what it wrote.
    const std::optional<MergeScan> counted = m_preview.counts();
    const bool copying = m_state == State::Copying || m_state == State::Paused || m_state == State::Stopping ||
                         m_state == State::WritingOut;
    if (counted && counted->destinationWasEmpty && m_launched && copying) {
        m_estimate.setTotals(counted->items(), counted->bytes);
        emit progressChanged();
    }
}
