#pragma once

#include "merge/logic/keeping/kept_merge.h"
#include "merge/logic/keeping/line_file.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The record of a merge whose replaced files are kept, in the user's state folder ($XDG_STATE_HOME/varrel, by
// default ~/.local/state/varrel): the folders, the destination's identity, what an undo needs (KeptEntry lines), and
// when the copy ended. Its lines are read from the file as they are needed, never all at once. It exists only while
// kept files do. The program holds a lock on it while it owns it, so a record nobody holds is one left by a program
// that ended abnormally; while the merge runs its time is renewed, which then tells roughly when.
class KeptRecord
{
public:
    KeptRecord() = default;
    ~KeptRecord();
    KeptRecord(const KeptRecord &) = delete;
    KeptRecord &operator=(const KeptRecord &) = delete;

    static QString stateFolder();
    // Records in the folder that no running program holds.
    static QStringList abandoned();

    // Writes a new record with the scan's lines and holds it; false when it could not be written, which leaves none.
    bool create(const QByteArray &source, const QByteArray &destination, LineSpill &entries);
    // Takes over an abandoned record. A record that cannot be read, or that fails a check of any of its lines, is
    // refused as a whole and left where it is, unheld.
    bool adopt(const QString &path);
    bool exists() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    // Forgets the record and removes it.
    void remove();
    // Forgets the record and leaves it for the next start to offer again.
    void release();

    // During the merge, a few times a second.
    void renew();
    // Once, when the copy itself has ended and its lines are written; what follows (the check, Copy Again) never moves
    // it.
    void markEnded();

    QByteArray destination() const { return m_merge.destination; }
    const KeptMerge &merge() const { return m_merge; }

private:
    void closeRecord();

    int m_fd = -1;
    QString m_path;
    KeptMerge m_merge;
};
