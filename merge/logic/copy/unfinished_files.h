#pragma once

#include "merge/logic/copy/stop_report.h"

#include <QByteArray>
#include <QList>
#include <QStringView>
#include <functional>

#include <ctime>
#include <sys/types.h>

// Whether the file with this device and inode was in the destination before the merge began.
using ExistedBefore = std::function<bool(dev_t device, ino_t inode)>;

// A file that cp left unfinished, by its path as cp named it or as /proc showed it.
struct UnfinishedFile
{
    QByteArray path;
    // The very file cp was writing; 0 when only the name is known, which then must still name a regular file.
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
};

// The folders of a copy as cp names what is in them: absolute, as the copy script makes them, and without a slash at
// the end, as cp drops it. Empty when the copy has no one source and destination, as Copy Again's pairs.
struct CopyFolders
{
    QByteArray source;
    QByteArray destination;
};

CopyFolders copyFolders(const QByteArray &source, const QByteArray &destination);

// The paths below folder (any absolute path when it is empty) that a line of cp's errors names. cp quotes every name
// as a shell word in whatever language it speaks, while its messages are translated: names are found by their quoting,
// never by the words around them.
QList<QByteArray> pathsNamedBelow(QStringView line, const QByteArray &folder);

// Of the paths that cp's error lines named, the files it left unfinished when it failed, told by what is on disk
// rather than by the words of its messages: a regular file whose status changed since the copy began (cp opened it for
// writing, which a file it could not open does not show) and whose size is not its source's, the same path below the
// source folder. Without a source folder, the size is not compared.
QList<UnfinishedFile> unfinishedAmong(const QList<QByteArray> &named, const CopyFolders &folders,
                                      const timespec &began);

// Cleans up after a copy that did not finish: a file the merge made is removed, one that was there before and that
// cp had cut short is named as damaged. A name that now stands for another file than cp's is left alone. With
// keptAside, cp renamed each file it replaced rather than write into it: one that was there before is whole, as cp
// puts the original back itself when it fails, and it is left alone too.
StopOutcome settleUnfinished(const QList<UnfinishedFile> &files, const ExistedBefore &existedBefore,
                             bool keptAside = false);

// Removes the symbolic links, given relative to the destination, that cp would otherwise write through: each only if
// it is still a link. Returns how many went.
int removeLinks(const QByteArray &destination, const QList<QByteArray> &links);
