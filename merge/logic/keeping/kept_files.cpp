#include "merge/logic/keeping/kept_files.h"

#include "merge/logic/keeping/kept_work.h"

#include <QSet>

#include <future>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Kind = KeptEntry::Kind;

QByteArray madeLine(KeptWork &work, const QByteArray &path)
{
    const KeptWork::Place at = work.place(path);
    if (!at.exists)
        return {};
    return KeptEntry{Kind::Made, identityOf(at.status), {}, at.status.st_ctim, path, {}, qint64(at.status.st_size)}
        .line();
}

// Below this, one thread is quicker than two.
constexpr qsizetype kSharedFrom = 4096;

// The Made lines of a run of entries, with a walk of its own, so that two runs can go at once.
QByteArray madeLines(int root, QList<KeptEntry>::const_iterator begin, QList<KeptEntry>::const_iterator end,
                     const QSet<QByteArray> &reported)
{
    FolderWalk walk(root);
    QByteArray lines;
    for (auto entry = begin; entry != end; ++entry) {
        if (entry->kind != Kind::New && entry->kind != Kind::Replaced)
            continue;
        const int parent = walk.parentOf(entry->path);
        struct stat now;
        if (parent < 0 ||
            ::fstatat(parent, FolderWalk::nameOf(entry->path).constData(), &now, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // The file the scan saw may have gone before cp came, and its inode number come back for cp's copy: what cp
        // reported keeping was replaced whatever the number.
        if (entry->kind == Kind::Replaced && !reported.contains(entry->path) && identityOf(now) == entry->identity)
            continue;
        lines += KeptEntry{Kind::Made, identityOf(now), {}, now.st_ctim, entry->path, {}, qint64(now.st_size)}.line();
    }
    return lines;
}

} // namespace

KeptCounts keptCounts(const KeptMerge &merge)
{
    const Lines lines(merge);
    KeptCounts counts;
    for (const KeptEntry &entry : lines.entries) {
        const bool made = !merge.endedNormally || lines.made.contains(entry.path);
        counts.made += entry.kind == Kind::New && made;
        counts.replaced += entry.kind == Kind::Replaced && made;
    }
    return counts;
}

QByteArray recordCopyEnd(const KeptMerge &merge, const QList<QByteArray> &unfinishedRemoved,
                         const QList<std::pair<QByteArray, QByteArray>> &backups)
{
    KeptWork work(merge);
    if (!work.isThere())
        return {};
    QHash<QByteArray, const KeptEntry *> replaced;
    for (const KeptEntry &entry : work.entries()) {
        if (entry.kind == Kind::Replaced)
            replaced.insert(entry.path, &entry);
    }
    // cp had renamed the file it was writing over: with the unfinished copy gone, the original comes back.
    for (const QByteArray &path : unfinishedRemoved) {
        const QByteArray relative = relativeTo(merge.destination, path);
        const KeptEntry *original = replaced.value(relative);
        const KeptWork::Place at = work.place(relative);
        if (original && at.parent >= 0 && !at.exists) {
            const QByteArray kept = work.keptName(at, *original);
            if (!kept.isEmpty())
                ::renameat2(at.parent, kept.constData(), at.parent, at.name.constData(), RENAME_NOREPLACE);
        }
    }
    QByteArray lines;
    QSet<QByteArray> reported;
    for (const auto &[path, backup] : backups) {
        const QByteArray relative = relativeTo(merge.destination, path);
        const QByteArray keptRelative = relativeTo(merge.destination, backup);
        const KeptWork::Place at = work.place(keptRelative);
        // cp keeps a file beside the one it replaces.
        if (at.exists && !relative.isEmpty() && replaced.contains(relative) &&
            keptRelative.left(keptRelative.lastIndexOf('/') + 1) == relative.left(relative.lastIndexOf('/') + 1)) {
            lines += KeptEntry{Kind::Kept, identityOf(at.status), {}, {}, relative, at.name, 0}.line();
            reported.insert(relative);
        }
    }
    // A look at every entry the merge may have made, while the copy waits for it: two halves at once, as both
    // cores are free now.
    const QList<KeptEntry> &entries = work.entries();
    const qsizetype half = entries.size() < kSharedFrom ? entries.size() : entries.size() / 2;
    auto second = std::async(std::launch::async,
                             [&] { return madeLines(work.root(), entries.cbegin() + half, entries.cend(), reported); });
    lines += madeLines(work.root(), entries.cbegin(), entries.cbegin() + half, reported);
    return lines + second.get();
}

QByteArray recordCopiedAgain(const KeptMerge &merge, const QList<QByteArray> &copied)
{
    KeptWork work(merge);
    QByteArray lines;
    for (const QByteArray &path : copied) {
        if (const QByteArray relative = relativeTo(merge.destination, path); work.isThere() && !relative.isEmpty())
            lines += madeLine(work, relative);
    }
    return lines;
}
