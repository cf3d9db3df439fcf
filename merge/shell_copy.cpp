#include "merge/shell_copy.h"

#include "merge/logic/copy_command.h"
#include "merge/logic/copy_processes.h"
#include "merge/logic/cp_lines.h"
#include "merge/logic/output_lines.h"

#include <QtConcurrent>

#include <csignal>
#include <utility>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

QString withErrorLine(const QString &text, const QString &lastErrorLine)
{
    return lastErrorLine.isEmpty() ? text : text + QStringLiteral(" ") + lastErrorLine;
}

// cp names the entry it is about to replace before the copy that replaces it; only the copies are items.
bool namesAnItem(const QString &line)
{
    return !line.startsWith(QLatin1String("removed '"));
}

} // namespace

ShellCopy::ShellCopy(QObject *parent) : QObject(parent), m_errors(std::make_shared<ErrorLog>())
{
    connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] { readOutput(QProcess::StandardOutput); });
    connect(&m_process, &QProcess::readyReadStandardError, this, [this] { readOutput(QProcess::StandardError); });
    connect(&m_process, &QProcess::finished, this, &ShellCopy::finish);
    connect(&m_process, &QProcess::errorOccurred, this, &ShellCopy::failToStart);
    connect(&m_groupEnd, &QFutureWatcher<StopWork>::finished, this, [this] {
        if (m_shellEnded)
            conclude();
    });
    // The shell leads a group of its own, which everything it starts joins: xargs and every cp. Nothing else this
    // program has open reaches the copy, so every file a stop finds open for writing is one that cp opened. When the
    // program dies, the shell is told and ends the copy; a program gone before the shell could ask is told at once.
    const pid_t program = ::getpid();
    m_process.setChildProcessModifier([program] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != program)
            ::raise(SIGTERM);
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    });
}

ShellCopy::~ShellCopy()
{
    // QProcess reports the shell's end from its own destructor, when this object's members are already gone.
    m_process.disconnect(this);
    if (m_running)
        CopyProcesses(m_group).end();
}

void ShellCopy::setShell(const QString &shell)
{
    m_shell = shell;
}

bool ShellCopy::start(const QByteArray &source, const QByteArray &destination, ExistingFiles rule, bool keepReplaced,
                      ExistedBefore existedBefore)
{
    return start(copyCommand(source, destination, rule, keepReplaced, m_shell), std::move(existedBefore), keepReplaced);
}

bool ShellCopy::start(const CopyCommand &command, ExistedBefore existedBefore, bool keptAside)
{
    if (m_running)
        return false;
    m_errors = std::make_shared<ErrorLog>();
    m_output = {};
    m_errorOutput = {};
    m_outputLines = 0;
    m_outputBytes = 0;
    m_stopping = false;
    m_shellEnded = false;
    m_group = 0;
    m_running = true;
    m_existedBefore = std::move(existedBefore);
    m_keepReplaced = keptAside;
    m_unfinished.clear();
    m_process.setProcessEnvironment(copyEnvironment(QProcessEnvironment::systemEnvironment()));
    m_process.start(command.program, command.arguments);
    if (const auto shell = pid_t(m_process.processId()); shell > 0) {
        m_group = shell;
        // Also from this side, so the group exists before a stop can look for it; fails harmlessly once the shell
        // has made it itself.
        ::setpgid(shell, shell);
    }
    return true;
}

void ShellCopy::stop()
{
    if (!m_running || m_stopping || m_group <= 0)
        return;
    m_stopping = true;
    // Replaces a wait for the end that may be under way: the stop waits for it as well.
    m_groupEnd.setFuture(QtConcurrent::run([group = m_group, existedBefore = m_existedBefore, kept = m_keepReplaced] {
        StopWork work{stopCopy(group), {}};
        QList<UnfinishedFile> files;
        for (const FileBeingWritten &file : std::as_const(work.frozen.files))
            files << UnfinishedFile{file.path, file.device, file.inode, file.size};
        work.settled = settleUnfinished(files, existedBefore, kept);
        return work;
    }));
}

