/*
 * Undo and Discard Kept Files are wired to the run, and both are enabled only while the run's
 * mayUndo() holds. askUndo() confirms with the user before undoing. offerAbandoned() goes through
 * the records left by merges that ended abnormally and asks about the first one the run can adopt.
 * question() builds the confirmation text for a merge that is about to start.
 */
#include "merge/undo_merge.h"

#include "core/menu.h"
#include "core/text_constants.h"
#include "dialogs/message_dialog.h"
#include "merge/logic/text/undo_report.h"
#include "merge/merge_menu.h"
#include "merge/merge_run.h"

#include <QAction>
#include <QFile>
#include <QWidget>

using namespace gTavolenLanguageStrings;

UndoMerge::UndoMerge(QWidget *window, MergeRun *run) : QObject(window), m_run(run)
{
    if (const MergeMenu *items = MergeMenu::of(Menu::instance())) {
        connect(items->undoItem(), &QAction::triggered, this, &UndoMerge::askUndo);
        // Discarding goes straight to the run with no confirmation here.
        connect(items->discardItem(), &QAction::triggered, run, &MergeRun::discardKept);
        // In the window as well, so that Ctrl+Z works with the menu closed.
        window->addAction(items->undoItem());
    }
    connect(run, &MergeRun::stateChanged, this, &UndoMerge::offer);
    // Kept files can come or go without a change of state, so both signals refresh the items.
    connect(run, &MergeRun::keptFilesChanged, this, &UndoMerge::offer);
    offer();
}

QString UndoMerge::question(bool keepReplaced, bool discardsKept)
{
    const QString kept =
        discardsKept ? tr("The files kept by the previous merge will be removed.") + QLatin1Char(' ') : QString();
    // With keepReplaced false and discardsKept true, the text is the sentence about removing the
    // previous merge's kept files, a space, then the cannot-be-undone text.
    if (!keepReplaced)
        return kept + kText_CannotBeUndone();
    return kept + tr("Replaced files are kept until the next merge or until you quit, so this merge can be undone. "
                     "Are you sure you wish to proceed?\r");
}

void UndoMerge::askUndo()
{
    // A stray Ctrl+Z must not remove what the merge made: the only copies may be these.
    if (m_run->hasKeptFiles() &&
        Global_Dialog(undoQuestion(QFile::decodeName(m_run->keptDestination()), m_run->keptCounts()), tr("Undo"),
                      kCaption_Cancel(), DialogDefault::Decline))
        m_run->undo();
}

void UndoMerge::offerAbandoned()
{
    for (const QString &record : KeptRecord::abandoned()) {
        // A record the run cannot adopt is reported and skipped, and the loop goes on to the next
        // one.
        if (!m_run->adoptRecord(record)) {
            Global_Dialog(tr("The record of a merge's kept files could not be read, so nothing was done with it. It "
                             "was left as it is: %1")
                              .arg(record));
            continue;
        }
        const DialogAnswer answer = Global_Question(
            tr("A merge into “%1” did not end normally. The files it replaced are kept beside their replacements, "
               "named “name.~1~”. Undo that merge, or remove the kept files?")
                .arg(QFile::decodeName(m_run->keptDestination())),
            tr("Undo Merge"), tr("Discard Kept Files"), kCaption_Cancel());
        // Cancel leaves the choice for later: the menu offers both, and the next start asks again.
        if (answer == DialogAnswer::Accept)
            m_run->undo();
        else if (answer == DialogAnswer::Decline)
            m_run->discardKept();
        // Only the first record the run adopts is asked about; any later ones wait for another
        // call.
        return;
    }
}

void UndoMerge::offer()
{
    const MergeMenu *items = MergeMenu::of(Menu::instance());
    if (!items)
        return;
    // Undo and Discard follow the same condition, so each is offered exactly when the other is.
    items->undoItem()->setEnabled(m_run->mayUndo());
    items->discardItem()->setEnabled(m_run->mayUndo());
}
