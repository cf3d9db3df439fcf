#include "merge/stop_merge.h"

#include "core/menu.h"
#include "dialogs/message_dialog.h"
#include "merge/shell_copy.h"

#include <QAction>
#include <QShortcut>

StopMerge::StopMerge(QWidget *window, ShellCopy *shell)
    : QObject(window), m_shell(shell), m_escape(new QShortcut(QKeySequence(Qt::Key_Escape), window))
{
    connect(m_escape, &QShortcut::activated, this, &StopMerge::ask);
    if (const Menu *menu = Menu::instance())
        connect(menu->stopMergeItem(), &QAction::triggered, this, &StopMerge::ask);
    connect(shell, &ShellCopy::started, this, [this] { offerWhileRunning(true); });
    connect(shell, &ShellCopy::completed, this, [this] { offerWhileRunning(false); });
    offerWhileRunning(false);
}

void StopMerge::ask()
{
    if (!m_shell->isRunning() || m_shell->isStopping())
        return;
    const bool stop = Global_Dialog(tr("Stop the merge? What has been copied stays; the file being copied is removed, "
                                       "or named if it replaced one."),
                                    tr("Stop"), tr("Continue"), DialogDefault::Decline);
    // Does nothing when the copy ended while the question was open.
    if (stop)
        m_shell->stop();
}

void StopMerge::offerWhileRunning(bool running)
{
    // Escape means nothing in the main window otherwise, and stays free for it.
    m_escape->setEnabled(running);
    if (const Menu *menu = Menu::instance())
        menu->stopMergeItem()->setEnabled(running);
}
