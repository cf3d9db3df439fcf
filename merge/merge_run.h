#pragma once

#include "merge/copy_checker.h"
#include "merge/logic/copy/copy_plan.h"
#include "merge/logic/copy/copy_split.h"
#include "merge/logic/copy/folder_lock.h"
#include "merge/logic/copy/progress_estimate.h"
#include "merge/logic/files/existing_files.h"
#include "merge/logic/files/file_times.h"
#include "merge/logic/outcome/merge_outcome.h"
#include "merge/merge_keeping.h"
#include "merge/merge_preview.h"
#include "merge/shell_copy.h"
#include "merge/write_out.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <optional>

// One merge from the question to its end: the scan of what it will do, the copy, and how far it is. It holds the
// merge's one state, and everything that reacts to a merge listens to stateChanged() and keeps no state of its own.
class MergeRun : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Idle,       // no merge under way; outcome() is the latest merge's, if there was one
        Confirming, // the question is open and the scan counts
        Starting,   // Start was answered; cp waits for the count, or for the discard of the files the merge before kept
        Copying,
        Paused, // every process of the copy is frozen
        Stopping,
        WritingOut, // the copy has ended and its file system writes out what it holds onto the device
        Checking,   // the copy has ended and its copies are compared with their sources
        Undoing,    // the latest merge is being taken back
        Discarding, // the files the latest merge kept are being removed
        Ended,      // outcome() says how
    };
    Q_ENUM(State)
    // What moves the run from one state to the next; which step leads where is one table.
    enum class Step
    {
        Prepare,
        Cancel,
        Start,
        Launch, // cp starts
        Pause,
        Resume,
        ResumeWaiting, // the pause came before cp started, which still waits
        Stop,
        WaitForDevice,
        Check,
        CopyAgain,
        Undo,
        Discard,
        End, // with an outcome
    };
    Q_ENUM(Step)
    // The state a step leads to from another, or none where the step is not taken.
    static std::optional<State> next(State from, Step step);

    // The stages the run sequences; tests give stand-ins of their own.
    struct Jobs
    {
        std::unique_ptr<ShellCopy> copy = std::make_unique<ShellCopy>();
        std::unique_ptr<WriteOut> writeOut = std::make_unique<WriteOut>();
        std::unique_ptr<CopyChecker> check = std::make_unique<CopyChecker>();
        // Shares the copy out, away from the user-interface thread.
        std::function<CopyPlan(const QByteArray &, const CopyNeeds &, const SplitSettings &)> plan = planCopy;
    };

    explicit MergeRun(QObject *parent = nullptr);
    explicit MergeRun(Jobs jobs, QObject *parent = nullptr);
    // Kept files go with the run.
    ~MergeRun() override;

    State state() const { return m_state; }
    // From the start of the copy until its last process has ended, through a pause and a stop, and through the wait
    // for the device and the check of the copies.
    bool isCopying() const
    {
        return m_state == State::Starting || m_state == State::Copying || m_state == State::Paused ||
               m_state == State::Stopping || m_state == State::WritingOut || m_state == State::Checking;
    }
    // A merge, an undo or a discard is under way.
    bool isBusy() const { return isCopying() || m_state == State::Undoing || m_state == State::Discarding; }
    const MergeOutcome &outcome() const { return m_outcome; }

    // Before the question. A merge that must not run at all (the same folder on both sides, a destination inside the
    // source) ends at once, refused, and false is returned; otherwise the scan starts and the run is Confirming.
    // With options.keepReplaced, cp keeps every file it replaces, and the merge can be undone; with keepTimes, every
    // copy, Copy Again's too, gets its source's times.
    bool prepare(const QByteArray &source, const QByteArray &destination, const CopyOptions &options);
    // The question's answers: the copy starts, once the scan has counted everything, or the run is Idle again.
    void start();
    void cancel();
    // Asked during the copy, also a paused one; the run ends once the last process of the copy has. During the wait
    // for the device, it stops waiting: the kernel goes on writing.
    void stop();
    // Freezes every process of the copy, and lets them go on again.
    void pause();
    void resume();

    // What the menu may offer now.
    bool mayPause() const { return next(m_state, Step::Pause).has_value(); }
    bool mayResume() const { return next(m_state, Step::Resume).has_value(); }
    bool mayStop() const { return next(m_state, Step::Stop).has_value(); }
    bool mayUndo() const { return next(m_state, Step::Undo) && m_keeping.exists() && !m_keeping.isWorking(); }

    // Files kept by the latest merge that kept them, until it is undone, they are discarded, the next merge starts,
    // or the run ends.
    bool hasKeptFiles() const { return m_keeping.exists(); }
    QByteArray keptDestination() const { return m_keeping.destination(); }
    KeptCounts keptCounts() const { return m_keeping.counts(); }
    // Takes over the record of a merge whose program ended abnormally, so that it can be undone or its kept files
    // discarded.
    bool adoptRecord(const QString &path);
    // Puts the destination back as it was before the merge that kept files; the run then ends with what it did.
    // Both only when mayUndo().
    void undo();
    void discardKept();
    // Whether merges started from now on compare their copies with their sources once the copy has ended, unless it
    // was stopped.
    void setCheckCopies(bool check) { m_checkCopies = check; }
    // Copy Again: the files whose copies the latest check found different or unreadable, copied once more and
    // checked again. Only after such a check, while no merge runs.
    bool mayCopyAgain() const
    {
        return next(m_state, Step::CopyAgain) && m_outcome.check && m_outcome.check->toCopyAgain() > 0;
    }
    void copyAgain();

    // The confirmation's paragraph on what the merge will do: counting at first, then the summary.
    DialogParagraph *summary() { return m_preview.paragraph(); }
    std::optional<MergeScan> counts() const { return m_preview.counts(); }
    const ProgressFigures &figures() const { return m_estimate.figures(); }
    QString progressText() const;
    // How long the copy has run, or ran, without the time it was paused.
    qint64 copyMilliseconds() const { return m_ranMs + (m_copyClock.isValid() ? m_copyClock.elapsed() : 0); }

    // Seams for tests: the shell, the scan, how the copy may be shared, and the copy's process group.
    void setShell(const QString &shell) { m_shell->setShell(shell); }
    void setScan(MergePreview::Scan scan) { m_preview.setScan(std::move(scan)); }
    using SplitSettingsFor =
        std::function<SplitSettings(const QByteArray &, const QByteArray &, const CpuSample &, const CpuSample &)>;
    void setSplitSettings(SplitSettingsFor settings) { m_splitSettings = std::move(settings); }
    pid_t processGroup() const { return m_shell->processGroup(); }
    // Runs between the end of the copy and the start of the check.
    void setBeforeCheck(std::function<void()> beforeCheck) { m_beforeCheck = std::move(beforeCheck); }
    // The shells the latest copy ran: one, or one for each share.
    int copyProcessCount() const { return m_shell->processCount(); }

