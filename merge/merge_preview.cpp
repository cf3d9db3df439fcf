/*
 * Runs the scan on a worker thread through QtConcurrent and follows it with a QFutureWatcher.
 * Progress values show as a running count in the paragraph, and a complete result becomes the
 * summary, counts() and finished(). Each count() stops the previous scan through its shared stop
 * flag.
 */
#include "merge/merge_preview.h"

#include "merge/logic/text/merge_summary.h"

#include <QPromise>
#include <QtConcurrent>

// The scan defaults to scanMerge until setScan() replaces it.
MergePreview::MergePreview(QObject *parent) : QObject(parent), m_scan(scanMerge)
{
    connect(&m_watcher, &QFutureWatcher<MergeScan>::progressValueChanged, this, &MergePreview::showPartial);
    connect(&m_watcher, &QFutureWatcher<MergeScan>::finished, this, &MergePreview::takeResult);
}

MergePreview::~MergePreview()
{
    // The scan notices on its next entry; nothing waits for it here.
    abandon();
}

void MergePreview::setScan(Scan scan)
{
    m_scan = std::move(scan);
}

void MergePreview::count(const QByteArray &source, const QByteArray &destination, const CopyOptions &options)
{
    abandon();
    // Cleared so that counts() stays empty and progress shows again until this scan ends.
    m_result.reset();
    m_options = options;
    m_paragraph.setText(countingText(0));
    // A fresh flag for each scan: the old scan keeps its own, already set by abandon().
    m_stop = std::make_shared<std::atomic_bool>(false);
    // The thread holds its own share of the flag and of the scan, so it may outlive this object.
    m_watcher.setFuture(QtConcurrent::run(
        [scan = m_scan, stopFlag = m_stop, source, destination, options](QPromise<MergeScan> &promise) {
            promise.addResult(scan(source, destination, options, *stopFlag, [&promise](const MergeScan &partial) {
                // The watcher's progress is an int, so a scan of 3,000,000,000 items shows
                // 2147483647.
                promise.setProgressValue(int(qMin<qint64>(partial.items(), INT_MAX)));
            }));
        }));
}

void MergePreview::abandon()
{
    if (m_stop)
        m_stop->store(true);
}

void MergePreview::showPartial(int itemsSoFar)
{
    // A late progress value does not overwrite the summary.
    if (!m_result)
        m_paragraph.setText(countingText(itemsSoFar));
}

void MergePreview::takeResult()
{
    if (m_watcher.future().resultCount() == 0)
        return;
    const MergeScan scan = m_watcher.result();
    // A stopped scan leaves counts() empty and emits nothing.
    if (!scan.complete)
        return;
    m_result = scan;
    m_paragraph.setText(mergeSummaryText(scan, m_options));
    emit finished(scan);
}
