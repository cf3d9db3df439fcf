/*
 * Decides whether a source folder and a destination folder clash. Both paths are resolved with
 * realpath first, so links and ".." cannot hide a clash.
 */
#include "merge/logic/folder_check.h"

#include <cstdlib>

QByteArray canonicalPath(const QByteArray &path)
{
    // On failure realpath returns null, which gives an empty result, and std::free accepts null.
    char *resolved = ::realpath(path.constData(), nullptr);
    const QByteArray canonical(resolved);
    std::free(resolved);
    return canonical;
}

CopyExit canonicalClash(const QByteArray &source, const QByteArray &destination)
{
    if (source == destination)
        return SameFolder;
    // A slash is added so that "/a/bc" is not taken as inside "/a/b". A source of "/" already ends
    // in one.
    const QByteArray parent = source.endsWith('/') ? source : source + '/';
    return destination.startsWith(parent) ? DestinationInsideSource : CopySucceeded;
}

CopyExit folderClash(const QByteArray &source, const QByteArray &destination)
{
    const QByteArray canonicalSource = canonicalPath(source);
    const QByteArray canonicalDestination = canonicalPath(destination);
    // A path that cannot be resolved is reported as no clash.
    if (canonicalSource.isEmpty() || canonicalDestination.isEmpty())
        return CopySucceeded;
    return canonicalClash(canonicalSource, canonicalDestination);
}
