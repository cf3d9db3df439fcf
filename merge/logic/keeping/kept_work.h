#pragma once

#include "merge/logic/keeping/kept_entries.h"
#include "merge/logic/keeping/kept_finder.h"
#include "merge/logic/keeping/kept_merge.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>

#include <sys/stat.h>

// What the copy's end, the undo and the discard share: the record's lines by path, and the folder merged into, found
// again by its identity and walked without following a link.
class KeptFiles
{
    Q_DECLARE_TR_FUNCTIONS(KeptFiles)
};

quint64 identityOf(const struct stat &status);
// The part of a path as cp named it below the destination; empty when it is not below it.
QByteArray relativeTo(const QByteArray &destination, const QByteArray &path);
QString refusal(const KeptMerge &merge);

// The record's lines, with what the copy's end found by path: the latest Made line and the Kept line of each.
struct Lines
{
    QList<KeptEntry> entries;
    QHash<QByteArray, const KeptEntry *> made;
    QHash<QByteArray, const KeptEntry *> kept;

    explicit Lines(const KeptMerge &merge);
};

// Acts on the entries of one merge, inside the folder merged into and never through a link.
class KeptWork
{
public:
    explicit KeptWork(const KeptMerge &merge);
    ~KeptWork();
    KeptWork(const KeptWork &) = delete;
    KeptWork &operator=(const KeptWork &) = delete;

    // False when the folder merged into is not at its path any more.
    bool isThere() const { return m_root >= 0; }
    int root() const { return m_root; }
    const KeptMerge &merge() const { return m_merge; }
    const QList<KeptEntry> &entries() const { return m_lines.entries; }

    // The entry at path: its folder, its name there, and its status if it exists.
    struct Place
    {
        int parent = -1;
        int error = 0; // why the folder could not be reached
        QByteArray name;
        bool exists = false;
        struct stat status = {};
    };
    Place place(const QByteArray &path);

    enum class Owner
    {
        Merge,   // the entry the copy made, unchanged since
        Changed, // something else now stands where the merge made an entry
        Other,   // the merge made nothing here
    };
    Owner ownerOf(const QByteArray &path, const struct stat &now) const;
    // Whether cp reported keeping a file for path.
    bool keptReported(const QByteArray &path) const { return m_lines.kept.contains(path); }
    // The name of the file cp kept for the replaced entry, beside it; empty when there is none.
    QByteArray keptName(const Place &at, const KeptEntry &replaced);

    QString shown(const QByteArray &path) const;
    QString shownKept(const QByteArray &path, const QByteArray &kept) const;
    // A line with the system's reason, which errno holds.
    void problem(QStringList &problems, const QString &text, const QString &shownPath) const;
    // An entry behind a folder that is not the merge's any more; one gone with its folder is not named.
    void unreachable(QStringList &problems, const QByteArray &path, int error) const;

private:
    const KeptMerge &m_merge;
    int m_root;
    FolderWalk m_walk;
    Lines m_lines;
    KeptFinder m_finder;
};
