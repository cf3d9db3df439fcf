#pragma once

#include <QObject>
#include <QProcess>
#include <QStringDecoder>

#include <memory>

class ErrorLog;

// Runs the copy command as a child process and reports its output and how it ended. The status text of a failure
// names what went wrong, with cp's last error line where there is one.
class ShellCopy : public QObject
{
    Q_OBJECT

public:
    explicit ShellCopy(QObject *parent = nullptr);

    // Where a shell is looked for; tests point it at a missing one.
    void setShell(const QString &shell);

    void start(const QByteArray &source, const QByteArray &destination);
    bool isRunning() const;
    qint64 processId() const { return m_process.processId(); }
    // cp's error lines of the latest copy; each copy starts a new log, so one kept from before stays as it was.
    std::shared_ptr<const ErrorLog> errors() const { return m_errors; }
    // Lines on standard output (cp names one item a line) and bytes on both channels, since the copy started.
    qint64 outputLines() const { return m_outputLines; }
    qint64 outputBytes() const { return m_outputBytes; }

signals:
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

    QProcess m_process;
    QString m_shell = QStringLiteral("/bin/sh");
    std::shared_ptr<ErrorLog> m_errors;
    Channel m_output;
    Channel m_errorOutput;
    qint64 m_outputLines = 0;
    qint64 m_outputBytes = 0;
};

// The status line for a copy that ended with this exit, given cp's last error line.
QString failureText(int exitCode, QProcess::ExitStatus status, const QString &lastErrorLine);
