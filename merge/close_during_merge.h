#pragma once

#include <QObject>
#include <QTimer>

class MergeRun;
class QWidget;

// Closing the main window, or quitting, while a merge runs asks whether to stop the merge or to let it finish, and
// the window closes once the copy has ended. Never from inside a nested event loop (a modal window's, a folder
// chooser's), where the window may still be on the stack; and not at all when the merge failed or left an unfinished
// file behind: the window stays open on that, so the user learns of it.
class CloseDuringMerge : public QObject
{
    Q_OBJECT

public:
    CloseDuringMerge(QWidget *window, MergeRun *run);

    // From the window's closeEvent: whether the window may close now.
    bool mayClose();
    bool isPending() const { return m_pending; }
    // The window's title with what it waits for, while a close waits for the copy.
    QString titled(const QString &title) const;

signals:
    void pendingChanged();

private:
    void copyEnded();
    void closeWhenUnwound();
    void setPending(bool pending);

    QWidget *m_window;
    MergeRun *m_run;
    // The event loop level the window was made at: closing is safe only with no loop above it.
    int m_baseLoopLevel;
    bool m_pending = false;
    QTimer m_retry;
};
