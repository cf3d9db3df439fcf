#include "merge/status_bar.h"

#include "merge/logic/text/output_lines.h"
#include "merge/window_parts.h"

#include <QLabel>
#include <QProgressBar>

namespace {

// The bar keeps a few of cp's latest lines, more than it can show, and shows what fits.
const qsizetype kRecentLines = 8;
// Laying out a long line of mixed scripts to see what fits takes milliseconds: ten times a second is plenty.
const int kStatusRefreshMs = 100;

} // namespace

QString idleText()
{
    return StatusBar::tr("Idle ...");
}

StatusBar::StatusBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Rectangle1"));
    setGeometry(0, 360, 512, 40);
    setStyleSheet(QStringLiteral("#Rectangle1 { background: black; border: 1px solid black; }"
                                 "#Rectangle1:focus { border: 1px dotted white; }"));
    setAccessibleName(tr("Status"));
    setAccessibleDescription(idleText());

    Label3 = smallLabel(this, idleText(), QRect(5, 5, 502, 35));
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setStyleSheet(QStringLiteral("color: white;"));

    // During a merge the bar asks whether to stop it; after a failed one it opens the full list of what failed.
    setFocusPolicy(Qt::StrongFocus);
    new PressFilter(this, [this] { emit pressed(); });

    m_outputRefresh.setSingleShot(true);
    m_outputRefresh.setInterval(kStatusRefreshMs);
    connect(&m_outputRefresh, &QTimer::timeout, this, &StatusBar::showLatestOutput);
    createProgressBar();
}

void StatusBar::createProgressBar()
{
    // Thin, above the status text's box: it moves no control and covers none.
    m_progressBar = new QProgressBar(this);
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

void StatusBar::showStatus(const QString &text)
{
    m_outputRefresh.stop();
    m_recentOutput.clear();
    Label3->setText(text);
    setAccessibleDescription(text);
}

void StatusBar::addOutput(const QStringList &lines)
{
    m_recentOutput += lines.mid(qMax<qsizetype>(0, lines.size() - kRecentLines));
    m_recentOutput.remove(0, qMax<qsizetype>(0, m_recentOutput.size() - kRecentLines));
    if (!m_outputRefresh.isActive())
        m_outputRefresh.start();
}

void StatusBar::showLatestOutput()
{
    const QString text = latestLinesThatFit(m_recentOutput, fitsIn(Label3));
    Label3->setText(text);
    setAccessibleDescription(text);
}

void StatusBar::showOutcome(const QString &failure)
{
    showStatus(failure.isEmpty() ? idleText() : failure);
    setCursor(failure.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    if (!failure.isEmpty())
        setAccessibleDescription(failure + QLatin1Char(' ') + tr("Press Return to list what failed."));
}

void StatusBar::startProgress(int percent, const QString &text)
{
    showStatus(text);
    showProgress(percent, text);
}

void StatusBar::showProgress(int percent, const QString &text)
{
    m_progressBar->setValue(qMax(0, percent));
    m_progressBar->setAccessibleDescription(text);
    m_progressBar->show();
}

void StatusBar::hideProgress()
{
    m_progressBar->hide();
}
