#pragma once

#include "merge/logic/stop_report.h"

#include <QByteArray>
#include <QList>
#include <functional>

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

// Cleans up after a copy that did not finish: a file the merge made is removed, one that was there before and that
// cp had cut short is named as damaged. A name that now stands for another file than cp's is left alone. With
// keptAside, cp renamed each file it replaced rather than write into it: one that was there before is whole, as cp
// puts the original back itself when it fails, and it is left alone too.
StopOutcome settleUnfinished(const QList<UnfinishedFile> &files, const ExistedBefore &existedBefore,
                             bool keptAside = false);

// Removes the symbolic links, given relative to the destination, that cp would otherwise write through: each only if
// it is still a link. Returns how many went.
int removeLinks(const QByteArray &destination, const QList<QByteArray> &links);
