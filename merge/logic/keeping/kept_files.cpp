#include "merge/logic/keeping/kept_files.h"

#include "merge/logic/keeping/kept_record.h"
#include "merge/logic/keeping/kept_work.h"

#include <QSet>

#include <algorithm>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Kind = KeptEntry::Kind;

// Below this many bytes of lines (some 4,000 entries), one thread is quicker than two.
constexpr qint64 kSharedFrom = 128 * 1024;

// Where the second of two halves of the lines between from and until starts: until when one thread does them all.
qint64 secondHalf(int fd, qint64 from, qint64 until)
{
    return until - from < kSharedFrom ? until : lineEndFrom(fd, from + (until - from) / 2, until);
}

QByteArray madeLine(const QByteArray &path, const struct stat &now)
{
    return KeptEntry{Kind::Made, identityOf(now), {}, now.st_ctim, path, {}, qint64(now.st_size)}.line();
}

// What the copy's end notes, for a run of the scan's lines, with a walk of its own so that two runs can go at once.
class CopyEnd
{
public:
    CopyEnd(int root, const QHash<QByteArray, KeptEntry> &reported, const QSet<QByteArray> &unfinished)
        : m_walk(root), m_reported(reported), m_unfinished(unfinished)
    {}

    KeptCounts note(int record, qint64 from, qint64 until, LineWriter &lines)
    {
        LineReader scanned(record, from, until);
        QByteArrayView line;
        while (scanned.next(&line)) {
            if (line.startsWith("N ") || line.startsWith("R "))
                if (const std::optional<KeptEntry> entry = KeptEntries::parsedLine(line))
                    note(*entry, lines);
        }
        return m_counts;
    }

private:
    void note(const KeptEntry &entry, LineWriter &lines)
    {
        const int parent = m_walk.parentOf(entry.path);
        if (parent < 0)
            return;
        const QByteArray name = FolderWalk::nameOf(entry.path);
        struct stat now;
        const bool exists = ::fstatat(parent, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0;
        if (entry.kind == Kind::New) {
            if (exists) {
                lines.append(madeLine(entry.path, now));
                ++m_counts.made;
            }
            return;
        }
        const auto report = m_reported.constFind(entry.path);
        const bool reported = report != m_reported.cend();
        const KeptFinder::Found kept =
            m_finder.kept(parent, entry.path, entry.identity, reported ? report->kept : QByteArray(),
                          reported ? report->identity : 0);
        // cp had renamed the file it was writing over: with the unfinished copy gone, the original comes back.
        if (!exists && m_unfinished.contains(entry.path)) {
            if (!kept.name.isEmpty())
                ::renameat2(parent, kept.name.constData(), parent, name.constData(), RENAME_NOREPLACE);
            return;
        }
        // The file the scan saw may have gone before cp came, and its inode number come back for cp's copy: what cp
        // reported keeping was replaced whatever the number.
        if (exists && !reported && identityOf(now) == entry.identity)
            return;
        if (exists) {
            lines.append(madeLine(entry.path, now));
            ++m_counts.replaced;
        }
        if (!kept.name.isEmpty())
            lines.append(KeptEntry{Kind::Kept, kept.identity, {}, {}, entry.path, kept.name, 0}.line());
    }

    FolderWalk m_walk;
    KeptFinder m_finder;
    const QHash<QByteArray, KeptEntry> &m_reported;
    const QSet<QByteArray> &m_unfinished;
    KeptCounts m_counts;
};

} // namespace

KeptCounts keptCounts(const KeptMerge &merge)
{
    const QHash<QByteArray, KeptEntry> again = copiedAgainLines(merge);
    KeptWalk walk(merge, LineReader::Direction::Forward, again);
    KeptCounts counts;
    KeptWalk::Step step;
    while (walk.next(&step)) {
        const bool made = !merge.endedNormally || step.made;
        counts.made += step.entry.kind == Kind::New && made;
        counts.replaced += step.entry.kind == Kind::Replaced && made;
    }
    return counts;
}

