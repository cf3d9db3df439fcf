#pragma once

#include <QByteArray>
#include <QStringList>

// What a stopped merge left behind, in the words the status bar and the list of what failed use.
struct StopOutcome
{
    qint64 copiedBytes = 0;       // data written into the destination, less the unfinished files removed
    QList<QByteArray> removed;    // unfinished files that the merge had made, now gone
    QList<QByteArray> damaged;    // existing files that cp had cut short when it was stopped
    QList<QByteArray> notRemoved; // unfinished files that could not be removed
};

QString stoppedText(const StopOutcome &outcome);
// After a failure's own words: what became of the file cp was writing, if anything.
QString unfinishedText(const StopOutcome &outcome);
// One line for every file the stop touched or could not mend.
QStringList stoppedLines(const StopOutcome &outcome);
