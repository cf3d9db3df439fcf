/*
 * Reaches the entries of one merge through a descriptor of the destination, opened by
 * openSameFolder with the recorded folder. It also decides whether what now stands at an entry's
 * path is still what the merge made. place resolves a path to its parent descriptor and name
 * through FolderWalk, and the undo and discard call it before any change. ownerOf compares the
 * current status with the Made line, or, when the copy stopped abnormally, with the merge's end
 * time. shown, problem and unreachable build the problem lines the user reads.
 */
#include "merge/logic/keeping/kept_work.h"

#include "merge/logic/files/file_identity.h"
#include "merge/logic/files/file_time.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

quint64 identityOf(const struct stat &status)
{
    return fileIdentity(status.st_dev, status.st_ino);
}

QString refusal(const KeptMerge &merge)
{
    return KeptFiles::tr("The folder merged into is no longer at %1; nothing was changed.")
        .arg(QFile::decodeName(merge.destination));
}

// The part of a path as cp named it below the destination; empty when it is not below it.
QByteArray relativeTo(const QByteArray &destination, const QByteArray &path)
{
    // The added slash stops a sibling such as /a/bc from matching the destination /a/b.
    const QByteArray prefix = destination.endsWith('/') ? destination : destination + '/';
    const QByteArray relative = path.startsWith(prefix) ? path.mid(prefix.size()) : QByteArray();
    // The remainder must pass isSafeRelative, so an empty, '.' or '..' part makes the result
    // empty.
    return KeptEntries::isSafeRelative(relative) ? relative : QByteArray();
}

KeptWork::KeptWork(const KeptMerge &merge)
    : m_merge(merge), m_root(openSameFolder(merge.destination, merge.folder)), m_walk(m_root),
      m_again(copiedAgainLines(merge))
{}

KeptWork::~KeptWork()
{
    if (m_root >= 0)
        ::close(m_root);
}

KeptWork::Place KeptWork::place(const QByteArray &path)
{
    Place found;
    // The empty path is the destination itself, reached through the root descriptor.
    found.parent = path.isEmpty() ? m_root : m_walk.parentOf(path);
    // errno is saved at once, before later calls can overwrite it.
    found.error = found.parent < 0 ? errno : 0;
    found.name = FolderWalk::nameOf(path);
    // AT_SYMLINK_NOFOLLOW reports a link itself rather than what it points at.
    if (found.parent >= 0)
        found.exists = path.isEmpty()
                           ? ::fstat(m_root, &found.status) == 0
                           : ::fstatat(found.parent, found.name.constData(), &found.status, AT_SYMLINK_NOFOLLOW) == 0;
    return found;
}

KeptWork::Owner KeptWork::ownerOf(const KeptEntry *made, const struct stat &now) const
{
    if (made) {
        // A folder the merge made changes as anything goes in or out; rmdir keeps what is in it.
        const bool same =
            made->identity == identityOf(now) &&
            (S_ISDIR(now.st_mode) || (!isLater(now.st_ctim, made->changed) && qint64(now.st_size) == made->size));
        return same ? Owner::Merge : Owner::Changed;
    }
    // A program that died during its copy noted nothing at the copy's end: what was there by its last sign of life
    // counts as the merge's.
    if (!m_merge.endedNormally)
        return S_ISDIR(now.st_mode) || !isLater(now.st_ctim, m_merge.ended) ? Owner::Merge : Owner::Changed;
    // After a normal end, the absence of a Made line means the merge made nothing here.
    return Owner::Other;
}

QByteArray KeptWork::keptName(const Place &at, const KeptWalk::Step &replaced)
{
    const KeptEntry *reported = replaced.kept;
    return m_finder
        .kept(at.parent, replaced.entry.path, replaced.entry.identity, reported ? reported->kept : QByteArray(),
              reported ? reported->identity : 0)
        .name;
}

QString KeptWork::shown(const QByteArray &path) const
{
    return QFile::decodeName(path.isEmpty() ? m_merge.destination : m_merge.destination + '/' + path);
}

QString KeptWork::shownKept(const QByteArray &path, const QByteArray &kept) const
{
    const qsizetype slash = path.lastIndexOf('/');
    // The kept name sits beside the entry, so it takes the entry's folder part. For example, a/b
    // with kept name b.~1~ shows as the destination followed by /a/b.~1~.
    return shown(slash < 0 ? kept : path.left(slash + 1) + kept);
}

void KeptWork::problem(QStringList &problems, const QString &text, const QString &shownPath) const
{
    problems << text.arg(shownPath, QString::fromLocal8Bit(std::strerror(errno)));
}

void KeptWork::unreachable(QStringList &problems, const QByteArray &path, int error) const
{
    if (error == ENOENT)
        return;
    problems << KeptFiles::tr("A folder on its way is no longer the one the merge wrote into, left as it is: %1")
                    .arg(shown(path));
}
