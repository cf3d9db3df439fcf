#pragma once

#include "merge/copy_lane.h"
#include "merge/logic/copy/copy_command.h"
#include "merge/logic/copy/copy_list.h"
#include "merge/logic/copy/copy_plan.h"
#include "merge/logic/copy/copy_processes.h"
#include "merge/logic/copy/unfinished_files.h"
#include "merge/logic/files/existing_files.h"
#include "merge/logic/outcome/merge_outcome.h"
#include "merge/merge_job.h"

#include <QFutureWatcher>
#include <QObject>
#include <QProcess>

#include <memory>
#include <vector>

// Runs the copy script as a child process and reports its output and how it ended. The shell leads a process group
// of its own, so that a stop reaches every cp it started; it ends when the program ends, and takes the copy with it.
// A copy shared out runs a shell for each share, all in that one group, each with pipes of its own.
// Waiting for the last process of the group and a stop's freezing happen away from the user-interface thread.
class ShellCopy : public MergeJob
{
    Q_OBJECT

public:
    explicit ShellCopy(QObject *parent = nullptr);
    ~ShellCopy() override;

    // Where a shell is looked for; tests point it at a missing one.
    void setShell(const QString &shell);

    // Virtual, as the rest of what the run asks of the copy: tests stand in for it.
    // False when a copy still runs. options.keepReplaced has cp keep each file it replaces as "name.~N~".
    // existedBefore tells the files the copy found in the destination from those it made, for the clean-up after a
    // stop or a failure.
    virtual bool start(const QByteArray &source, const QByteArray &destination, const CopyOptions &options,
                       ExistedBefore existedBefore);
    // Another script of cp's, such as Copy Again's; keptAside when cp keeps what it replaces. Without the folders of a
    // merge, a file that a failure leaves unfinished is named, never removed.
    virtual bool start(const CopyCommand &command, ExistedBefore existedBefore, bool keptAside = false);
    // Where the next copies append cp's lines on standard output, for the check of the copies; none by default.
    void setCopyList(std::shared_ptr<CopyList> copies) { m_copies = std::move(copies); }
    // The copy's error lines, the latest copy's after it has ended: the check adds its own to them.
    std::shared_ptr<ErrorLog> errorLog() const { return m_errors; }
    // The next start shares the copy between a cp process for each of the plan's shares, all at once; its first lines
    // come before cp's own, as if cp had printed them (the line for a folder made ahead of it).
    void shareNextCopy(CopyPlan plan);
    // The shells of the latest copy: one, or one for each share.
    int processCount() const { return int(m_lanes.size()); }
    // The copy's process group, 0 before it started.
    pid_t processGroup() const { return m_processes.group(); }
    // What the copy's processes have written into files so far: the kernel's count, less cp's lines, which came back
    // through our pipes.
    virtual qint64 bytesWritten();
    // Freezes every process of the copy, and lets them go on again; false when there was nothing to freeze.
    virtual bool pause();
    virtual void resume();
    // Lines on standard output that name an item copied, and bytes on both channels, since the copy started.
    virtual qint64 outputLines() const { return m_outputLines; }
    qint64 outputBytes() const { return m_outputBytes; }

    // Ends every process of the copy. The file cp was writing is removed when the copy made it, and named as damaged
    // when cp had already cut short a file that was there before; nothing else is touched. A copy that fails leaves
    // the file it failed on the same way. finished() follows once the last process has ended.
    void stop() override;

signals:
    // Whole lines of output or errors as they arrive: a line that a read cut short comes with the next read.
    void dataAvailable(const QStringList &lines);

private:
    bool begin(ExistedBefore existedBefore, bool keptAside);
    CopyLane *startLane(const CopyCommand &command, const std::optional<QByteArray> &input);
    void takeLines(QProcess::ProcessChannel channel, const QStringList &lines);
    void finish(const CopyLane *ended);
    void failToStart(const QString &error);
    void conclude();
    void noteUnfinished(const QString &errorLine);
    void giveSharedFolderItsTimes();

    std::vector<std::unique_ptr<CopyLane>> m_lanes;
    CopyPlan m_plan;
    QString m_shell = QStringLiteral("/bin/sh");
    std::shared_ptr<ErrorLog> m_errors;
    std::shared_ptr<CopyList> m_copies;
    qint64 m_outputLines = 0;
    qint64 m_outputBytes = 0;

    bool m_running = false;
    bool m_shellEnded = false;
    CopyProcesses m_processes;
    ExistedBefore m_existedBefore;
    bool m_keepReplaced = false;
    // The copy's folders, empty for a script of cp's other than the merge's; when it began, by the clock that file
    // times come from; and the paths below the destination that cp's error lines named.
    CopyFolders m_folders;
    // Keeping times, a folder whose entries the shares copy gets its source's times once they are all in, as cp gives
    // a folder its times after its entries: no cp copies that folder itself. Its path, and the source's times as they
    // were before anything read it.
    QByteArray m_sharedFolder;
    timespec m_sharedFolderTimes[2] = {};
    timespec m_began{};
    QList<QByteArray> m_named;
    int m_exitCode = 0;
    QProcess::ExitStatus m_exitStatus = QProcess::NormalExit;
    // What a stop found when it froze the group, and what it did with the files being written: removing a large
    // unfinished file takes a while, so that too happens away from the user-interface thread.
    struct StopWork
    {
        FrozenCopy frozen;
        StopOutcome settled;
    };
    // The wait for the group's end, with a stop's work.
    QFutureWatcher<StopWork> m_groupEnd;
    bool m_stopping = false;
    // What processes of the copy that had ended before a stop wrote, which the stop can no longer see.
    qint64 m_endedBytes = 0;
};

// The status line for a copy that ended with this exit, given cp's last error line.
QString failureText(int exitCode, QProcess::ExitStatus status, const QString &lastErrorLine);
