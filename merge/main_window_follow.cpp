#include "merge/main_window.h"

#include "core/build_info.h"
#include "merge/close_during_merge.h"
#include "merge/error_list_window.h"
#include "merge/logic/text/check_report.h"
#include "merge/merge_run.h"
#include "merge/status_bar.h"
#include "merge/stop_merge.h"

#include <QCloseEvent>
#include <QPushButton>

// What the window shows of the run it owns, as the run goes from state to state, and what a close asks of it.

// One reaction for each state of the run; the button, the status bar and the title show it.
void Window1::followRun()
{
    switch (m_run->state()) {
    case MergeRun::State::Idle:
    case MergeRun::State::Confirming:
        break;
    case MergeRun::State::Starting:
    case MergeRun::State::Copying:
    case MergeRun::State::Paused:
        PushButton1->setEnabled(false);
        // The merge has started, or paused, even if cp prints nothing for a while, as it does during a large file.
        Rectangle1->startProgress(m_run->figures().percent, m_run->progressText());
        break;
    case MergeRun::State::Stopping:
        Rectangle1->showStatus(tr("Stopping the merge ..."));
        break;
    case MergeRun::State::Undoing:
    case MergeRun::State::Discarding:
        PushButton1->setEnabled(false);
        Rectangle1->showStatus(m_run->state() == MergeRun::State::Undoing ? tr("Undoing the merge ...")
                                                                          : tr("Removing the kept files ..."));
        break;
    case MergeRun::State::WritingOut:
        Rectangle1->startProgress(m_run->figures().percent, m_run->progressText());
        break;
    case MergeRun::State::Checking:
        Rectangle1->startProgress(m_run->figures().percent, m_run->progressText());
        Rectangle1->showStatus(tr("Checking the copies ..."));
        break;
    case MergeRun::State::Ended:
        Rectangle1->hideProgress();
        PushButton1->setEnabled(!m_fols[0].isEmpty() && !m_fols[1].isEmpty());
        showOutcome();
        break;
    }
    refreshTitle();
}

void Window1::statusBarPressed()
{
    if (m_run->isCopying())
        m_stopMerge->ask();
    else
        showErrors();
}

void Window1::showOutcome()
{
    const MergeOutcome &outcome = m_run->outcome();
    Rectangle1->showOutcome(outcome.failure);
    if (!outcome.note.isEmpty())
        Rectangle1->showStatus(outcome.note);
    // All copies match, or a check was stopped without finding a fault: said plainly, with nothing to list.
    if (outcome.failure.isEmpty() && outcome.check)
        Rectangle1->showStatus(checkText(*outcome.check));
    if (!m_errorWindow || m_errorWindow->isClosed())
        return;
    // A list left open must not go on showing failures that the latest merge no longer has.
    if (outcome.failure.isEmpty())
        m_errorWindow->close();
    else
        m_errorWindow->setErrors(outcome.errors, outcome.failure);
}

void Window1::showErrors()
{
    const MergeOutcome &outcome = m_run->outcome();
    if (outcome.failure.isEmpty())
        return;
    if (!m_errorWindow || m_errorWindow->isClosed()) {
        m_errorWindow = new ErrorListWindow(this);
        m_errorWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_errorWindow->setErrors(outcome.errors, outcome.failure);
    m_errorWindow->show();
    m_errorWindow->raise();
    m_errorWindow->activateWindow();
}

void Window1::closeEvent(QCloseEvent *event)
{
    // During a merge the user chooses between stopping it and waiting for it; the window closes after the copy.
    if (!m_closeDuringMerge->mayClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// The progress, the name, and what a pending close waits for: the title says all that applies.
void Window1::refreshTitle()
{
    QString title = QStringLiteral(VARREL_APPLICATION_NAME);
    if (m_run->isCopying())
        title = tr("%1 - %2").arg(m_run->progressText(), title);
    setWindowTitle(m_closeDuringMerge->titled(title));
}
