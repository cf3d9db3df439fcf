/*
 * Pairs each scan line of a record (N, R or T) with the M and K lines the copy's end wrote for the
 * same path. Two LineReaders read the same byte range in step. For entries other than folders,
 * Copy Again's Made lines, held in a hash by path, take the place of the copy's end's Made line.
 */
#include "merge/logic/keeping/kept_walk.h"

using Kind = KeptEntry::Kind;

// With no end noted, the lines run to the file's size, but the result never falls below
// entriesFrom. For example, entriesFrom 100 and a 40-byte file give 100, an empty range.
qint64 copyEndUntil(const KeptMerge &merge)
{
    return merge.endedAt >= 0 ? merge.endedAt : qMax(merge.entriesFrom, fileSize(merge.record));
}

// Lines after endedAt belong to Copy Again, and only their Made lines are kept. A later line for a
// path replaces an earlier one in the hash.
QHash<QByteArray, KeptEntry> copiedAgainLines(const KeptMerge &merge)
{
    QHash<QByteArray, KeptEntry> again;
    if (merge.endedAt < 0)
        return again;
    LineReader lines(merge.record, merge.endedAt);
    QByteArrayView line;
    while (lines.next(&line)) {
        if (std::optional<KeptEntry> entry = KeptEntries::parsedLine(line); entry && entry->kind == Kind::Made)
            again.insert(entry->path, std::move(*entry));
    }
    return again;
}

KeptWalk::KeptWalk(const KeptMerge &merge, LineReader::Direction direction, const QHash<QByteArray, KeptEntry> &again)
    : m_scan(merge.record, merge.entriesFrom, copyEndUntil(merge), direction),
      m_copyEnd(merge.record, merge.entriesFrom, copyEndUntil(merge), direction), m_again(again)
{}

bool KeptWalk::next(Step *step)
{
    // Only N, R and T lines drive the walk; this reader skips M and K lines, which the second
    // reader picks up.
    std::optional<KeptEntry> entry = nextOf(m_scan, "NRT");
    if (!entry)
        return false;
    step->entry = std::move(*entry);
    m_made.reset();
    m_kept.reset();
    if (step->entry.kind != Kind::Folder) {
        // The copy's end's lines for this path, if it wrote any: they stand where this entry stands among the scan's.
        for (;;) {
            // m_pending holds a line read ahead that belongs to a later entry, so that line
            // survives between calls.
            if (!m_pending)
                m_pending = nextOf(m_copyEnd, "MK");
            if (!m_pending || m_pending->path != step->entry.path)
                break;
            (m_pending->kind == Kind::Made ? m_made : m_kept) = std::exchange(m_pending, std::nullopt);
        }
    }
    const auto again = m_again.constFind(step->entry.path);
    step->made = again != m_again.cend() && step->entry.kind != Kind::Folder ? &*again : m_made ? &*m_made : nullptr;
    step->kept = m_kept ? &*m_kept : nullptr;
    return true;
}

std::optional<KeptEntry> KeptWalk::nextOf(LineReader &lines, QByteArrayView kinds)
{
    QByteArrayView line;
    while (lines.next(&line)) {
        // A cheap test of the kind letter and the following space comes before the full parse; a
        // line that fails either test is passed over.
        if (line.size() < 2 || line.at(1) != ' ' || !kinds.contains(line.at(0)))
            continue;
        if (std::optional<KeptEntry> entry = KeptEntries::parsedLine(line))
            return entry;
    }
    return std::nullopt;
}
