#include "merge/shell_copy.h"

#include "merge/logic/copy_command.h"
#include "merge/logic/error_log.h"
#include "merge/logic/output_lines.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

#include <unistd.h>

namespace {

QString withErrorLine(const QString &text, const QString &lastErrorLine)
{
    return lastErrorLine.isEmpty() ? text : text + QStringLiteral(" ") + lastErrorLine;
}

} // namespace

ShellCopy::ShellCopy(QObject *parent) : QObject(parent), m_errors(std::make_shared<ErrorLog>())
{
    connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] { readOutput(QProcess::StandardOutput); });
    connect(&m_process, &QProcess::readyReadStandardError, this, [this] { readOutput(QProcess::StandardError); });
    connect(&m_process, &QProcess::finished, this, &ShellCopy::finish);
    connect(&m_process, &QProcess::errorOccurred, this, &ShellCopy::failToStart);
    // The shell leads a group of its own, which everything it starts joins: xargs and every cp. Nothing else this
    // program has open reaches the copy, so every file a stop finds open for writing is one that cp opened.
    m_process.setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    });
    m_groupWatch.setInterval(10);
    connect(&m_groupWatch, &QTimer::timeout, this, &ShellCopy::awaitLastProcess);
}

ShellCopy::~ShellCopy()
{
    // QProcess reports the shell's end from its own destructor, when this object's members are already gone.
    m_process.disconnect(this);
    if (m_running && m_group > 0)
        endProcessGroup(m_group);
}

void ShellCopy::setShell(const QString &shell)
{
    m_shell = shell;
}

void ShellCopy::start(const QByteArray &source, const QByteArray &destination, ExistingFiles rule)
{
    if (m_running)
        return;
    m_errors = std::make_shared<ErrorLog>();
    m_output = {};
    m_errorOutput = {};
    m_outputLines = 0;
    m_outputBytes = 0;
    m_printedBytes = 0;
    m_stopping = false;
    m_frozen = {};
    m_stopOutcome.reset();
    m_group = 0;
    m_running = true;
    m_startedAt = fileSystemNow();
    emit started();
    const CopyCommand command = copyCommand(source, destination, rule, m_shell);
    m_process.setProcessEnvironment(copyEnvironment(QProcessEnvironment::systemEnvironment()));
    m_process.start(command.program, command.arguments);
    if (const auto shell = pid_t(m_process.processId()); shell > 0) {
        m_group = shell;
        // Also from this side, so the group exists before a stop can look for it; fails harmlessly once the shell
        // has made it itself.
        ::setpgid(shell, shell);
    }
}

void ShellCopy::stop()
{
    if (!m_running || m_stopping || m_group <= 0)
        return;
    m_stopping = true;
    emit stopping();
    // The kernel names a process after the file it runs, cut to 15 bytes.
    m_frozen = freezeCopy(m_group, m_startedAt, QFile::encodeName(QFileInfo(m_shell).fileName()).left(15));
    endProcessGroup(m_group);
}

void ShellCopy::readOutput(QProcess::ProcessChannel channel)
{
    m_process.setReadChannel(channel);
    Channel &read = channel == QProcess::StandardError ? m_errorOutput : m_output;
    const QByteArray bytes = m_process.readAll();
    m_outputBytes += bytes.size();
    m_printedBytes += bytes.size();
    if (channel == QProcess::StandardOutput)
        m_outputLines += bytes.count('\n');
    const OutputLines cut = cutLines(read.rest, read.decoder.decode(bytes));
    read.rest = cut.rest;
    takeLines(channel, cut.lines);
}

void ShellCopy::takeLines(QProcess::ProcessChannel channel, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    if (channel == QProcess::StandardError) {
        for (const QString &line : lines)
            m_errors->addLine(line);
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
    // A shell killed from outside leaves its children copying with nobody to read them: they end too.
    if (status == QProcess::CrashExit && !m_stopping && m_group > 0)
        endProcessGroup(m_group);
    awaitLastProcess();
}

void ShellCopy::awaitLastProcess()
{
    // The shell may end before a cp deep in a long system call; the copy has ended only when its last process has.
    if (processGroupAlive(m_group)) {
        if (!m_groupWatch.isActive())
            m_groupWatch.start();
        return;
    }
    m_groupWatch.stop();
    conclude();
}

void ShellCopy::conclude()
{
    m_running = false;
    // A shell that ended on its own had finished before the stop could reach it: the copy ended as it would have.
    const bool stopped = m_stopping && (m_exitStatus == QProcess::CrashExit || !m_frozen.files.isEmpty());
    m_stopping = false;
    if (stopped) {
        m_stopOutcome = settleUnfinishedFiles();
        for (const QString &line : stoppedLines(*m_stopOutcome))
            m_errors->addLine(line);
        emit completed(false, stoppedText(*m_stopOutcome));
        return;
    }
    const bool succeeded = m_exitStatus == QProcess::NormalExit && m_exitCode == CopySucceeded;
    emit completed(succeeded,
                   succeeded ? QString() : failureText(m_exitCode, m_exitStatus, m_errors->lastLine().trimmed()));
}

StopOutcome ShellCopy::settleUnfinishedFiles()
{
    StopOutcome outcome;
    // The kernel's count of what the copy wrote includes the lines cp printed, which reached us, and the unfinished
    // files, which are gone again.
    outcome.copiedBytes = m_frozen.bytesWritten - m_printedBytes;
    for (const FileBeingWritten &file : std::as_const(m_frozen.files)) {
        if (!file.madeByCopy) {
            outcome.damaged << file.path;
        } else if (!isSameFile(file.path, file.device, file.inode)) {
            // Only the very file cp was writing: a name that now stands for another file is left alone.
            continue;
        } else if (::unlink(file.path.constData()) == 0) {
            outcome.removed << file.path;
            outcome.copiedBytes -= file.size;
        } else {
            outcome.notRemoved << file.path;
        }
    }
    outcome.copiedBytes = qMax(outcome.copiedBytes, qint64(0));
    return outcome;
}

void ShellCopy::failToStart(QProcess::ProcessError error)
{
    // A process that never started sends no finished(); every other error is followed by it.
    if (error != QProcess::FailedToStart)
        return;
    m_running = false;
    emit completed(false, tr("Merge failed: the copy could not be started (%1).").arg(m_process.errorString()));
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
