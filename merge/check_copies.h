#pragma once

#include <QObject>

class MergeRun;
class QWidget;

// File > Check Copies After Merge sets whether the run's merges compare their copies with their sources, and
// File > Copy Again copies once more the files whose copies the latest check found wrong.
class CheckCopies : public QObject
{
    Q_OBJECT

public:
    CheckCopies(QWidget *window, MergeRun *run);

private:
    void offer();

    MergeRun *m_run;
};
