#pragma once

#include "merge/logic/scan/scan_result.h"

#include <QByteArray>
#include <atomic>
#include <functional>

// Counts what "cp -R" of the source's entries whose names do not begin with a dot will do to the destination once
// linksToRemove and specialsToRemove are removed: links are not followed, folders present on both sides are merged,
// existing files are treated by options.rule. Memory grows with the depth of the tree, with the files cp will write
// over (8 bytes each) and with the links to remove, and with the top-level entries (about a hundred bytes each with its
// name), not with the rest of the tree; with options.keepReplaced, by a line of keptEntries for every entry.
// keepReplaced is cp's --backup: the links and special files are renamed away rather than removed. Returns early, not
// complete, once stop is set; partial, if given, gets the counts so far every thousand entries or so.
// With keepTimes, cp -u compares a source's time cut down to what the destination's file system keeps.
MergeScan scanMerge(const QByteArray &source, const QByteArray &destination, const CopyOptions &options,
                    const std::atomic_bool &stop, const std::function<void(const MergeScan &)> &partial = {});
