/*
 * Escape and the menu's Stop item both lead to ask(), which confirms with the user before telling
 * the run to stop. offer() runs once at construction and again on each stateChanged, so both stay
 * enabled only while the run says it may stop.
 */
#include "merge/stop_merge.h"

#include "core/menu.h"
#include "dialogs/message_dialog.h"
#include "merge/merge_menu.h"
#include "merge/merge_run.h"

#include <QAction>
#include <QShortcut>

StopMerge::StopMerge(QWidget *window, MergeRun *run)
    : QObject(window), m_run(run), m_escape(new QShortcut(QKeySequence(Qt::Key_Escape), window))
{
    connect(m_escape, &QShortcut::activated, this, &StopMerge::ask);
    // Without a merge menu, only Escape is wired here.
    if (const MergeMenu *items = MergeMenu::of(Menu::instance()))
        connect(items->stopItem(), &QAction::triggered, this, &StopMerge::ask);
    connect(run, &MergeRun::stateChanged, this, &StopMerge::offer);
    offer();
}

void StopMerge::ask()
{
    // Checked again here because a press on the status bar calls ask() whatever state the run is
    // in.
    if (!m_run->mayStop())
        return;
    QString question =
        tr("Stop the merge? What has been copied stays; the file being copied is removed, or named if it "
           "replaced one.");
    // Checking and writing out get their own question; any other stoppable state gets the copy's
    // question.
    if (m_run->state() == MergeRun::State::Checking)
        question = tr("Stop checking the copies? Everything copied stays as it is.");
    else if (m_run->state() == MergeRun::State::WritingOut)
        question = tr("Stop waiting for the device? The system goes on writing what is left; remove the device only "
                      "once it has finished.");
    const bool stop = Global_Dialog(question, tr("Stop"), tr("Continue"), DialogDefault::Decline);
    // Does nothing when the copy ended while the question was open; Continue leaves a paused merge paused.
    if (stop)
        m_run->stop();
}

void StopMerge::offer()
{
    // Escape means nothing in the main window otherwise, and stays free for it.
    const bool copying = m_run->mayStop();
    m_escape->setEnabled(copying);
    if (const MergeMenu *items = MergeMenu::of(Menu::instance()))
        items->stopItem()->setEnabled(copying);
}