signals:
    void stateChanged(MergeRun::State state);
    // Kept files have appeared (a merge that keeps them started, or the record of an abnormal end was taken over) or
    // gone (undone or discarded).
    void keptFilesChanged();
    void progressChanged();
    // cp's whole lines as they arrive.
    void outputArrived(const QStringList &lines);
    // The scan has counted everything.
    void scanFinished();

private:
    void advance(Step step);
    void launchCopy();
    void dropPlan();
    void launchPlanned(const MergeScan &counted, CopyPlan plan);
    bool needsNoCount() const;
    void launchEarly();
    void launchEarlyWithoutFolders(const SplitSettings &settings);
    void recordCopies(bool check);
    void followCopy(qint64 items, qint64 bytes);
    void copyEnded(const MergeOutcome &outcome);
    void afterCopy(const MergeOutcome &outcome);
    void writtenOut(const MergeOutcome &outcome);
    void checkOrSettle(const MergeOutcome &outcome);
    void keepingFinished(const MergeOutcome &outcome);
    void checkEnded(MergeOutcome outcome);
    void settle(const MergeOutcome &outcome);
    void takeScan();
    void pollProgress();
    bool mayLaunch() const;
    // Starting, or paused before cp started.
    bool cpWaits() const { return m_state == State::Starting || (m_state == State::Paused && !m_launched); }

    State m_state = State::Idle;
    QByteArray m_source;
    QByteArray m_destination;
    CopyOptions m_options;
    MergeOutcome m_outcome;
    // The files the latest merge kept; a merge that starts waits for the discard of those the merge before it kept.
    MergeKeeping m_keeping;

    MergePreview m_preview;
    std::unique_ptr<ShellCopy> m_shell;
    FolderLock m_lock;
    QTimer m_progressPoll;
    // Runs while the copy's processes may run; what it measured before a pause is in m_ranMs.
    QElapsedTimer m_copyClock;
    qint64 m_ranMs = 0;
    ProgressEstimate m_estimate;
    // cp has been started and the copy's processes are what the progress, a pause and a stop work on: until the copy
    // has ended and the wait for the device or the check begins. Tells a pause before cp started from one after.
    bool m_launched = false;
    // The count that cp waits for was still under way when Start was answered, or was taken again after it.
    bool m_countedSinceStart = false;
    // Which Start a look at the source, away from the user-interface thread, was for.
    int m_starts = 0;
    // The plan of the copy's shares is being made away from the user-interface thread, and which one the run
    // waits for.
    bool m_planning = false;
    int m_plans = 0;
    std::unique_ptr<WriteOut> m_writeOut;

    bool m_checkCopies = false;
    // The copy's lines while it runs, when its copies are to be checked.
    std::shared_ptr<CopyList> m_copies;
    // When the copy started: a source changed after it has changed during the merge.
    timespec m_copyStart{};
    // The copy's outcome while the record notes what the copy made; after that the wait for the device and the check
    // hold it.
    MergeOutcome m_copyOutcome;
    // The folder the latest check looked into, for Copy Again.
    QByteArray m_checkedDestination;
    std::function<void()> m_beforeCheck;
    // Copy Again's list while it copies, and how many copies it left since they changed after the check.
    std::shared_ptr<const CopyPairs> m_copyingAgain;
    // Keeping times, the folders Copy Again writes into, with their times before it.
    QList<HeldFolderTimes> m_foldersCopiedInto;
    qint64 m_leftSinceCheck = 0;
    std::unique_ptr<CopyChecker> m_checker;
    std::function<CopyPlan(const QByteArray &, const CopyNeeds &, const SplitSettings &)> m_plan;
    SplitSettingsFor m_splitSettings = copySplitSettings;
};
