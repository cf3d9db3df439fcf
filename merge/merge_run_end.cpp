#include "merge/merge_run.h"

#include "merge/logic/copy/copy_list.h"
#include "merge/logic/outcome/device_writes.h"
#include "merge/logic/text/check_report.h"
#include "merge/logic/text/plural_count.h"

#include <QFile>

// What follows the copy: the record of what it made, the wait for the device, the check and Copy Again; and the undo
// or the discard of the files a merge kept.

namespace {

QString leftSinceCheck(const QByteArray &path)
{
    return MergeRun::tr("Changed since the check, left as it is: %1").arg(QFile::decodeName(path));
}

} // namespace

void MergeRun::keepingFinished(const MergeOutcome &outcome)
{
    if (m_state == State::Undoing || m_state == State::Discarding) {
        m_outcome = outcome;
        emit keptFilesChanged();
        advance(Step::End);
        return;
    }
    // The discard that Start ran. Kept files it could not remove stay in their record, left for the next start to
    // offer again; the merge does not start over them unsaid.
    if (!outcome.succeeded()) {
        m_keeping.release();
        if (cpWaits()) {
            MergeOutcome refused = outcome;
            refused.failure = tr("Merge not started: the files kept by the previous merge could not all be removed. "
                                 "Varrel offers them again at its next start: click here for the list.");
            if (!outcome.errors)
                refused.failure = tr("Merge not started: %1").arg(outcome.failure);
            settle(refused);
        }
        return;
    }
    if (m_state == State::Starting && mayLaunch())
        launchCopy();
}

void MergeRun::copyAgain()
{
    if (!mayCopyAgain())
        return;
    // A question cancelled since has named folders of its own.
    m_destination = m_checkedDestination;
    if (!m_lock.lock(m_destination)) {
        settle(failedOutcome(tr("Another merge is writing into this folder. Nothing was copied.")));
        return;
    }
    // Only copies that are still the ones the check found: what was saved there since is the user's.
    QList<QByteArray> changed;
    const std::shared_ptr<const CopyPairs> again = m_outcome.check->again->unchanged(&changed);
    if (again->count() == 0) {
        MergeOutcome none = failedOutcome(tr("Every faulty copy has changed since the check, so none was copied again: "
                                             "click here for the list."));
        auto errors = std::make_shared<ErrorLog>();
        for (const QByteArray &path : std::as_const(changed))
            errors->addLine(leftSinceCheck(path));
        none.errors = errors;
        settle(none);
        return;
    }
    m_copyingAgain = again;
    m_foldersCopiedInto = m_options.keepTimes ? foldersHolding(again->destinations()) : QList<HeldFolderTimes>();
    m_estimate = ProgressEstimate();
    m_ranMs = 0;
    m_copyClock.start();
    advance(Step::CopyAgain);
    recordCopies(true);
    // Every file there is the merge's faulty copy: one that a stop cuts short is named, not removed.
    m_shell->start(copyAgainCommand(again->fileName(), m_options.keepTimes), [](dev_t, ino_t) { return true; });
    m_leftSinceCheck = changed.size();
    for (const QByteArray &path : std::as_const(changed))
        m_shell->errorLog()->addLine(leftSinceCheck(path));
    followCopy(again->count(), again->bytes());
}

void MergeRun::copyEnded(const MergeOutcome &outcome)
{
    putFolderTimesBack(std::exchange(m_foldersCopiedInto, {}));
    // The record notes what the copy made before anything else may change it: the check and Copy Again never move
    // the copy's end.
    if (m_keeping.exists() && !m_keeping.isWorking()) {
        m_progressPoll.stop();
        m_copyOutcome = outcome;
        if (m_copyingAgain)
            m_keeping.copiedAgain(m_copyingAgain->destinations());
        else
            m_keeping.copyEnded(outcome);
        return;
    }
    afterCopy(outcome);
}

void MergeRun::afterCopy(const MergeOutcome &outcome)
{
    // What was written counts once it is on the device; a stop asked for the end, and waits for nothing more.
    if (m_state == State::Stopping || outcome.ending == MergeOutcome::Ending::Stopped || !m_writeOut->hasDevice() ||
        !m_launched) {
        checkOrSettle(outcome);
        return;
    }
    // A copy that succeeded wrote all it counted, also when it was quicker than a poll.
    const qint64 wrote = outcome.succeeded() ? qMax<qint64>(0, figures().bytesTotal) : figures().bytesDone;
    m_estimate.update(double(copyMilliseconds()) / 1000, m_shell->outputLines(), wrote);
    m_launched = false;
    m_writeOut->start(figures().bytesDone, outcome);
    advance(Step::WaitForDevice);
    m_progressPoll.start();
    pollProgress();
}

void MergeRun::writtenOut(const MergeOutcome &outcome)
{
    pollProgress();
    checkOrSettle(outcome);
}

void MergeRun::checkOrSettle(const MergeOutcome &outcome)
{
    // A stop asked for the end; a copy that never started has nothing to check.
    const bool check = m_copies && m_state != State::Stopping && outcome.ending != MergeOutcome::Ending::Stopped &&
                       (outcome.succeeded() || m_copies->lineCount() > 0);
    if (!check) {
        settle(outcome);
        return;
    }
    m_progressPoll.stop();
    m_launched = false;
    m_checkedDestination = m_destination;
    if (m_beforeCheck)
        m_beforeCheck();
    m_estimate = ProgressEstimate();
    // Before the state says so, so that a stop at once reaches this check.
    m_checker->start(std::exchange(m_copies, nullptr), m_copyStart, m_shell->errorLog(), outcome);
    advance(Step::Check);
    m_progressPoll.start();
    emit progressChanged();
}

void MergeRun::checkEnded(MergeOutcome outcome)
{
    pollProgress();
    const CopyCheckResult &result = *outcome.check;
    if (const qint64 left = std::exchange(m_leftSinceCheck, 0); left > 0) {
        outcome.ending = MergeOutcome::Ending::Failed;
        outcome.failure = tr("%n copy(ies) changed since the check and were left as they are: click here for the list.",
                             nullptr, pluralCount(left));
    }
    // After a failed copy that copied no file, the failure says all.
    if (result.files > 0 || result.hasProblems() || outcome.failure.isEmpty()) {
        const QString said = checkText(result);
        if (!outcome.failure.isEmpty())
            outcome.failure += QLatin1Char(' ') + said;
        else if (result.hasProblems())
            outcome.failure = said;
    }
    settle(outcome);
}

bool MergeRun::adoptRecord(const QString &path)
{
    if (!next(m_state, Step::Undo) || m_keeping.exists() || !m_keeping.adopt(path))
        return false;
    emit keptFilesChanged();
    return true;
}

void MergeRun::undo()
{
    if (!mayUndo())
        return;
    advance(Step::Undo);
    m_keeping.undo();
}

void MergeRun::discardKept()
{
    if (!mayUndo())
        return;
    advance(Step::Discard);
    m_keeping.discard();
}
