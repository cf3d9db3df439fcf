#pragma once

#include <QObject>

class MergeRun;
class QShortcut;
class QWidget;

// Stops a running merge once the user has said so: Escape in the main window, File > Stop Merge, or a press on the
// window's status bar, which calls ask(). Continue, the default answer, leaves the merge running.
class StopMerge : public QObject
{
    Q_OBJECT

public:
    StopMerge(QWidget *window, MergeRun *run);

    void ask();

private:
    void offer();

    MergeRun *m_run;
    QShortcut *m_escape;
};
