#pragma once

#include <QObject>
#include <QTimer>

class QWidget;
class ShellCopy;

// Closing the main window, or quitting, while a merge runs asks whether to stop the merge or to let it finish, and
// the window closes once the copy has ended. Never from inside a nested event loop (a modal window's, a folder
// chooser's), where the window may still be on the stack; and not at all when the merge failed or left a damaged
// file: the window stays open on that, so the user learns of it.
class CloseDuringMerge : public QObject
{
    Q_OBJECT

public:
    CloseDuringMerge(QWidget *window, ShellCopy *shell);

    // From the window's closeEvent: whether the window may close now.
    bool mayClose();
    bool isPending() const { return m_pending; }
    // The window's title with what it waits for, while a close waits for the copy.
    QString titled(const QString &title) const;

signals:
    void pendingChanged();

private:
    void copyEnded(bool succeeded);
    void closeWhenUnwound();
    void setPending(bool pending);

    QWidget *m_window;
    ShellCopy *m_shell;
    // The event loop level the window was made at: closing is safe only with no loop above it.
    int m_baseLoopLevel;
    bool m_pending = false;
    bool m_endedCleanly = true;
    QTimer m_retry;
};
