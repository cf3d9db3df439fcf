#include "merge/close_during_merge.h"

#include "dialogs/message_dialog.h"
#include "merge/shell_copy.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

namespace {

bool endedCleanly(bool succeeded, const ShellCopy &shell)
{
    if (succeeded)
        return true;
    const auto &stopped = shell.stopOutcome();
    return stopped && stopped->damaged.isEmpty() && stopped->notRemoved.isEmpty();
}

} // namespace

CloseDuringMerge::CloseDuringMerge(QWidget *window, ShellCopy *shell)
    : QObject(window), m_window(window), m_shell(shell), m_baseLoopLevel(QThread::currentThread()->loopLevel())
{
    connect(shell, &ShellCopy::started, this, [this] { m_endedCleanly = true; });
    connect(shell, &ShellCopy::completed, this, &CloseDuringMerge::copyEnded);
    m_retry.setInterval(50);
    connect(&m_retry, &QTimer::timeout, this, &CloseDuringMerge::closeWhenUnwound);
}

bool CloseDuringMerge::mayClose()
{
    if (!m_shell->isRunning())
        return true;
    if (m_pending)
        return false;
    const bool stopNow =
        Global_Dialog(tr("A merge is still running. Stop it and quit now, or quit once the copy has finished?"),
                      tr("Stop and Quit"), tr("Quit When Done"), DialogDefault::Decline);
    // The copy may have ended while the question was open.
    if (!m_shell->isRunning())
        return m_endedCleanly;
    setPending(true);
    if (stopNow)
        m_shell->stop();
    return false;
}

void CloseDuringMerge::copyEnded(bool succeeded)
{
    m_endedCleanly = endedCleanly(succeeded, *m_shell);
    if (!m_pending)
        return;
    setPending(false);
    if (!m_endedCleanly) {
        m_window->raise();
        m_window->activateWindow();
        QApplication::alert(m_window);
        return;
    }
    closeWhenUnwound();
}

void CloseDuringMerge::closeWhenUnwound()
{
    // Deleting the window from a nested loop would pull it from under the code that opened that loop.
    if (QThread::currentThread()->loopLevel() > m_baseLoopLevel) {
        m_retry.start();
        return;
    }
    m_retry.stop();
    m_window->close();
}

void CloseDuringMerge::setPending(bool pending)
{
    m_pending = pending;
    emit pendingChanged();
}

QString CloseDuringMerge::titled(const QString &title) const
{
    return m_pending ? tr("%1 - closes when the copy ends").arg(title) : title;
}
