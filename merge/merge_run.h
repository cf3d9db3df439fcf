#pragma once

#include "merge/logic/copy_processes.h"
#include "merge/logic/existing_files.h"
#include "merge/logic/folder_lock.h"
#include "merge/logic/merge_outcome.h"
#include "merge/logic/progress_estimate.h"
#include "merge/merge_preview.h"
#include "merge/shell_copy.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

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
        Copying,
        Paused, // every process of the copy is frozen
        Stopping,
        Ended, // outcome() says how
    };
    Q_ENUM(State)

    explicit MergeRun(QObject *parent = nullptr);

    State state() const { return m_state; }
    // From the start of the copy until its last process has ended, through a pause and a stop.
    bool isCopying() const { return m_state != State::Idle && m_state != State::Confirming && m_state != State::Ended; }
    const MergeOutcome &outcome() const { return m_outcome; }

    // Before the question. A merge that must not run at all (the same folder on both sides, a destination inside the
    // source) ends at once, refused, and false is returned; otherwise the scan starts and the run is Confirming.
    bool prepare(const QByteArray &source, const QByteArray &destination, ExistingFiles rule);
    // The question's answers: the copy starts, once the scan has counted everything, or the run is Idle again.
    void start();
    void cancel();
    // Asked during the copy, also a paused one; the run ends once the last process of the copy has.
    void stop();
    // Freezes every process of the copy, and lets them go on again.
    void pause();
    void resume();

    // The confirmation's paragraph on what the merge will do: counting at first, then the summary.
    DialogParagraph *summary() { return m_preview.paragraph(); }
    std::optional<MergeScan> counts() const { return m_preview.counts(); }
    const ProgressFigures &figures() const { return m_estimate.figures(); }
    QString progressText() const;
    // How long the copy has run, or ran, without the time it was paused.
    qint64 copyMilliseconds() const { return m_ranMs + (m_copyClock.isValid() ? m_copyClock.elapsed() : 0); }

    // Seams for tests: the shell, the scan, and the copy's process group.
    void setShell(const QString &shell) { m_shell.setShell(shell); }
    void setScan(MergePreview::Scan scan) { m_preview.setScan(std::move(scan)); }
    pid_t processGroup() const { return m_shell.processGroup(); }
    // The shells the latest copy ran: one, or one for each share.
    int copyProcessCount() const { return m_shell.processCount(); }

signals:
    void stateChanged(MergeRun::State state);
    void progressChanged();
    // cp's whole lines as they arrive.
    void outputArrived(const QStringList &lines);
    // The scan has counted everything.
    void scanFinished();

private:
    void setState(State state);
    void launchCopy();
    void settle(const MergeOutcome &outcome);
    void takeScan();
    void pollProgress();

    State m_state = State::Idle;
    QByteArray m_source;
    QByteArray m_destination;
    ExistingFiles m_rule = ExistingFiles::Replace;
    MergeOutcome m_outcome;

    MergePreview m_preview;
    ShellCopy m_shell;
    FolderLock m_lock;
    QTimer m_progressPoll;
    // Runs while the copy's processes may run; what it measured before a pause is in m_ranMs.
    QElapsedTimer m_copyClock;
    qint64 m_ranMs = 0;
    ProgressEstimate m_estimate;
    CopyProcesses m_processes;
};
