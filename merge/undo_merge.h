#pragma once

#include <QObject>

class MergeRun;
class QWidget;

// File > Undo Merge (Ctrl+Z) and Discard Kept Files, for the latest merge that kept the files it replaced; and, at
// start, the offer to undo a merge whose program ended before its kept files went.
class UndoMerge : public QObject
{
    Q_OBJECT

public:
    UndoMerge(QWidget *window, MergeRun *run);

    // The confirmation's question: whether the merge can be undone, and that the files kept before go now.
    static QString question(bool keepReplaced, bool discardsKept);
    // Asks about the first record left by a program that ended abnormally, if there is one.
    void offerAbandoned();

private:
    void askUndo();
    void offer();

    MergeRun *m_run;
};
