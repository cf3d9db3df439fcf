#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ctime>

// The record of a merge whose replaced files are kept, in the user's state folder ($XDG_STATE_HOME/varrel, by
// default ~/.local/state/varrel): the folders, what an undo needs (KeptEntries), and when the merge ended. It exists
// only while kept files do. The program holds a lock on it while it owns it, so a record nobody holds is one left by
// a program that ended abnormally; while the merge runs its time is renewed, which then tells roughly when.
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

    // Writes a new record and holds it; false when it could not be written, which leaves none.
    bool create(const QByteArray &source, const QByteArray &destination, const QByteArray &entries);
    // Takes over an abandoned record; false when it cannot be read or another program holds it.
    bool adopt(const QString &path);
    bool exists() const { return m_fd >= 0; }
    // Forgets the record and removes it.
    void remove();

    // During the merge, a few times a second.
    void renew();
    void markEnded();

    QByteArray source() const { return m_source; }
    QByteArray destination() const { return m_destination; }
    const QByteArray &entries() const { return m_entries; }
    // When the merge ended: what the undo compares changes with.
    timespec ended() const { return m_ended; }

private:
    void close();

    int m_fd = -1;
    QString m_path;
    QByteArray m_source;
    QByteArray m_destination;
    QByteArray m_entries;
    timespec m_ended{};
};
