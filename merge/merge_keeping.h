#pragma once

#include "merge/logic/kept_record.h"
#include "merge/logic/merge_outcome.h"

#include <QFutureWatcher>
#include <QObject>

// The files that a merge kept, for its run: the record that lets the merge be undone, and the undo or the discard of
// the kept files, worked away from the user-interface thread.
class MergeKeeping : public QObject
{
    Q_OBJECT

public:
    explicit MergeKeeping(QObject *parent = nullptr);
    // Quitting takes the kept files with it, unless they are to wait for the next start.
    ~MergeKeeping() override;

    bool exists() const { return m_record.exists(); }
    QByteArray destination() const { return m_record.destination(); }
    // From undo() or discard() until finished(): longer than the work itself, whose end is told through the event
    // loop, and until then the record is still the old one.
    bool isWorking() const { return m_working; }

    // Before cp starts; false when the record could not be written.
    bool begin(const QByteArray &source, const QByteArray &destination, const QByteArray &entries);
    // During the copy, a few times a second.
    void renew() { m_record.renew(); }
    // At the copy's end: the record notes when, and the original of each file cp left unfinished comes back.
    void copyEnded(const MergeOutcome &outcome, const QList<quint64> &replacedFiles);
    // Takes over the record of a program that ended abnormally; it waits for the next start if nothing is chosen.
    bool adopt(const QString &path);
    // A copy still runs as the run goes: the record is left as an abnormal end leaves it.
    void leaveForNextStart() { m_leave = true; }

    // Both end in finished(), with what they did, and the record gone.
    void undo();
    void discard();

signals:
    void finished(const MergeOutcome &outcome);

private:
    KeptRecord m_record;
    bool m_leave = false;
    bool m_working = false;
    QFutureWatcher<MergeOutcome> m_work;
};
