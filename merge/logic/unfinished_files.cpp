/*
 * Cleans up what an interrupted copy left: settleUnfinished checks each recorded file against the
 * disk and removes it, reports it or skips it, and removeLinks deletes symbolic links from the
 * destination.
 */
#include "merge/logic/unfinished_files.h"

#include <sys/stat.h>
#include <unistd.h>

StopOutcome settleUnfinished(const QList<UnfinishedFile> &files, const ExistedBefore &existedBefore, bool keptAside)
{
    StopOutcome outcome;
    for (const UnfinishedFile &file : files) {
        struct stat status;
        // lstat, so a symbolic link now standing in the file's place is not followed and is
        // skipped.
        if (::lstat(file.path.constData(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        if (file.inode != 0 && (status.st_dev != file.device || status.st_ino != file.inode))
            continue;
        if (existedBefore && existedBefore(status.st_dev, status.st_ino)) {
            if (!keptAside)
                outcome.damaged << file.path;
        } else if (::unlink(file.path.constData()) == 0) {
            outcome.removed << file.path;
            // A removed file's bytes no longer count as copied, so copiedBytes falls below zero by
            // their sum.
            outcome.copiedBytes -= file.size;
        } else {
            outcome.notRemoved << file.path;
        }
    }
    return outcome;
}

int removeLinks(const QByteArray &destination, const QList<QByteArray> &links)
{
    int removed = 0;
    for (const QByteArray &link : links) {
        const QByteArray path = destination + '/' + link;
        struct stat status;
        if (::lstat(path.constData(), &status) == 0 && S_ISLNK(status.st_mode) && ::unlink(path.constData()) == 0)
            ++removed;
    }
    return removed;
}
