#pragma once

#include <QByteArray>
#include <QList>

#include <ctime>
#include <sys/types.h>

// The processes of a running copy, read from /proc. The copy's shell leads a process group of its own, so its
// members are found by that group, however deep xargs and each cp sit below the shell.

// A regular file that a process of the copy holds open for writing: the file cp is copying into.
struct FileBeingWritten
{
    QByteArray path;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
    // Born after the copy started, so the copy made it; otherwise it was there before and cp has cut it short.
    bool madeByCopy = false;
};

QList<pid_t> processGroupMembers(pid_t group);
// Whether a process of the group still runs (or is stopped); ended ones not yet collected do not count.
bool processGroupAlive(pid_t group);

// The time as the file system stamps a new file. It is read from the coarse clock that the stamps come from, so a
// file made after this call never carries an earlier birth time.
timespec fileSystemNow();

// A copy's processes, frozen: the files they were writing, and every byte the copying processes had written by then
// (their own and those of the cp runs already ended, as the kernel counts them), cp's printed lines included.
struct FrozenCopy
{
    QList<FileBeingWritten> files;
    qint64 bytesWritten = 0;
};

// Freezes every process of the group, waits briefly until they have stopped, and takes stock. A process inside a long
// system call stops only when that call returns, but it cannot open another file before then. The shell and its
// forks, which carry its command name (shellName), only hand names on, so their writes do not count; a shell that
// has become cp by exec counts as cp.
FrozenCopy freezeCopy(pid_t group, const timespec &copyStarted, const QByteArray &shellName);

// Ends a frozen or running group: every member gets SIGTERM, then SIGCONT so that a frozen one acts on it.
void endProcessGroup(pid_t group);

// Whether path still names the file that was being written (not a new file put there since).
bool isSameFile(const QByteArray &path, dev_t device, ino_t inode);
