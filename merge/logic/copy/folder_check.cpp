#include "merge/logic/copy/folder_check.h"

#include <cstdlib>
#include <sys/stat.h>

namespace {

bool isSameEntry(const struct stat &one, const struct stat &other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The folder that holds a canonical path's last name; "/" holds itself.
QByteArray parentFolder(const QByteArray &path)
{
    return path.left(qMax(path.lastIndexOf('/'), qsizetype(1)));
}

// A bind mount shows one folder under two paths, which no string comparison can tell: the destination and each folder
// above it, up to /, are compared with the source by device and inode.
CopyExit clashByEntry(const QByteArray &source, const QByteArray &destination)
{
    struct stat sourceStatus;
    if (::stat(source.constData(), &sourceStatus) != 0)
        return CopySucceeded;
    for (QByteArray folder = destination;; folder = parentFolder(folder)) {
        struct stat status;
        if (::stat(folder.constData(), &status) == 0 && isSameEntry(status, sourceStatus))
            return folder == destination ? SameFolder : DestinationInsideSource;
        if (folder == "/")
            return CopySucceeded;
    }
}

} // namespace

QByteArray canonicalPath(const QByteArray &path)
{
    char *resolved = ::realpath(path.constData(), nullptr);
    const QByteArray canonical(resolved);
    std::free(resolved);
    return canonical;
}

CopyExit canonicalClash(const QByteArray &source, const QByteArray &destination)
{
    if (source == destination)
        return SameFolder;
    const QByteArray parent = source.endsWith('/') ? source : source + '/';
    return destination.startsWith(parent) ? DestinationInsideSource : CopySucceeded;
}

CopyExit folderClash(const QByteArray &source, const QByteArray &destination)
{
    const QByteArray canonicalSource = canonicalPath(source);
    const QByteArray canonicalDestination = canonicalPath(destination);
    if (canonicalSource.isEmpty() || canonicalDestination.isEmpty())
        return CopySucceeded;
    const CopyExit byPath = canonicalClash(canonicalSource, canonicalDestination);
    return byPath != CopySucceeded ? byPath : clashByEntry(canonicalSource, canonicalDestination);
}
