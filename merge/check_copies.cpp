/*
 * Ties the File menu's copy-check items to a merge run: the checkbox sets the run's checking, and
 * Copy Again stays enabled only while the run may copy again.
 */
#include "merge/check_copies.h"

#include "core/menu.h"
#include "merge/merge_menu.h"
#include "merge/merge_run.h"

#include <QAction>
#include <QWidget>

CheckCopies::CheckCopies(QWidget *window, MergeRun *run) : QObject(window), m_run(run)
{
    if (const MergeMenu *items = MergeMenu::of(Menu::instance())) {
        // toggled fires only on later changes, so the current state is copied over first.
        run->setCheckCopies(items->checkCopiesItem()->isChecked());
        connect(items->checkCopiesItem(), &QAction::toggled, run, &MergeRun::setCheckCopies);
        connect(items->copyAgainItem(), &QAction::triggered, run, &MergeRun::copyAgain);
    }
    connect(run, &MergeRun::stateChanged, this, &CheckCopies::offer);
    offer();
}

void CheckCopies::offer()
{
    if (const MergeMenu *items = MergeMenu::of(Menu::instance()))
        items->copyAgainItem()->setEnabled(m_run->mayCopyAgain());
}
