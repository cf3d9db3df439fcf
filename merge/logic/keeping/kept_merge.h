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
    QByteArray entries; // KeptEntry lines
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
