#pragma once

#include <QByteArray>
#include <QList>

// How far a running copy has got, read from /proc. A process's write count includes the children it has already
// waited for, so the counts of a process tree add up without overlap. cp copies a file with copy_file_range, which
// is counted only when the call returns, maybe gigabytes later: while it runs, the file grows past the position of
// the descriptor cp writes through, and that growth is what cp has written so far.

struct OpenWrite
{
    qint64 size = 0;
    qint64 position = 0;
};

struct ProcessWrites
{
    qint64 written = 0;     // the write count: files, pipes, everything
    QList<OpenWrite> files; // regular files open for writing
};

// The process and all of its descendants, parents before their children; empty when it is gone. A process named cp
// starts no children, so then only the process itself is listed and /proc is not searched.
QList<qint64> processTree(qint64 root);

// The process's write count and, if asked, the regular files it has open for writing.
ProcessWrites processWrites(qint64 pid, bool openFiles = true);

// What a process has written, the part of its open files that its count does not show yet included.
qint64 bytesWritten(const ProcessWrites &writes);

// What the process and its descendants have written so far. Open files are looked at only in processes named cp.
qint64 treeBytesWritten(qint64 root);
