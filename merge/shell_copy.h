#pragma once

#include <QObject>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>

#include "merge/logic/copy_processes.h"
#include "merge/logic/existing_files.h"
#include "merge/logic/stop_report.h"

#include <memory>
#include <optional>

class ErrorLog;

// Runs the copy command as a child process and reports its output and how it ended. The status text of a failure
// names what went wrong, with cp's last error line where there is one. The shell leads a process group of its own,
// so that a stop reaches every cp it started.
class ShellCopy : public QObject
{
    Q_OBJECT

public:
    explicit ShellCopy(QObject *parent = nullptr);
    ~ShellCopy() override;

    // Where a shell is looked for; tests point it at a missing one.
    void setShell(const QString &shell);

    void start(const QByteArray &source, const QByteArray &destination, ExistingFiles rule = ExistingFiles::Replace);
    // From start() until completed(), also while a stop waits for the last cp to end.
    bool isRunning() const { return m_running; }
    qint64 processId() const { return m_process.processId(); }
    // cp's error lines of the latest copy, and after a stop the files it removed or left damaged; each copy starts a
    // new log, so one kept from before stays as it was.
    std::shared_ptr<const ErrorLog> errors() const { return m_errors; }
    // Lines on standard output (cp names one item a line) and bytes on both channels, since the copy started.
    qint64 outputLines() const { return m_outputLines; }
    qint64 outputBytes() const { return m_outputBytes; }

    // Ends every process of the copy. The file cp was writing is removed when the copy made it, and named as damaged
    // when cp had already cut short a file that was there before; nothing else is touched. completed() follows once
    // the last process has ended.
    void stop();
    bool isStopping() const { return m_stopping; }
    // What the latest stop did; empty unless the latest copy was stopped.
    const std::optional<StopOutcome> &stopOutcome() const { return m_stopOutcome; }

signals:
    void started();
    void stopping();
    // Whole lines of output or errors as they arrive: a line that a read cut short comes with the next read.
    void dataAvailable(const QStringList &lines);
    void completed(bool succeeded, const QString &failure);

private:
    // Each channel decodes and cuts across reads: a read may end inside a line and inside a UTF-8 character.
    struct Channel
    {
        QStringDecoder decoder{QStringDecoder::Utf8};
        QString rest;
    };

    void readOutput(QProcess::ProcessChannel channel);
    void takeLines(QProcess::ProcessChannel channel, const QStringList &lines);
    void finish(int exitCode, QProcess::ExitStatus status);
    void failToStart(QProcess::ProcessError error);
    void awaitLastProcess();
    void conclude();
    StopOutcome settleUnfinishedFiles();

    QProcess m_process;
    QString m_shell = QStringLiteral("/bin/sh");
    std::shared_ptr<ErrorLog> m_errors;
    Channel m_output;
    Channel m_errorOutput;
    qint64 m_outputLines = 0;
    qint64 m_outputBytes = 0;

    bool m_running = false;
    pid_t m_group = 0;
    timespec m_startedAt{};
    qint64 m_printedBytes = 0;
    bool m_stopping = false;
    FrozenCopy m_frozen;
    std::optional<StopOutcome> m_stopOutcome;
    int m_exitCode = 0;
    QProcess::ExitStatus m_exitStatus = QProcess::NormalExit;
    QTimer m_groupWatch;
};

// The status line for a copy that ended with this exit, given cp's last error line.
QString failureText(int exitCode, QProcess::ExitStatus status, const QString &lastErrorLine);
