#pragma once

#include <QObject>

class QShortcut;
class QWidget;
class ShellCopy;

// Stops a running merge once the user has said so: Escape in the main window, File > Stop Merge, or a press on the
// window's status bar, which calls ask(). Continue, the default answer, leaves the merge running.
class StopMerge : public QObject
{
    Q_OBJECT

public:
    StopMerge(QWidget *window, ShellCopy *shell);

    void ask();

private:
    void offerWhileRunning(bool running);

    ShellCopy *m_shell;
    QShortcut *m_escape;
};
