/*
 * Runs the copy check on a pool thread via QtConcurrent and, once its future finishes, emits
 * finished with the copy's outcome plus the check's result. Progress and the stop flag sit in a
 * CheckProgress shared with the worker, so a stop only sets a flag that the worker reads.
 */
#include "merge/copy_checker.h"

#include "merge/logic/copy/copy_list.h"
#include "merge/logic/files/error_log.h"
#include "merge/logic/text/check_report.h"

#include <QtConcurrent>

CopyChecker::CopyChecker(QObject *parent) : MergeJob(parent)
{
    connect(&m_watcher, &QFutureWatcher<CopyCheckResult>::finished, this, [this] {
        // std::exchange hands over the saved outcome and resets the member, so a later run starts
        // from an empty one.
        MergeOutcome outcome = std::exchange(m_copied, MergeOutcome());
        outcome.check = m_watcher.result();
        emit finished(outcome);
    });
}

CopyChecker::~CopyChecker()
{
    m_progress->stop = true;
    m_watcher.waitForFinished();
}

void CopyChecker::start(std::shared_ptr<CopyList> copies, const timespec &since, std::shared_ptr<ErrorLog> errors,
                        const MergeOutcome &copied)
{
    m_copied = copied;
    m_progress = std::make_shared<CheckProgress>();
    m_clock.start();
    // finish runs here, on the caller's thread, before the worker reads the list; a false result
    // marks the list as lost in the result.
    const bool kept = copies->finish();
    auto again = std::make_shared<CopyPairs>();
    m_watcher.setFuture(QtConcurrent::run([copies, since, errors, again, kept, progress = m_progress] {
        CopyCheckResult result;
        if (copies->lineCount() > 0)
            result = checkCopies(
                copies->fileName(), since, *progress,
                [&errors](const ComparedCopy &compared, const QByteArray &source, const QByteArray &destination) {
                    if (const QString line = problemLine(compared.verdict, source, destination, compared.reason);
                        !line.isEmpty())
                        errors->addLine(line);
                },
                again);
        else
            result.again = again;
        result.listLost = result.listLost || !kept;
        progress->bytesTotal = qMax<qint64>(0, progress->bytesTotal);
        progress->filesTotal = result.files;
        return result;
    }));
}

void CopyChecker::stop()
{
    m_progress->stop = true;
}
