#include "merge/shell_copy.h"

#include "merge/logic/copy_command.h"
#include "merge/logic/error_log.h"
#include "merge/logic/output_lines.h"

#include <utility>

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
}

void ShellCopy::setShell(const QString &shell)
{
    m_shell = shell;
}

void ShellCopy::start(const QByteArray &source, const QByteArray &destination)
{
    if (isRunning())
        return;
    m_errors = std::make_shared<ErrorLog>();
    m_output = {};
    m_errorOutput = {};
    m_outputLines = 0;
    m_outputBytes = 0;
    const CopyCommand command = copyCommand(source, destination, m_shell);
    m_process.setProcessEnvironment(copyEnvironment(QProcessEnvironment::systemEnvironment()));
    m_process.start(command.program, command.arguments);
}

bool ShellCopy::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

void ShellCopy::readOutput(QProcess::ProcessChannel channel)
{
    m_process.setReadChannel(channel);
    Channel &read = channel == QProcess::StandardError ? m_errorOutput : m_output;
    const QByteArray bytes = m_process.readAll();
    m_outputBytes += bytes.size();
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
    const bool succeeded = status == QProcess::NormalExit && exitCode == CopySucceeded;
    emit completed(succeeded, succeeded ? QString() : failureText(exitCode, status, m_errors->lastLine().trimmed()));
}

void ShellCopy::failToStart(QProcess::ProcessError error)
{
    // A process that never started sends no finished(); every other error is followed by it.
    if (error != QProcess::FailedToStart)
        return;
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
