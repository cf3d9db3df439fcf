#include "merge/logic/scan/top_entries.h"

#include <utility>

namespace {

// Beyond this many top-level entries, a split never needs to go a level deeper.
constexpr qsizetype kMostTopForInner = 16;

// The entry began with the counts there were then: what was counted since is its own.
void close(ScannedEntry &entry, qint64 items, qint64 bytes)
{
    entry.items = items - entry.items;
    entry.bytes = bytes - entry.bytes;
}

} // namespace

void TopEntries::begin(std::size_t depth, const char *name, ScannedEntry::Kind kind, bool merged, mode_t mode,
                       qint64 items, qint64 bytes)
{
    if (depth > 1 || (depth == 1 && m_open < 0))
        return;
    closeOpen(items, bytes, depth == 0);
    ScannedEntry entry{QByteArray(name), kind, merged, false, mode, items, bytes, {}};
    if (depth == 0) {
        entry.entriesKnown = kind == ScannedEntry::Kind::Folder && m_keepEntries;
        m_top.append(std::move(entry));
        m_open = m_top.size() - 1;
        if (m_top.size() > kMostTopForInner && m_keepEntries)
            dropInner();
    } else if (m_top[m_open].entriesKnown) {
        QList<ScannedEntry> &inner = m_top[m_open].entries;
        inner.append(std::move(entry));
        m_openInner = inner.size() - 1;
    }
}

QList<ScannedEntry> TopEntries::finish(qint64 items, qint64 bytes)
{
    closeOpen(items, bytes, true);
    return std::exchange(m_top, {});
}

// Closes the entry one level down that is being counted, and with top the top-level one too.
void TopEntries::closeOpen(qint64 items, qint64 bytes, bool top)
{
    if (m_openInner >= 0)
        close(m_top[m_open].entries[m_openInner], items, bytes);
    m_openInner = -1;
    if (top && m_open >= 0)
        close(m_top[m_open], items, bytes);
    if (top)
        m_open = -1;
}

void TopEntries::dropInner()
{
    m_keepEntries = false;
    for (ScannedEntry &top : m_top) {
        top.entries = {};
        top.entriesKnown = false;
    }
}
