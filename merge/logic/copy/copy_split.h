#pragma once

#include "merge/logic/scan/machine_load.h"
#include "merge/logic/scan/merge_scan.h"

#include <QByteArray>
#include <QList>

// How a merge may be shared between several cp processes at once. One cp copies one file at a time and keeps one
// core busy; where the source's entries split into parts of about equal work, and the storage gains from it, a cp per
// core copies faster. Where they do not, one cp copies the whole source, as always.
struct SplitSettings
{
    int processes = 1;
    // Whether files side by side in one folder are shared out too: every cp then creates files in the same folder,
    // which gained on ext4 here and lost on tmpfs.
    bool shareSideBySide = false;
    // Set by the user: share wherever there are two entries to share, whatever the work.
    bool forced = false;
};

// What each cp process copies: paths relative to the source, each a top-level entry or, below the folder named by
// deeper, one of its entries.
struct CopySplit
{
    QByteArray deeper;               // a top-level folder made first, whose entries are shared out in its place
    bool deeperIsNew = false;        // the destination has no such folder yet: it is made as cp would make it
    QList<QList<QByteArray>> shares; // fewer than two: one cp copies the source as always

    bool isSplit() const { return shares.size() > 1; }
};

// The shares for a source whose top-level entries the scan knows. Entries are weighed by the bytes cp writes and by
// the items it makes; each share keeps the order the entries were read in.
CopySplit planCopySplit(const QList<ScannedEntry> &top, const SplitSettings &settings);

// The settings for a merge between these folders: a cp per core that was free since countStart (see
// copyProcessesFor), up to four, unless either folder lies on a spinning disk; files side by side are shared only on
// ext2/3/4. VARREL_COPY_PROCESSES=N overrides the count, whatever the disk and the load: 1 keeps one cp always, and N
// above 1 shares wherever two entries can be shared.
SplitSettings copySplitSettings(const QByteArray &source, const QByteArray &destination, const CpuSample &countStart,
                                const CpuSample &now);
// Whether one cp copies the source whatever the count finds and whatever the machine does with these settings: one
// process, or files side by side are not shared and the source's top level holds no folder, which leaves the plan
// nothing to deal out but its files of 16 MiB or more. Reads the source's whole listing.
bool copiesWithOneProcessButForLargeFiles(const SplitSettings &settings, const QByteArray &source);
