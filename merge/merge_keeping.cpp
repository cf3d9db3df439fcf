#include "merge/merge_keeping.h"

#include "merge/logic/kept_files.h"
#include "merge/logic/undo_report.h"

#include <QtConcurrent>

MergeKeeping::MergeKeeping(QObject *parent) : QObject(parent)
{
    connect(&m_work, &QFutureWatcher<MergeOutcome>::finished, this, [this] {
        m_record.remove();
        m_working = false;
        emit finished(m_work.result());
    });
}

MergeKeeping::~MergeKeeping()
{
    m_work.waitForFinished();
    if (m_record.exists() && !m_leave) {
        discardKept(m_record.destination(), m_record.entries(), nullptr);
        m_record.remove();
    }
}

bool MergeKeeping::begin(const QByteArray &source, const QByteArray &destination, const QByteArray &entries)
{
    m_leave = false;
    return m_record.create(source, destination, entries);
}

void MergeKeeping::copyEnded(const MergeOutcome &outcome, const QList<quint64> &replacedFiles)
{
    m_record.markEnded();
    // cp had renamed the file it was writing over: with the unfinished copy gone, the original comes back.
    for (const QByteArray &path : outcome.unfinishedRemoved)
        restoreKeptBeside(path, replacedFiles);
}

bool MergeKeeping::adopt(const QString &path)
{
    m_leave = m_record.adopt(path);
    return m_leave;
}

void MergeKeeping::undo()
{
    m_working = true;
    m_work.setFuture(QtConcurrent::run(
        [destination = m_record.destination(), entries = m_record.entries(), ended = m_record.ended()] {
            return undoneOutcome(undoMerge(destination, entries, ended));
        }));
}

void MergeKeeping::discard()
{
    m_working = true;
    m_work.setFuture(QtConcurrent::run([destination = m_record.destination(), entries = m_record.entries()] {
        QStringList problems;
        const qint64 removed = discardKept(destination, entries, &problems);
        return discardedOutcome(removed, problems);
    }));
}
