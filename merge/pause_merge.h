#pragma once

#include <QObject>

class MergeRun;
class QWidget;

// File > Pause Merge (Ctrl+P) freezes a copying merge and, as Resume Merge, lets it go on.
class PauseMerge : public QObject
{
    Q_OBJECT

public:
    PauseMerge(QWidget *window, MergeRun *run);

private:
    void toggle();
    void offer();

    MergeRun *m_run;
};
