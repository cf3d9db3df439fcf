#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

#include <sys/types.h>

// The processes of a running copy, read from /proc with raw reads. The copy's shell leads a process group of its
// own, which everything it starts joins: xargs and every cp, however deep below the shell, also once the shell has
// gone. That group is the copy.

// A regular file that a process of the copy holds open for writing: a file cp is copying into.
struct FileBeingWritten
{
    QByteArray path;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
};

// What a copy's processes had done when they were frozen.
struct FrozenCopy
{
    QList<FileBeingWritten> files;
    // Every byte the copying processes had written (the cp runs already ended included), cp's printed lines too.
    qint64 bytesWritten = 0;
};

class CopyProcesses
{
public:
    explicit CopyProcesses(pid_t group = 0) : m_group(group) {}

    pid_t group() const { return m_group; }

    // What cp, and xargs, which holds the counts of the cp runs it has waited for, have written so far: files, pipes,
    // everything. cp copies a file with copy_file_range, which is counted only when the call returns, maybe
    // gigabytes later: the growth of the files it has open is counted too. What a process that has ended wrote stays
    // counted, so that a copy shared between several cp processes does not lose what one of them did. /proc is
    // searched again only once a cp found before has ended.
    qint64 bytesWritten();
    // What processes of the copy that have ended had written, as far as bytesWritten() saw them.
    qint64 bytesOfEnded() const { return m_gone; }

    // Whether a process of the group still runs or is frozen; ended ones that nobody has collected yet do not count.
    bool alive();

    // SIGSTOP to every process; a process inside a long system call stops when that call returns, but it cannot
    // open another file before then.
    bool freeze() const;
    // SIGCONT to every process.
    bool resume() const;
    // Whether every process has stopped (or ended).
    bool isFrozen();
    // The files being written and the bytes written, best taken once frozen.
    FrozenCopy takeStock();
    // SIGTERM to every process, then SIGCONT so that a frozen one acts on it.
    void end() const;

private:
    const QList<pid_t> &members(bool fresh);

    // A copying process as the latest look found it.
    struct Seen
    {
        qint64 written = 0;
        pid_t parent = 0;
        bool copier = false;
    };

    pid_t m_group = 0;
    QList<pid_t> m_members;
    QHash<pid_t, Seen> m_seen;
    qint64 m_gone = 0;
};

// Freezes the group, waits a moment until it has stopped, takes stock, ends it and waits until no process of it
// runs any more. It waits by sleeping: call it away from the user-interface thread.
FrozenCopy stopCopy(pid_t group);
// Waits until no process of the group runs any more; also away from the user-interface thread.
void awaitCopyEnd(pid_t group);

// Whether path still names the file that was being written (not a new file put there since).
bool isSameFile(const QByteArray &path, dev_t device, ino_t inode);
