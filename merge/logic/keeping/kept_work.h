#pragma once

#include "merge/logic/keeping/kept_entries.h"
#include "merge/logic/keeping/kept_finder.h"
#include "merge/logic/keeping/kept_merge.h"
#include "merge/logic/keeping/kept_walk.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>

#include <sys/stat.h>

// What the copy's end, the undo and the discard share: the record's lines, and the folder merged into, found again by
// its identity and walked without following a link.
class KeptFiles
{
    Q_DECLARE_TR_FUNCTIONS(KeptFiles)
};

quint64 identityOf(const struct stat &status);
// The part of a path as cp named it below the destination; empty when it is not below it.
QByteArray relativeTo(const QByteArray &destination, const QByteArray &path);
QString refusal(const KeptMerge &merge);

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
    // The record's entries, each with what the copy's end and Copy Again noted for it.
    KeptWalk walk(LineReader::Direction direction = LineReader::Direction::Forward) const
    {
        return KeptWalk(m_merge, direction, m_again);
    }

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
    // made: the latest Made line for the entry's path.
    Owner ownerOf(const KeptEntry *made, const struct stat &now) const;
    // The name of the file cp kept for the replaced entry, beside it; empty when there is none.
    QByteArray keptName(const Place &at, const KeptWalk::Step &replaced);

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
    QHash<QByteArray, KeptEntry> m_again;
    KeptFinder m_finder;
};
