#include "merge/copy_lane.h"

#include "merge/logic/keeping/line_file.h"
#include "merge/logic/text/output_lines.h"

#include <csignal>
#include <utility>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

CopyLane::CopyLane(QObject *parent) : QObject(parent)
{
    connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] { readOutput(QProcess::StandardOutput); });
    connect(&m_process, &QProcess::readyReadStandardError, this, [this] { readOutput(QProcess::StandardError); });
    connect(&m_process, &QProcess::finished, this, &CopyLane::finish);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A process that never started sends no finished(); every other error is followed by it.
        if (error == QProcess::FailedToStart)
            emit failedToStart();
    });
}

CopyLane::~CopyLane()
{
    // QProcess reports the shell's end from its own destructor, when the listener may be gone.
    m_process.disconnect(this);
}

void CopyLane::start(const CopyCommand &command, pid_t group, const std::optional<QByteArray> &input)
{
    // Nothing else this program has open reaches the copy, so every file a stop finds open for writing is one that cp
    // opened. When the program dies, the shell is told and ends the copy; a program gone before the shell could ask is
    // told at once. A shell that cannot join the copy's group, which is gone when all of it has ended, does not copy
    // outside it.
    const pid_t program = ::getpid();
    m_process.setChildProcessModifier([program, group] {
        if (::setpgid(0, group) != 0)
            ::raise(SIGKILL);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != program)
            ::raise(SIGTERM);
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    });
    m_process.setProcessEnvironment(copyEnvironment(QProcessEnvironment::systemEnvironment()));
    // The input lies whole in memory before the shell starts, and ends there: written through the pipe as the event
    // loop gets to it, it held xargs, which waits for its end, back by tens of milliseconds; written in one go, it
    // would block until xargs had read it, which it does as its cp runs.
    const int memory = input ? ::memfd_create("varrel-share", MFD_CLOEXEC) : -1;
    const bool inMemory = memory >= 0 && writeAll(memory, *input);
    if (inMemory)
        m_process.setStandardInputFile(QStringLiteral("/proc/self/fd/%1").arg(memory));
    m_process.start(command.program, command.arguments);
    if (memory >= 0)
        ::close(memory);
    if (input && !inMemory) {
        m_process.write(*input);
        m_process.closeWriteChannel();
    }
    // Also from this side, so the group exists before a stop can look for it; fails harmlessly once the shell has
    // done it itself.
    if (const pid_t shell = processId(); shell > 0)
        ::setpgid(shell, group == 0 ? shell : group);
}

void CopyLane::readOutput(QProcess::ProcessChannel channel)
{
    m_process.setReadChannel(channel);
    Channel &read = channel == QProcess::StandardError ? m_errorOutput : m_output;
    const QByteArray bytes = m_process.readAll();
    const OutputLines cut = cutLines(read.rest, read.decoder.decode(bytes));
    read.rest = cut.rest;
    if (!cut.lines.isEmpty() || !bytes.isEmpty())
        emit linesRead(channel, cut.lines, bytes.size());
}

void CopyLane::finish(int exitCode, QProcess::ExitStatus status)
{
    readOutput(QProcess::StandardOutput);
    readOutput(QProcess::StandardError);
    // A last line without its line break is still a line.
    for (const auto channel : {QProcess::StandardOutput, QProcess::StandardError}) {
        Channel &read = channel == QProcess::StandardError ? m_errorOutput : m_output;
        if (!read.rest.isEmpty())
            emit linesRead(channel, {std::exchange(read.rest, QString())}, 0);
    }
    m_exitCode = exitCode;
    m_exitStatus = status;
    m_ended = true;
    emit ended();
}
