#include "merge/merge_keeping.h"

#include "merge/logic/copy/cp_lines.h"
#include "merge/logic/text/undo_report.h"

#include <QtConcurrent>

MergeKeeping::MergeKeeping(QObject *parent) : QObject(parent)
{
    connect(&m_work, &QFutureWatcher<Done>::finished, this, [this] {
        const Done done = m_work.result();
        if (!done.keepRecord)
            m_record.remove();
        m_working = false;
        emit finished(done.outcome);
    });
    connect(&m_recording, &QFutureWatcher<QByteArray>::finished, this, [this] {
        m_record.append(m_recording.result());
        if (std::exchange(m_copyEnd, false))
            m_record.markEnded();
        m_working = false;
        emit copyRecorded();
    });
}

MergeKeeping::~MergeKeeping()
{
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

bool MergeKeeping::begin(const QByteArray &source, const QByteArray &destination, const QByteArray &entries)
{
    m_leave = false;
    m_backups.clear();
    return m_record.create(source, destination, entries);
}

void MergeKeeping::noteOutput(const QStringList &lines)
{
    if (!m_record.exists())
        return;
    for (const QString &line : lines) {
        // Only a line that says so is worth parsing.
        if (!line.contains(QLatin1String(" (backup: ")))
            continue;
        if (const CpLine parsed = parseCpLine(line); parsed.kind == CpLineKind::Copied && !parsed.backup.isEmpty())
            m_backups.append({parsed.destination, parsed.backup});
    }
}

void MergeKeeping::copyEnded(const MergeOutcome &outcome)
{
    record(
        QtConcurrent::run([merge = m_record.merge(), removed = outcome.unfinishedRemoved,
                           backups = std::exchange(m_backups, {})] { return recordCopyEnd(merge, removed, backups); }),
        true);
}

void MergeKeeping::copiedAgain(const QList<QByteArray> &copies)
{
    record(QtConcurrent::run([merge = m_record.merge(), copies] { return recordCopiedAgain(merge, copies); }), false);
}

void MergeKeeping::record(const QFuture<QByteArray> &lines, bool copyEnd)
{
    m_copyEnd = copyEnd;
    m_working = true;
    m_recording.setFuture(lines);
}

bool MergeKeeping::adopt(const QString &path)
{
    m_leave = m_record.adopt(path);
    return m_leave;
}

void MergeKeeping::undo()
{
    m_working = true;
    m_work.setFuture(QtConcurrent::run([merge = m_record.merge()] {
        const UndoReport report = undoMerge(merge);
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
