#pragma once

#include <QObject>
#include <QString>

class MergeRun;

// The program's entry in the task bar or dock shows how far a merge is, through the signal that KDE Plasma's task
// manager and the GNOME docks listen for, matched to the installed desktop entry. Nobody answers it; without a
// session bus nothing is sent.
class LauncherEntry : public QObject
{
    Q_OBJECT

public:
    // Follows the run's progress while it copies.
    explicit LauncherEntry(MergeRun *run);

    // Shows the progress, 0 to 1. Sent only when it has moved by a percent or more, or was hidden.
    void show(double progress);
    void hide();

private:
    void follow();
    void send(double progress, bool visible);

    MergeRun *m_run;
    int m_sentPercent = -1; // -1 while hidden
};

// "application://" and the desktop entry's file name.
QString launcherAppUri();
