/*
 * Identifies folders so they can be recognised later, lists folders, and walks down to entries
 * below a root descriptor. FolderIdentity is filled from statx. text() writes it as one line and
 * parsed() reads it back, and openSameFolder() checks a newly opened folder against a stored
 * identity. The listing helpers share holdsAny(), which stops at the first entry that counts.
 * FolderWalk keeps a chain of descriptors with their names in m_folders and m_names. parentOf()
 * reuses the part of the chain shared with the previous path and opens only what differs.
 * closeFrom() trims the chain, and the destructor closes all of it.
 */
#include "merge/logic/files/folder_walk.h"

#include "merge/logic/files/file_identity.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

QByteArray FolderIdentity::text() const
{
    // The identity is written in hex and the birth time in decimal: identity 255 born at 12 s and
    // 5 ns gives "ff 12 5".
    return QByteArray::number(identity, 16) + ' ' + QByteArray::number(bornSeconds) + ' ' +
           QByteArray::number(bornNanoseconds);
}

std::optional<FolderIdentity> FolderIdentity::parsed(const QByteArray &text)
{
    // Anything other than exactly three fields, or a field that does not parse, gives nullopt, so
    // parsed() reads back what text() writes.
    const QList<QByteArray> fields = text.split(' ');
    if (fields.size() != 3)
        return std::nullopt;
    bool ok[3] = {};
    FolderIdentity folder{fields.at(0).toULongLong(&ok[0], 16), fields.at(1).toLongLong(&ok[1]),
                          fields.at(2).toLongLong(&ok[2])};
    if (!ok[0] || !ok[1] || !ok[2])
        return std::nullopt;
    return folder;
}

std::optional<FolderIdentity> folderIdentity(int folder)
{
    struct statx status;
    // AT_EMPTY_PATH with an empty name makes statx describe the descriptor itself.
    if (::statx(folder, "", AT_EMPTY_PATH, STATX_INO | STATX_TYPE | STATX_BTIME, &status) != 0 ||
        !S_ISDIR(status.stx_mode))
        return std::nullopt;
    FolderIdentity identity;
    identity.identity = fileIdentity(makedev(status.stx_dev_major, status.stx_dev_minor), status.stx_ino);
    // The birth time is taken only when the kernel reports it in stx_mask. Otherwise it stays 0
    // and 0 on both sides of a comparison.
    if (status.stx_mask & STATX_BTIME) {
        identity.bornSeconds = status.stx_btime.tv_sec;
        identity.bornNanoseconds = status.stx_btime.tv_nsec;
    }
    return identity;
}

namespace {

// Whether the folder at path holds an entry that counts; false also where it cannot be read.
template <typename Counts> bool holdsAny(const QByteArray &path, Counts counts)
{
    DIR *folder = ::opendir(path.constData());
    if (!folder)
        return false;
    bool found = false;
    while (const dirent *entry = ::readdir(folder)) {
        const char *name = entry->d_name;
        // "." and ".." never count, whatever the predicate.
        const bool dots = name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
        if (!dots && counts(*entry)) {
            found = true;
            break;
        }
    }
    ::closedir(folder);
    return found;
}

} // namespace

bool isEmptyFolder(const QByteArray &path)
{
    struct stat status;
    // holdsAny() returns false for a folder it cannot read, so the access check keeps an
    // unreadable folder from being called empty.
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           ::access(path.constData(), R_OK | X_OK) == 0 && !holdsAny(path, [](const dirent &) { return true; });
}

bool hasVisibleEntries(const QByteArray &path)
{
    return holdsAny(path, [](const dirent &entry) { return entry.d_name[0] != '.'; });
}

bool mayHoldAFolder(const QByteArray &path)
{
    // DT_UNKNOWN counts because a file system may leave d_type unfilled, and the entry may then be
    // a folder.
    return holdsAny(path, [](const dirent &entry) { return entry.d_type == DT_DIR || entry.d_type == DT_UNKNOWN; });
}

std::optional<FolderIdentity> folderIdentity(const QByteArray &path)
{
    const int folder = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return std::nullopt;
    const std::optional<FolderIdentity> identity = folderIdentity(folder);
    ::close(folder);
    return identity;
}

int openSameFolder(const QByteArray &path, const FolderIdentity &identity)
{
    const int folder = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return -1;
    // A folder at the path with a different identity is closed and refused.
    if (folderIdentity(folder) != identity) {
        ::close(folder);
        return -1;
    }
    return folder;
}

FolderWalk::~FolderWalk()
{
    closeFrom(0);
}

int FolderWalk::parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // Mostly a neighbour of the path before.
    const QByteArrayView parent = QByteArrayView(path).first(qMax<qsizetype>(0, slash));
    if (m_open && parent == m_parent)
        return m_folders.isEmpty() ? m_root : m_folders.last();
    // The fast path is cleared first, so a failure partway through leaves no stale m_parent.
    m_open = false;
    // With the chain [a, b] and the path "a/x/y", names is [a, x] and same is 1. closeFrom(1)
    // closes b, and only x is opened, from a.
    const QList<QByteArray> names = slash < 0 ? QList<QByteArray>() : path.left(slash).split('/');
    qsizetype same = 0;
    while (same < names.size() && same < m_names.size() && names.at(same) == m_names.at(same))
        ++same;
    closeFrom(same);
    for (qsizetype depth = same; depth < names.size(); ++depth) {
        const int above = depth == 0 ? m_root : m_folders.last();
        const int folder =
            ::openat(above, names.at(depth).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // The folders opened before the failure stay in the chain with their names, and a later
        // call can reuse them.
        if (folder < 0)
            return -1;
        m_names << names.at(depth);
        m_folders << folder;
    }
    m_parent = parent.toByteArray();
    m_open = true;
    return m_folders.isEmpty() ? m_root : m_folders.last();
}

void FolderWalk::closeFrom(qsizetype depth)
{
    // Descriptors are closed from the deepest up, keeping m_names the same length as m_folders.
    while (m_folders.size() > depth) {
        ::close(m_folders.takeLast());
        m_names.removeLast();
    }
}
