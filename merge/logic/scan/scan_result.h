#pragma once

#include "merge/logic/files/existing_files.h"
#include "merge/logic/files/file_identity.h"
#include "merge/logic/files/special_files.h"
#include "merge/logic/keeping/line_file.h"
#include "merge/logic/scan/machine_load.h"
#include "merge/logic/scan/top_entries.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <sys/types.h>

// What a merge will do, in counts: what the summary and the progress read.
struct ScanCounts
{
    qint64 files = 0;   // files cp will write, special files included
    qint64 folders = 0; // folders cp will create
    qint64 links = 0;
    // What cp will write into those files, which the progress counts towards: the data, not the holes cp keeps.
    qint64 bytes = 0;
    qint64 apparentBytes = 0; // the same files' sizes as listed, holes included
    // Entries in the destination, links and special files aside, that cp writes over or replaces.
    qint64 replaced = 0;
    qint64 linksReplaced = 0; // the links in linksToRemove
    // Pipes, sockets and device files in the destination where a source file lands and the rule replaces what is
    // there: the specialsToRemove, or with keepReplaced those cp renames away.
    qint64 specialsReplaced = 0;
    qint64 newerInDestination = 0; // replaced entries newer than their source, a link by its own time
    qint64 kept = 0;               // existing files the rule leaves as they are
    // Of those, with "replace only older" the regular files of the same size and time on both sides, a time compared
    // as cp compares it: what a second merge leaves because it has not changed.
    qint64 same = 0;
    // Keeping times with "replace only older": files to copy that have their copy's size and read older than it by
    // whole quarter hours, as FAT's local times do after a change of time zone.
    qint64 offByHours = 0;
    // Keeping times: folders on both sides whose time cp sets to their source's, as it would leave it.
    qint64 foldersRetimed = 0;
    qint64 clashes = 0;           // a folder and a non-folder of the same name: cp refuses these
    qint64 unreadableFolders = 0; // folders cp cannot list or enter: nothing in them is counted
    qint64 unreadableFiles = 0;   // files cp cannot open for reading; their destination's entry stays as it is
    // Entries whose path is too long for cp to name, and all they hold; they are counted nowhere else.
    qint64 tooDeep = 0;
    // Links in the destination that lead nowhere, where a source file lands and the rule keeps what is there: cp -n
    // and cp -u refuse to write through them.
    qint64 danglingLinks = 0;
    // On the destination's file system, in whole blocks, less what replaced files free: a file with holes needs only
    // the blocks that hold its data.
    qint64 spaceNeeded = 0;
    qint64 spaceFree = -1; // -1 when unknown
    bool complete = false; // false when the scan was stopped

    qint64 items() const { return files + folders + links; }
    bool fits() const { return spaceFree < 0 || spaceNeeded <= spaceFree; }
};

// What the copy needs from the scan before cp starts, and while it runs.
struct CopyNeeds
{
    // cp writes through a link in the destination. These, relative to the destination ("sub/dir/name"), are where a
    // source entry other than a folder lands on a link the rule replaces: remove each that is still a link just before
    // cp starts, and cp writes nothing outside the destination.
    QList<QByteArray> linksToRemove;
    // cp would open each of these for writing and hang on a pipe or write into a device: remove each that is still the
    // same file just before cp starts. Empty with keepReplaced, where cp renames them away itself.
    QList<SpecialFile> specialsToRemove;
    // The fileIdentity of each regular file in the destination that cp will write over in place, or with keepReplaced
    // of each entry it will rename away, so that a file cp was writing when stopped can be told from one that was
    // there before. Sorted once the scan is complete.
    QList<quint64> replacedFiles;
    // With replaced files kept: what an undo needs to know, as KeptEntries writes it, in a file, as a merge may have
    // millions of entries. None otherwise.
    std::shared_ptr<LineSpill> keptEntries;
    // The source's top-level entries that cp gets, in the order they were read, however many; empty until the scan is
    // complete.
    QList<ScannedEntry> topEntries;
    // The machine's cores as the scan started: what they did since tells whether a second cp would find one free.
    CpuSample cpuAtStart;

    // The destination held nothing when the count began: the count takes it as empty throughout, so that what a copy
    // started meanwhile writes there is not counted as there before.
    bool destinationWasEmpty = false;

    // Only once the scan is complete.
    bool replacesFile(dev_t device, ino_t inode) const;
};

struct MergeScan : ScanCounts, CopyNeeds
{
    // A complete scan found nothing for cp to write, remove, retime or complain about. An empty source is not such a
    // case: the copy says that it is empty.
    bool leavesAllAsItIs() const
    {
        return complete && !topEntries.isEmpty() && items() == 0 && foldersRetimed == 0 && clashes == 0 &&
               unreadableFolders == 0 && unreadableFiles == 0 && tooDeep == 0 && danglingLinks == 0 &&
               linksToRemove.isEmpty() && specialsToRemove.isEmpty();
    }
};
