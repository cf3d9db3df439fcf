#pragma once

#include "dialogs/dialog_paragraph.h"
#include "merge/logic/scan/merge_scan.h"

#include <QFutureWatcher>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

// Counts what a merge will do while its confirmation is open, away from the user-interface thread, and words it in
// the confirmation's second paragraph: counting at first, then the summary.
class MergePreview : public QObject
{
    Q_OBJECT

public:
    using Scan =
        std::function<MergeScan(const QByteArray &source, const QByteArray &destination, const CopyOptions &options,
                                const std::atomic_bool &stop, const std::function<void(const MergeScan &)> &partial)>;

    explicit MergePreview(QObject *parent = nullptr);
    ~MergePreview() override;

    // Tests put a scan of their own here.
    void setScan(Scan scan);

    // Starts a new scan; one still running is stopped first.
    void count(const QByteArray &source, const QByteArray &destination, const CopyOptions &options);
    void abandon();
    DialogParagraph *paragraph() { return &m_paragraph; }
    // The counts of the latest scan, once it has ended without being stopped.
    std::optional<MergeScan> counts() const { return m_result; }

signals:
    void finished(const MergeScan &scan);

private:
    void showPartial(int itemsSoFar);
    void takeResult();

    Scan m_scan;
    CopyOptions m_options;
    std::shared_ptr<std::atomic_bool> m_stop;
    QFutureWatcher<MergeScan> m_watcher;
    DialogParagraph m_paragraph;
    std::optional<MergeScan> m_result;
};
