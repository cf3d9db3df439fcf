#pragma once

#include <QObject>
#include <QProcess>
#include <QStringDecoder>

#include "merge/logic/error_log.h"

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
    // cp's error lines of the latest copy.
    const ErrorLog &errors() const { return m_errors; }

signals:
    void dataAvailable(const QString &chunk);
    void completed(bool succeeded, const QString &failure);

private:
    void readOutput(QProcess::ProcessChannel channel);
    void finish(int exitCode, QProcess::ExitStatus status);
    void failToStart(QProcess::ProcessError error);

    QProcess m_process;
    QString m_shell = QStringLiteral("/bin/sh");
    ErrorLog m_errors;
    // One per channel and kept across reads: a read may end inside a UTF-8 character.
    QStringDecoder m_outputDecoder{QStringDecoder::Utf8};
    QStringDecoder m_errorDecoder{QStringDecoder::Utf8};
};

// The status line for a copy that ended with this exit, given cp's last error line.
QString failureText(int exitCode, QProcess::ExitStatus status, const QString &lastErrorLine);
