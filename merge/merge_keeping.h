#pragma once

#include "merge/logic/keeping/kept_files.h"
#include "merge/logic/keeping/kept_record.h"
#include "merge/logic/outcome/merge_outcome.h"

#include <QFutureWatcher>
#include <QObject>

#include <memory>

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
    KeptCounts counts() const { return m_counts; }
    // From copyEnded(), copiedAgain(), undo() or discard() until its signal: longer than the work itself, whose end
    // is told through the event loop, and until then the record is still the old one.
    bool isWorking() const { return m_working; }

    // Before cp starts, with the scan's lines and the identities of the entries it found to be replaced, sorted; false
    // when the record could not be written.
    bool begin(const QByteArray &source, const QByteArray &destination, LineSpill *entries,
               const QList<quint64> &replacedFiles);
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
    void record(const QFuture<KeptCounts> &counts, bool copyEnd);

    KeptRecord m_record;
    bool m_leave = false;
    bool m_working = false;
    bool m_copyEnd = false;
    KeptCounts m_counts;
    // cp's reports of the files it kept, gathered during the copy.
    std::shared_ptr<LineSpill> m_backups;
    QList<quint64> m_replacedFiles;
    QFutureWatcher<Done> m_work;
    QFutureWatcher<KeptCounts> m_recording;
};
