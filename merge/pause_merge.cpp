#include "merge/pause_merge.h"

#include "core/menu.h"
#include "merge/merge_menu.h"
#include "merge/merge_run.h"

#include <QAction>
#include <QWidget>

PauseMerge::PauseMerge(QWidget *window, MergeRun *run) : QObject(window), m_run(run)
{
    if (const MergeMenu *items = MergeMenu::of(Menu::instance())) {
        connect(items->pauseItem(), &QAction::triggered, this, &PauseMerge::toggle);
        // Also in the window itself, as Close and Quit are, so that its shortcut works with the menu closed.
        window->addAction(items->pauseItem());
    }
    connect(run, &MergeRun::stateChanged, this, &PauseMerge::offer);
    offer();
}

void PauseMerge::toggle()
{
    if (m_run->mayResume())
        m_run->resume();
    else
        m_run->pause();
}

void PauseMerge::offer()
{
    const MergeMenu *items = MergeMenu::of(Menu::instance());
    if (!items)
        return;
    items->pauseItem()->setEnabled(m_run->mayPause() || m_run->mayResume());
    items->pauseItem()->setText(MergeMenu::pauseItemText(m_run->mayResume()));
}
