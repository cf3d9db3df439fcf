#pragma once

#include "merge/logic/merge_scan.h"

#include <cstddef>
#include <sys/stat.h>

// Keeps the figures of each top-level entry of a scan, and of the entries one level below, as the walk passes them.
// The walk goes depth first, so everything counted between the start of one entry and the next belongs to the first.
// Every top-level entry is kept, however many there are, since a flat folder of many files shares well where files
// side by side do; the names one level down only while the top holds few entries.
class TopEntries
{
public:
    // An entry cp gets, at depth 0 (the top) or 1, before the scan counts it; items and bytes are the scan's counts
    // so far. Deeper entries are not passed.
    void begin(std::size_t depth, const char *name, ScannedEntry::Kind kind, bool merged, mode_t mode, qint64 items,
               qint64 bytes);
    // The walk has ended with these counts.
    void finish(qint64 items, qint64 bytes, MergeScan &scan);

private:
    void closeOpen(qint64 items, qint64 bytes, bool inner);
    void dropInner();

    QList<ScannedEntry> m_top;
    bool m_keepEntries = true;
    qsizetype m_open = -1;      // the top-level entry being counted
    qsizetype m_openInner = -1; // the entry one level down in it being counted
};