void ShellCopy::readOutput(QProcess::ProcessChannel channel)
{
    m_process.setReadChannel(channel);
    Channel &read = channel == QProcess::StandardError ? m_errorOutput : m_output;
    const QByteArray bytes = m_process.readAll();
    m_outputBytes += bytes.size();
    const OutputLines cut = cutLines(read.rest, read.decoder.decode(bytes));
    read.rest = cut.rest;
    takeLines(channel, cut.lines);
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

void ShellCopy::finish(int exitCode, QProcess::ExitStatus status)
{
    readOutput(QProcess::StandardOutput);
    readOutput(QProcess::StandardError);
    // A last line without its line break is still a line.
    for (const auto channel : {QProcess::StandardOutput, QProcess::StandardError}) {
        Channel &read = channel == QProcess::StandardError ? m_errorOutput : m_output;
        if (!read.rest.isEmpty())
            takeLines(channel, {std::exchange(read.rest, QString())});
    }
    m_exitCode = exitCode;
    m_exitStatus = status;
    m_shellEnded = true;
    if (m_stopping) {
        if (m_groupEnd.isFinished())
            conclude();
        return;
    }
    // A shell killed from outside leaves its children copying with nobody to read them: they end too.
    if (status == QProcess::CrashExit)
        CopyProcesses(m_group).end();
    // The shell may end before a cp deep in a long system call; the copy has ended only when its last process has.
    // Mostly none is left, which one system call tells.
    if (::kill(-m_group, 0) != 0) {
        conclude();
        return;
    }
    m_groupEnd.setFuture(QtConcurrent::run([group = m_group] {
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
        stopped.copiedBytes = qMax<qint64>(0, stopped.copiedBytes + frozen.bytesWritten - m_outputBytes);
        for (const QString &line : stoppedLines(stopped))
            m_errors->addLine(line);
        outcome.ending = MergeOutcome::Ending::Stopped;
        outcome.failure = stoppedText(stopped);
        outcome.stopped = stopped;
        outcome.unfinishedRemoved = stopped.removed;
        emit completed(outcome);
        return;
    }
    if (m_exitStatus != QProcess::NormalExit || m_exitCode != CopySucceeded) {
        outcome.ending = MergeOutcome::Ending::Failed;
        outcome.failure = failureText(m_exitCode, m_exitStatus, m_errors->lastLine().trimmed());
        // What cp was writing when it failed is not left under its name as if it were whole.
        const StopOutcome left = settleUnfinished(m_unfinished, m_existedBefore, m_keepReplaced);
        for (const QString &line : stoppedLines(left))
            m_errors->addLine(line);
        outcome.failure += unfinishedText(left);
        outcome.unfinishedRemoved = left.removed;
    }
    emit completed(outcome);
}

void ShellCopy::noteUnfinished(const QString &errorLine)
{
    const CpLine said = parseCpLine(errorLine);
    switch (said.kind) {
    case CpLineKind::CopyFailed:
    case CpLineKind::WriteFailed:
    case CpLineKind::ExtendFailed:
    case CpLineKind::CloseFailed:
        m_unfinished << UnfinishedFile{said.destination};
        break;
    default:
        break;
    }
}

void ShellCopy::failToStart(QProcess::ProcessError error)
{
    // A process that never started sends no finished(); every other error is followed by it.
    if (error != QProcess::FailedToStart)
        return;
    m_running = false;
    MergeOutcome outcome;
    outcome.ending = MergeOutcome::Ending::Failed;
    outcome.errors = m_errors;
    outcome.failure = tr("Merge failed: the copy could not be started (%1).").arg(m_process.errorString());
    emit completed(outcome);
}

QString failureText(int exitCode, QProcess::ExitStatus status, const QString &lastErrorLine)
{
    if (status == QProcess::CrashExit)
        return withErrorLine(ShellCopy::tr("Merge failed: the copy was stopped before it finished."), lastErrorLine);
    switch (exitCode) {
    case SourceNotFolder:
        return ShellCopy::tr("Merge failed: the source folder no longer exists.");
    case DestinationNotFolder:
        return ShellCopy::tr("Merge failed: the destination is no longer a folder. Nothing was copied.");
    case SameFolder:
        return ShellCopy::tr("Merge refused: source and destination are the same folder. Nothing was copied.");
    case DestinationInsideSource:
        return ShellCopy::tr("Merge refused: the destination lies inside the source folder. Nothing was copied.");
    case NothingToCopy:
        return ShellCopy::tr("Nothing to copy: the source folder is empty (names beginning with a dot are skipped).");
    default:
        if (lastErrorLine.isEmpty())
            return ShellCopy::tr("Merge failed: the copy ended with status %1.").arg(exitCode);
        return ShellCopy::tr("Merge failed: %1").arg(lastErrorLine);
    }
}
