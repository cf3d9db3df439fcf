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

// Follows what the copy run by a process has written so far: the counts of cp and of xargs, which runs cp in batches,
// among the process and its descendants, and the files that cp has open. Searching /proc for descendants takes a few
// milliseconds, so it is searched again only once the cp it found has ended.
class CopyWatch
{
public:
    qint64 bytesWritten(qint64 root);

private:
    qint64 m_root = 0;
    QList<qint64> m_tree;
    qint64 m_copier = 0;
};
