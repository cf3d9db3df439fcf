#pragma once

#include "merge/logic/copy/copy_command.h"

#include <QObject>
#include <QProcess>
#include <QStringDecoder>

#include <optional>

#include <sys/types.h>

// One shell of a copy, with pipes of its own: its output is cut into lines apart from any other shell's, so the lines
// of several cp processes never mix within a line. The first shell of a copy leads a new process group, the others
// join it, so that everything the copy starts is found, frozen and ended as one.
class CopyLane : public QObject
{
    Q_OBJECT

public:
    explicit CopyLane(QObject *parent = nullptr);
    ~CopyLane() override;

    // group 0 makes a new group. The shell reads input, where given, as its standard input, to its end.
    void start(const CopyCommand &command, pid_t group, const std::optional<QByteArray> &input);
    pid_t processId() const { return pid_t(m_process.processId()); }
    bool hasEnded() const { return m_ended; }
    int exitCode() const { return m_exitCode; }
    QProcess::ExitStatus exitStatus() const { return m_exitStatus; }
    QString errorString() const { return m_process.errorString(); }

signals:
    // Whole lines: a line that a read cut short comes with the next read. bytes counts what was read.
    void linesRead(QProcess::ProcessChannel channel, const QStringList &lines, qint64 bytes);
    // After the last lines.
    void ended();
    void failedToStart();

private:
    // Each channel decodes and cuts across reads: a read may end inside a line and inside a UTF-8 character.
    struct Channel
    {
        QStringDecoder decoder{QStringDecoder::Utf8};
        QString rest;
    };

    void readOutput(QProcess::ProcessChannel channel);
    void finish(int exitCode, QProcess::ExitStatus status);

    QProcess m_process;
    Channel m_output;
    Channel m_errorOutput;
    bool m_ended = false;
    int m_exitCode = 0;
    QProcess::ExitStatus m_exitStatus = QProcess::NormalExit;
};
