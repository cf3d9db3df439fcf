/*
 * Matches a path to the file cp kept beside it, using the identity that fileIdentity forms from
 * device and inode. kept() first takes cp's reported name if the file there still has the reported
 * identity. Next it tries the numbered names in turn. Last, it reads the whole folder once and
 * caches its kept-looking names by identity for later paths in the same folder.
 */
#include "merge/logic/keeping/kept_finder.h"

#include "merge/logic/files/file_identity.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Needs at least one character before ".~", one or more digits, and the closing "~". For "a.~12~",
// digits walks back from 5 to 3, where "~" and "." come before it; ".~1~" is too short.
bool isKeptName(const QByteArray &name)
{
    const qsizetype length = name.size();
    if (length < 5 || !name.endsWith('~'))
        return false;
    qsizetype digits = length - 1;
    while (digits > 0 && name.at(digits - 1) >= '0' && name.at(digits - 1) <= '9')
        --digits;
    return digits < length - 1 && digits >= 3 && name.at(digits - 1) == '~' && name.at(digits - 2) == '.';
}

KeptFinder::Found KeptFinder::kept(int parent, const QByteArray &path, quint64 identity, const QByteArray &reported,
                                   quint64 reportedIdentity)
{
    const auto identityAt = [parent](const QByteArray &name) {
        struct stat status;
        return ::fstatat(parent, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
                   ? fileIdentity(status.st_dev, status.st_ino)
                   : 0;
    };
    // identityAt gives 0 for a name it cannot look at, which never equals a nonzero reported
    // identity.
    if (reportedIdentity != 0 && !reported.isEmpty() && identityAt(reported) == reportedIdentity)
        return {reported, reportedIdentity};
    const QByteArray name = FolderWalk::nameOf(path);
    // Without the scan's identity there is nothing to match against.
    if (identity == 0)
        return {};
    if (QByteArray found = probed(parent, name, identity); !found.isEmpty())
        return {found, identity};
    const QByteArray folder = path.left(qMax<qsizetype>(0, path.lastIndexOf('/')));
    // The listing is cached under the folder's path even when reading it failed, so each folder is
    // read at most once. A path without a slash is filed under "".
    auto listed = m_folders.find(folder);
    if (listed == m_folders.end())
        listed = m_folders.insert(folder, keptIn(parent));
    QList<QByteArray> &names = (*listed)[identity];
    const QByteArray prefix = name + ".~";
    const auto found = std::find_if(names.begin(), names.end(),
                                    [&](const QByteArray &candidate) { return candidate.startsWith(prefix); });
    if (found == names.end())
        return {};
    // The name is taken out of the cached list so that no second path is given the same kept file.
    return {names.takeAt(found - names.begin()), identity};
}

// "name.~1~", "name.~2~", ... up to the first number missing.
QByteArray KeptFinder::probed(int parent, const QByteArray &name, quint64 identity) const
{
    // Stops at the first number with nothing there, so a gap hides the higher numbers from this
    // probe; the folder listing can still find them.
    for (int number = 1;; ++number) {
        const QByteArray candidate = name + ".~" + QByteArray::number(number) + '~';
        struct stat status;
        if (::fstatat(parent, candidate.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return {};
        if (fileIdentity(status.st_dev, status.st_ino) == identity)
            return candidate;
    }
}

QHash<quint64, QList<QByteArray>> KeptFinder::keptIn(int parent) const
{
    QHash<quint64, QList<QByteArray>> kept;
    // Opens a fresh descriptor for the same folder: closedir closes the descriptor that fdopendir
    // takes, and parent has to stay open.
    const int folder = ::openat(parent, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat folderStat;
    if (folder < 0 || ::fstat(folder, &folderStat) != 0) {
        if (folder >= 0)
            ::close(folder);
        return kept;
    }
    DIR *dir = ::fdopendir(folder);
    if (!dir) {
        ::close(folder);
        return kept;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // d_ino combined with the folder's own device gives an identity without a stat for each
        // entry.
        if (isKeptName(name))
            kept[fileIdentity(folderStat.st_dev, entry->d_ino)] << name;
    }
    ::closedir(dir);
    return kept;
}
