#pragma once

#include "merge/logic/keeping/kept_entries.h"
#include "merge/logic/keeping/kept_merge.h"
#include "merge/logic/keeping/line_file.h"

#include <QHash>

#include <optional>

// The scan's lines of a record, each with what the copy's end noted for its path. The copy's end writes its lines in
// the scan's order, so the two are read side by side, forward or backward, a block at a time: a record may hold
// millions. A line that does not fit where it stands is passed over, which leaves its entry as it is.
class KeptWalk
{
public:
    struct Step
    {
        KeptEntry entry;                 // New, Replaced or Folder
        const KeptEntry *made = nullptr; // the latest Made line for its path
        const KeptEntry *kept = nullptr; // the Kept line for its path
    };

    KeptWalk(const KeptMerge &merge, LineReader::Direction direction, const QHash<QByteArray, KeptEntry> &again);
    // The next entry, valid until the next call; false at the end.
    bool next(Step *step);

private:
    std::optional<KeptEntry> nextOf(LineReader &lines, QByteArrayView kinds);

    LineReader m_scan;
    LineReader m_copyEnd;
    const QHash<QByteArray, KeptEntry> &m_again;
    std::optional<KeptEntry> m_pending;
    std::optional<KeptEntry> m_made;
    std::optional<KeptEntry> m_kept;
};

// Copy Again's Made lines, which outdo the copy's end's: a few, held by path.
QHash<QByteArray, KeptEntry> copiedAgainLines(const KeptMerge &merge);
// Where the lines of the scan and of the copy's end end.
qint64 copyEndUntil(const KeptMerge &merge);
