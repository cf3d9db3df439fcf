// The main window's steps that say what a merge will do and how far it is.

#include "core/build_info.h"
#include "merge/close_during_merge.h"
#include "merge/copy_progress.h"
#include "merge/main_window.h"
#include "merge/merge_preview.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>

void Window1::createProgressDisplay()
{
    m_preview = new MergePreview(this);
    m_progress = new CopyProgress(Shell1, this);
    connect(m_progress, &CopyProgress::changed, this, &Window1::showProgress);
    connect(m_preview, &MergePreview::finished, this, [this](const MergeScan &scan) {
        if (m_progress->isActive())
            m_progress->setTotals(scan.items(), scan.bytes);
    });

    // A thin bar in the black status bar, above the status text's box: it moves no control and covers none.
    m_progressBar = new QProgressBar(Rectangle1);
    m_progressBar->setObjectName(QStringLiteral("MergeProgress"));
    m_progressBar->setGeometry(5, 1, 502, 3);
    m_progressBar->setRange(0, 100);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFocusPolicy(Qt::NoFocus);
    m_progressBar->setStyleSheet(QStringLiteral("QProgressBar { background: #404040; border: none; }"
                                                "QProgressBar::chunk { background: white; }"));
    m_progressBar->setAccessibleName(tr("Merge progress"));
    m_progressBar->hide();
}

void Window1::startProgress()
{
    m_progress->start();
    // A scan still under way goes on during the copy; its totals come when it ends.
    if (const std::optional<MergeScan> scan = m_preview->result())
        m_progress->setTotals(scan->items(), scan->bytes);
    m_progressBar->setValue(0);
    m_progressBar->show();
    // The merge has started even if cp prints nothing for a while, as it does during a large file.
    showStatus(m_progress->text());
}

// The status bar holds one line, which stays cp's; the figures go in the window title, which the task bar shows too.
void Window1::showProgress()
{
    const QString text = m_progress->text();
    m_progressBar->setValue(qMax(0, m_progress->figures().percent));
    m_progressBar->setAccessibleDescription(text);
    refreshTitle();
}

// The progress, the name, and what a pending close waits for: the title says all that applies.
void Window1::refreshTitle()
{
    QString title = QStringLiteral(VARREL_APPLICATION_NAME);
    if (m_progress->isActive())
        title = tr("%1 - %2").arg(m_progress->text(), title);
    setWindowTitle(m_closeDuringMerge->titled(title));
}

void Window1::stopProgress()
{
    m_progress->stop();
    m_preview->stop();
    m_progressBar->hide();
    refreshTitle();
}
