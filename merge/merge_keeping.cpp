/*
 * Keeps the record that lets a merge which keeps replaced files be undone, and does the record's
 * updates, the undo and the discard on worker threads through two future watchers. begin() writes
 * the record and opens a spill that noteOutput() fills with cp's backup lines. copyEnded() and
 * copiedAgain() pass their work to record(), whose watcher stores the counts and emits
 * copyRecorded(). undo() and discard() go through the other watcher, which emits finished().
 * m_working is set before each job and cleared in its watcher's handler, just before the signal.
 */
#include "merge/merge_keeping.h"

#include "merge/logic/copy/cp_lines.h"
#include "merge/logic/text/undo_report.h"

#include <QtConcurrent>

MergeKeeping::MergeKeeping(QObject *parent) : QObject(parent)
{
    // Only the user-interface thread removes the record, and only when the job did not ask to keep
    // it; m_working clears before the signal, so a handler already sees the keeping idle.
    connect(&m_work, &QFutureWatcher<Done>::finished, this, [this] {
        const Done done = m_work.result();
        if (!done.keepRecord)
            m_record.remove();
        m_working = false;
        emit finished(done.outcome);
    });
    connect(&m_recording, &QFutureWatcher<KeptCounts>::finished, this, [this] {
        m_counts = m_recording.result();
        // std::exchange clears the flag as it reads it, so only the copy-end job marks the record
        // ended, never Copy Again's.
        if (std::exchange(m_copyEnd, false))
            m_record.markEnded();
        m_working = false;
        emit copyRecorded();
    });
}

MergeKeeping::~MergeKeeping()
{
    // No job may still be working on the record when it is removed or released below.
    m_recording.waitForFinished();
    m_work.waitForFinished();
    if (!m_record.exists() || m_leave)
        return;
    // What could not go stays named in the record, for the next start to offer again.
    if (const UndoReport report = discardKept(m_record.merge()); report.problems.isEmpty())
        m_record.remove();
    else
        m_record.release();
}

bool MergeKeeping::begin(const QByteArray &source, const QByteArray &destination, LineSpill *entries,
                         const QList<quint64> &replacedFiles)
{
    m_leave = false;
    m_counts = {};
    m_replacedFiles = replacedFiles;
    if (!entries || !m_record.create(source, destination, *entries))
        return false;
    // Shared rather than owned, so that copyEnded() can hand it to the worker thread while this
    // object lets go of it.
    m_backups = std::make_shared<LineSpill>(KeptRecord::stateFolder());
    return true;
}

void MergeKeeping::noteOutput(const QStringList &lines)
{
    // Ignored without a record, and once copyEnded() has taken the spill.
    if (!m_record.exists() || !m_backups)
        return;
    for (const QString &line : lines) {
        // Only a line that says so is worth parsing.
        if (!line.contains(QLatin1String(" (backup: ")))
            continue;
        if (const CpLine parsed = parseCpLine(line); parsed.kind == CpLineKind::Copied && !parsed.backup.isEmpty())
            m_backups->writer().append(backupLine(parsed.destination, parsed.backup));
    }
}

void MergeKeeping::copyEnded(const MergeOutcome &outcome)
{
    // The spill is moved out, so later output is dropped; a spill that fails to flush yields no
    // unforeseen backups, and the copy's end is still recorded.
    record(QtConcurrent::run([merge = m_record.merge(), removed = outcome.unfinishedRemoved,
                              backups = std::exchange(m_backups, {}), replaced = m_replacedFiles] {
               const QList<std::pair<QByteArray, QByteArray>> unforeseen =
                   backups && backups->flush() ? unforeseenBackups(backups->fd(), replaced)
                                               : QList<std::pair<QByteArray, QByteArray>>();
               return recordCopyEnd(merge, removed, unforeseen);
           }),
           true);
}

void MergeKeeping::copiedAgain(const QList<QByteArray> &copies)
{
    // Copy Again returns the counts it was given, so the watcher's handler leaves m_counts
    // unchanged.
    record(QtConcurrent::run([merge = m_record.merge(), copies, counts = m_counts] {
               recordCopiedAgain(merge, copies);
               return counts;
           }),
           false);
}

void MergeKeeping::record(const QFuture<KeptCounts> &counts, bool copyEnd)
{
    m_copyEnd = copyEnd;
    m_working = true;
    m_recording.setFuture(counts);
}

bool MergeKeeping::adopt(const QString &path)
{
    m_leave = m_record.adopt(path);
    // A record that could not be adopted leaves the counts empty.
    m_counts = m_leave ? keptCounts(m_record.merge()) : KeptCounts();
    return m_leave;
}

void MergeKeeping::undo()
{
    m_working = true;
    m_work.setFuture(QtConcurrent::run([merge = m_record.merge()] {
        const UndoReport report = undoMerge(merge);
        // An undo keeps the record when the report says it was refused; a discard keeps it when it
        // reported any problem.
        return Done{undoneOutcome(report), report.refused};
    }));
}

void MergeKeeping::discard()
{
    m_working = true;
    m_work.setFuture(QtConcurrent::run([merge = m_record.merge()] {
        const UndoReport report = discardKept(merge);
        return Done{discardedOutcome(report), !report.problems.isEmpty()};
    }));
}
