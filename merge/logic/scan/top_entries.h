#pragma once

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <sys/stat.h>

// One entry at the top of the source, or one level down in a folder there, with what cp will do for it and all it
// holds: what a merge shared between several cp processes weighs its shares by.
struct ScannedEntry
{
    enum class Kind : quint8
    {
        Folder, // a folder cp creates or merges into
        File,   // a regular file cp writes
        Other,  // a link, a special file, or what cp refuses or cannot reach
    };

    QByteArray name;
    Kind kind = Kind::Other;
    bool merged = false; // a folder that the destination already has
    bool entriesKnown = false;
    mode_t mode = 0;  // the source's own mode bits
    qint64 items = 0; // what cp writes for it, itself included
    qint64 bytes = 0;
    // A top-level folder's own entries, dot entries too, while the top holds few entries; empty otherwise.
    QList<ScannedEntry> entries;
};
// Its members move as bytes: a list of a flat folder's entries grows without copying each name.
Q_DECLARE_TYPEINFO(ScannedEntry, Q_RELOCATABLE_TYPE);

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
    // The walk has ended with these counts: the top-level entries, each with its figures.
    QList<ScannedEntry> finish(qint64 items, qint64 bytes);

private:
    void closeOpen(qint64 items, qint64 bytes, bool inner);
    void dropInner();

    QList<ScannedEntry> m_top;
    bool m_keepEntries = true;
    qsizetype m_open = -1;      // the top-level entry being counted
    qsizetype m_openInner = -1; // the entry one level down in it being counted
};
