#pragma once

#include "merge/logic/keeping/kept_files.h"
#include "merge/logic/keeping/kept_record.h"
#include "merge/logic/outcome/merge_outcome.h"

#include <QFutureWatcher>
#include <QObject>

// The files that a merge kept, for its run: the record that lets the merge be undone, what the copy's end adds to
// it, and the undo or the discard of the kept files, all worked away from the user-interface thread.
class MergeKeeping : public QObject
{
    Q_OBJECT

public:
    explicit MergeKeeping(QObject *parent = nullptr);
    // Quitting takes the kept files with it, unless they are to wait for the next start or some could not go.
    ~MergeKeeping() override;

    bool exists() const { return m_record.exists(); }
    QByteArray destination() const { return m_record.destination(); }
    // What the undo's question names.
    KeptCounts counts() const { return keptCounts(m_record.merge()); }
    // From copyEnded(), copiedAgain(), undo() or discard() until its signal: longer than the work itself, whose end
    // is told through the event loop, and until then the record is still the old one.
    bool isWorking() const { return m_working; }

    // Before cp starts; false when the record could not be written.
    bool begin(const QByteArray &source, const QByteArray &destination, const QByteArray &entries);
    // During the copy, a few times a second.
    void renew() { m_record.renew(); }
    // cp's lines on standard output, for the files it reports keeping.
    void noteOutput(const QStringList &lines);
    // At the copy's end, before the check: the record notes what the merge made and kept, and the original of each
    // file cp left unfinished comes back. Ends in copyRecorded().
    void copyEnded(const MergeOutcome &outcome);
    // After Copy Again: its new copies are the merge's as well. Ends in copyRecorded().
    void copiedAgain(const QList<QByteArray> &copies);
    // Takes over the record of a program that ended abnormally; it waits for the next start if nothing is chosen.
    bool adopt(const QString &path);
    // Lets go of the record without removing it: the next start offers it again.
    void release() { m_record.release(); }
    // A copy still runs as the run goes: the record is left as an abnormal end leaves it.
    void leaveForNextStart() { m_leave = true; }

    // Both end in finished(), with what they did. The record goes, unless the folder was not found, or a discard left
    // kept files behind: then it stays, to be tried again.
    void undo();
    void discard();

signals:
    void copyRecorded();
    void finished(const MergeOutcome &outcome);

private:
    struct Done
    {
        MergeOutcome outcome;
        bool keepRecord = false;
    };
    void record(const QFuture<QByteArray> &lines, bool copyEnd);

    KeptRecord m_record;
    bool m_leave = false;
    bool m_working = false;
    bool m_copyEnd = false;
    QList<std::pair<QByteArray, QByteArray>> m_backups;
    QFutureWatcher<Done> m_work;
    QFutureWatcher<QByteArray> m_recording;
};
