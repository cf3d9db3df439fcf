#include "merge/shell_copy.h"

#include "merge/logic/copy/copy_command.h"

#include <QFile>
#include <QtConcurrent>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// cp names the entry it is about to replace before the copy that replaces it; only the copies are items.
bool namesAnItem(const QString &line)
{
    return !line.startsWith(QLatin1String("removed '"));
}

} // namespace

ShellCopy::ShellCopy(QObject *parent) : MergeJob(parent), m_errors(std::make_shared<ErrorLog>())
{
    connect(&m_groupEnd, &QFutureWatcher<StopWork>::finished, this, [this] {
        if (m_shellEnded)
            conclude();
    });
}

ShellCopy::~ShellCopy()
{
    // The shells' ends are not reported to this object, whose members are going.
    for (const auto &lane : m_lanes)
        lane->disconnect(this);
    if (m_running)
        m_processes.end();
}

void ShellCopy::setShell(const QString &shell)
{
    m_shell = shell;
}

void ShellCopy::shareNextCopy(CopyPlan plan)
{
    m_plan = std::move(plan);
}

bool ShellCopy::start(const QByteArray &source, const QByteArray &destination, const CopyOptions &options,
                      ExistedBefore existedBefore)
{
    if (!begin(std::move(existedBefore), options.keepReplaced))
        return false;
    m_folders = copyFolders(source, destination);
    const CopyPlan plan = std::exchange(m_plan, {});
    if (plan.shares.size() < 2) {
        startLane(copyCommand(source, destination, options, m_shell), std::nullopt);
        return true;
    }
    if (struct stat folder; options.keepTimes && !plan.deeper.isEmpty() &&
                            ::lstat((source + '/' + plan.deeper).constData(), &folder) == 0) {
        m_sharedFolder = destination + '/' + plan.deeper;
        m_sharedFolderTimes[0] = folder.st_atim;
        m_sharedFolderTimes[1] = folder.st_mtim;
    }
    takeLines(QProcess::StandardOutput, plan.firstLines);
    for (const CopyShare &share : plan.shares) {
        const CopyCommand command = copyShareCommand(source, destination, options, plan.deeper, share.names, m_shell);
        // One that cannot start has ended the copy already.
        if (!startLane(command, share.input) || !m_running)
            break;
    }
    return true;
}

bool ShellCopy::start(const CopyCommand &command, ExistedBefore existedBefore, bool keptAside)
{
    if (!begin(std::move(existedBefore), keptAside))
        return false;
    startLane(command, std::nullopt);
    return true;
}

bool ShellCopy::begin(ExistedBefore existedBefore, bool keptAside)
{
    if (m_running)
        return false;
    m_errors = std::make_shared<ErrorLog>();
    m_outputLines = 0;
    m_outputBytes = 0;
    m_stopping = false;
    m_shellEnded = false;
    m_processes = CopyProcesses();
    m_running = true;
    m_existedBefore = std::move(existedBefore);
    m_keepReplaced = keptAside;
    m_folders = {};
    m_sharedFolder.clear();
    m_named.clear();
    ::clock_gettime(CLOCK_REALTIME_COARSE, &m_began);
    // The shells of the copy before may still be telling of their end.
    for (auto &lane : m_lanes) {
        lane->disconnect(this);
        lane.release()->deleteLater();
    }
    m_lanes.clear();
    return true;
}

// The first shell makes the copy's group, which the others join.
CopyLane *ShellCopy::startLane(const CopyCommand &command, const std::optional<QByteArray> &input)
{
    auto *lane = m_lanes.emplace_back(std::make_unique<CopyLane>()).get();
    connect(lane, &CopyLane::linesRead, this,
            [this](QProcess::ProcessChannel channel, const QStringList &lines, qint64 bytes) {
                m_outputBytes += bytes;
                takeLines(channel, lines);
            });
    connect(lane, &CopyLane::ended, this, [this, lane] { finish(lane); });
    connect(lane, &CopyLane::failedToStart, this, [this, lane] { failToStart(lane->errorString()); });
    lane->start(command, m_processes.group(), input);
    if (m_processes.group() == 0 && lane->processId() > 0)
        m_processes = CopyProcesses(lane->processId());
    return m_running ? lane : nullptr;
}

qint64 ShellCopy::bytesWritten()
{
    return m_processes.group() > 0 ? qMax<qint64>(0, m_processes.bytesWritten() - m_outputBytes) : 0;
}

bool ShellCopy::pause()
{
    return m_running && m_processes.group() > 0 && m_processes.freeze();
}

void ShellCopy::resume()
{
    if (m_running && m_processes.group() > 0)
        m_processes.resume();
}

void ShellCopy::stop()
{
    if (!m_running || m_stopping || m_processes.group() <= 0)
        return;
    m_stopping = true;
    m_endedBytes = m_processes.bytesOfEnded();
    // Replaces a wait for the end that may be under way: the stop waits for it as well.
    m_groupEnd.setFuture(
        QtConcurrent::run([group = m_processes.group(), existedBefore = m_existedBefore, kept = m_keepReplaced] {
            StopWork work{stopCopy(group), {}};
            QList<UnfinishedFile> files;
            for (const FileBeingWritten &file : std::as_const(work.frozen.files))
                files << UnfinishedFile{file.path, file.device, file.inode, file.size};
            work.settled = settleUnfinished(files, existedBefore, kept);
            return work;
        }));
}