KeptCounts recordCopyEnd(const KeptMerge &merge, const QList<QByteArray> &unfinishedRemoved,
                         const QList<std::pair<QByteArray, QByteArray>> &backups)
{
    KeptWork work(merge);
    if (!work.isThere())
        return {};
    QHash<QByteArray, KeptEntry> reported;
    for (const auto &[path, backup] : backups) {
        const QByteArray relative = relativeTo(merge.destination, path);
        const QByteArray keptRelative = relativeTo(merge.destination, backup);
        const KeptWork::Place at = work.place(keptRelative);
        // cp keeps a file beside the one it replaces.
        if (at.exists && !relative.isEmpty() &&
            keptRelative.left(keptRelative.lastIndexOf('/') + 1) == relative.left(relative.lastIndexOf('/') + 1))
            reported.insert(relative, KeptEntry{Kind::Kept, identityOf(at.status), {}, {}, relative, at.name, 0});
    }
    QSet<QByteArray> unfinished;
    for (const QByteArray &path : unfinishedRemoved)
        unfinished.insert(relativeTo(merge.destination, path));

    // A look at every entry the merge may have made, while the copy waits for it: two halves at once, as both cores
    // are free now. The second half's lines wait in a file of their own, to follow the first's.
    const qint64 until = copyEndUntil(merge);
    const qint64 middle = secondHalf(merge.record, merge.entriesFrom, until);
    LineSpill secondLines(KeptRecord::stateFolder());
    auto second = std::async(std::launch::async, [&] {
        return CopyEnd(work.root(), reported, unfinished).note(merge.record, middle, until, secondLines.writer());
    });
    LineWriter firstLines(merge.record);
    KeptCounts counts =
        CopyEnd(work.root(), reported, unfinished).note(merge.record, merge.entriesFrom, middle, firstLines);
    const KeptCounts secondCounts = second.get();
    if (firstLines.flush() && middle < until && secondLines.flush())
        appendFile(merge.record, secondLines.fd());
    counts.made += secondCounts.made;
    counts.replaced += secondCounts.replaced;
    return counts;
}

QByteArray backupLine(const QByteArray &path, const QByteArray &backup)
{
    return path.toPercentEncoding("/") + ' ' + backup.toPercentEncoding("/") + '\n';
}

namespace {

QList<std::pair<QByteArray, QByteArray>> unforeseenIn(int reports, qint64 from, qint64 until,
                                                      const QList<quint64> &replacedFiles)
{
    QList<std::pair<QByteArray, QByteArray>> unforeseen;
    LineReader lines(reports, from, until);
    QByteArrayView line;
    while (lines.next(&line)) {
        const qsizetype space = line.indexOf(' ');
        const QByteArray backup = QByteArray::fromPercentEncoding(line.sliced(space + 1).toByteArray());
        struct stat kept;
        if (space < 0 || ::lstat(backup.constData(), &kept) != 0 ||
            std::binary_search(replacedFiles.cbegin(), replacedFiles.cend(), identityOf(kept)))
            continue;
        unforeseen.append({QByteArray::fromPercentEncoding(line.first(space).toByteArray()), backup});
    }
    return unforeseen;
}

} // namespace

QList<std::pair<QByteArray, QByteArray>> unforeseenBackups(int reports, const QList<quint64> &replacedFiles)
{
    // Two halves at once, as the copy's end waits for them.
    const qint64 size = fileSize(reports);
    const qint64 middle = secondHalf(reports, 0, size);
    auto second = std::async(std::launch::async, [&] { return unforeseenIn(reports, middle, size, replacedFiles); });
    return unforeseenIn(reports, 0, middle, replacedFiles) + second.get();
}

void recordCopiedAgain(const KeptMerge &merge, const QList<QByteArray> &copied)
{
    KeptWork work(merge);
    if (!work.isThere())
        return;
    LineWriter lines(merge.record);
    for (const QByteArray &path : copied) {
        const QByteArray relative = relativeTo(merge.destination, path);
        if (relative.isEmpty())
            continue;
        if (const KeptWork::Place at = work.place(relative); at.exists)
            lines.append(madeLine(relative, at.status));
    }
}
