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
// The failure's own words, then what became of the files cp was writing, if anything, as a sentence of its own.
QString withUnfinishedText(const QString &failure, const StopOutcome &outcome);
// One line for every file the stop touched or could not mend.
QStringList stoppedLines(const StopOutcome &outcome);