void ShellCopy::takeLines(QProcess::ProcessChannel channel, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    if (channel == QProcess::StandardError) {
        for (const QString &line : lines) {
            m_errors->addLine(line);
            noteUnfinished(line);
        }
    } else {
        m_outputLines += std::count_if(lines.cbegin(), lines.cend(), namesAnItem);
        if (m_copies)
            m_copies->addLines(lines);
    }
    if (!m_stopping)
        emit dataAvailable(lines);
}

void ShellCopy::finish(const CopyLane *ended)
{
    // A shell killed from outside leaves its children copying with nobody to read them: the whole copy ends.
    if (ended->exitStatus() == QProcess::CrashExit && !m_stopping)
        m_processes.end();
    if (!m_running || !std::all_of(m_lanes.cbegin(), m_lanes.cend(), [](const auto &lane) { return lane->hasEnded(); }))
        return;
    // The first shell that failed speaks for the copy: a failure anywhere is the copy's.
    m_exitCode = CopySucceeded;
    m_exitStatus = QProcess::NormalExit;
    for (const auto &lane : m_lanes) {
        if (lane->exitStatus() == QProcess::CrashExit || lane->exitCode() != CopySucceeded) {
            m_exitStatus = lane->exitStatus();
            m_exitCode = lane->exitCode();
            break;
        }
    }
    m_shellEnded = true;
    if (m_stopping) {
        if (m_groupEnd.isFinished())
            conclude();
        return;
    }
    // The shell may end before a cp deep in a long system call; the copy has ended only when its last process has.
    // Mostly none is left, which one system call tells.
    if (::kill(-m_processes.group(), 0) != 0) {
        conclude();
        return;
    }
    m_groupEnd.setFuture(QtConcurrent::run([group = m_processes.group()] {
        awaitCopyEnd(group);
        return StopWork();
    }));
}

void ShellCopy::conclude()
{
    m_running = false;
    const bool stopping = std::exchange(m_stopping, false);
    const StopWork work = stopping ? m_groupEnd.result() : StopWork();
    const FrozenCopy &frozen = work.frozen;
    MergeOutcome outcome;
    outcome.errors = m_errors;
    // A shell that ended on its own had finished before the stop could reach it: the copy ended as it would have.
    if (stopping && (m_exitStatus == QProcess::CrashExit || !frozen.files.isEmpty())) {
        StopOutcome stopped = work.settled;
        // The kernel's count of what the copy wrote includes the lines cp printed, which reached us, and the
        // unfinished files, which are gone again.
        stopped.copiedBytes = qMax<qint64>(0, stopped.copiedBytes + frozen.bytesWritten + m_endedBytes - m_outputBytes);
        for (const QString &line : stoppedLines(stopped))
            m_errors->addLine(line);
        outcome.ending = MergeOutcome::Ending::Stopped;
        outcome.failure = stoppedText(stopped);
        outcome.stopped = stopped;
        outcome.unfinishedRemoved = stopped.removed;
        emit finished(outcome);
        return;
    }
    giveSharedFolderItsTimes();
    if (m_exitStatus != QProcess::NormalExit || m_exitCode != CopySucceeded) {
        outcome.ending = MergeOutcome::Ending::Failed;
        outcome.failure = failureText(m_exitCode, m_exitStatus, m_errors->lastLine().trimmed());
        // What cp was writing when it failed is not left under its name as if it were whole. A file that may lie
        // outside a merge's destination is never removed.
        const bool inDestination = !m_folders.destination.isEmpty();
        const StopOutcome left = settleUnfinished(
            unfinishedAmong(m_named, m_folders, m_began),
            inDestination ? m_existedBefore : [](dev_t, ino_t) { return true; }, m_keepReplaced);
        for (const QString &line : stoppedLines(left))
            m_errors->addLine(line);
        outcome.failure = withUnfinishedText(outcome.failure, left);
        outcome.unfinishedRemoved = left.removed;
    }
    emit finished(outcome);
}

// cp goes on after a failure, and its messages are in the user's language: every path below the destination that an
// error line names is kept, and what is on disk tells at the end which of them cp left unfinished.
void ShellCopy::noteUnfinished(const QString &errorLine)
{
    m_named << pathsNamedBelow(errorLine, m_folders.destination);
}

// cp sets a folder's times after copying its entries, whether or not each of them could be copied; only the folder
// itself, never through a link put in its place.
void ShellCopy::giveSharedFolderItsTimes()
{
    struct stat folder;
    if (m_sharedFolder.isEmpty() || ::lstat(m_sharedFolder.constData(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return;
    if (::utimensat(AT_FDCWD, m_sharedFolder.constData(), m_sharedFolderTimes, AT_SYMLINK_NOFOLLOW) != 0)
        m_errors->addLine(tr("The times of %1 could not be kept: %2")
                              .arg(QFile::decodeName(m_sharedFolder), QString::fromLocal8Bit(std::strerror(errno))));
}

void ShellCopy::failToStart(const QString &error)
{
    if (!m_running)
        return;
    m_running = false;
    // Shares already started end with the one that could not.
    if (m_processes.group() > 0)
        m_processes.end();
    MergeOutcome outcome;
    outcome.ending = MergeOutcome::Ending::Failed;
    outcome.errors = m_errors;
    outcome.failure = tr("Merge failed: the copy could not be started (%1).").arg(error);
    emit finished(outcome);
}
