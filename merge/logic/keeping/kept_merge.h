#pragma once

#include "merge/logic/files/folder_walk.h"

#include <QByteArray>
#include <QStringList>

#include <ctime>

// A merge that kept the files it replaced, as its record holds it: everything an undo or a discard works from.
struct KeptMerge
{
    QByteArray destination;
    FolderIdentity folder;
    // The record's file, held open by its owner, which writes to its end. From entriesFrom on it holds KeptEntry
    // lines: the scan's, then the copy's end's in the same order, then, past endedAt, Copy Again's.
    int record = -1;
    qint64 entriesFrom = 0;
    qint64 endedAt = -1; // -1 until the copy's end is noted
    // When the copy ended; for a program that died during its copy, when the record was last renewed.
    timespec ended{};
    bool endedNormally = false;
};

struct UndoReport
{
    bool refused = false; // the folder merged into is not there any more: nothing was done
    qint64 removed = 0;   // entries the merge made, now gone
    qint64 restored = 0;  // kept files renamed back over their replacements
    QStringList problems; // one line for every entry left as it was, and why
};

// What the question before an undo names.
struct KeptCounts
{
    qint64 made = 0;     // entries the merge made
    qint64 replaced = 0; // files it replaced and kept
};
