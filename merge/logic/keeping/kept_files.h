#pragma once

#include "merge/logic/keeping/kept_merge.h"

#include <QByteArray>
#include <QList>

// What the question before an undo names.
KeptCounts keptCounts(const KeptMerge &merge);

// At the copy's end, to the record: a Made line for each entry that is then the merge's own, and a Kept line for each
// file that cp kept, in the order of the scan's lines. backups: what cp reported keeping that is not the file the scan
// saw there (cp's destination path, then the kept file's path, as cp named both). Before that, the original of each
// file in unfinishedRemoved (a file cp left unfinished, now gone) comes back at once. Gives what the lines count.
KeptCounts recordCopyEnd(const KeptMerge &merge, const QList<QByteArray> &unfinishedRemoved,
                         const QList<std::pair<QByteArray, QByteArray>> &backups);
// cp's report of a file it kept, as a line of the file the copy gathers them in: a merge may replace millions.
QByteArray backupLine(const QByteArray &path, const QByteArray &backup);
// The reports in that file whose kept file is not one the scan saw (replacedFiles: their identities, sorted): a
// file put in the destination between the count and cp's coming, which only cp's word names.
QList<std::pair<QByteArray, QByteArray>> unforeseenBackups(int reports, const QList<quint64> &replacedFiles);
// After Copy Again, to the record: a Made line for each copy it made anew, by its path as cp named it.
void recordCopiedAgain(const KeptMerge &merge, const QList<QByteArray> &copied);

// Puts the destination back as it was before the merge: what the merge made goes, every kept file is renamed back
// over its replacement, and the folders get their times back. Only entries that are provably the merge's own are
// touched: the same identity as at the copy's end and not changed since; anything else is left as it is and named.
// Works inside the folder merged into, found by its identity, and never follows a link below it.
UndoReport undoMerge(const KeptMerge &merge);

// Removes every kept file of the merge, each only if it is the very file cp kept. What could not be removed is named.
UndoReport discardKept(const KeptMerge &merge);
