#pragma once

#include "merge/logic/scan/merge_scan.h"

#include <QList>
#include <QStringList>

#include <sys/types.h>

// One cp's part of a copy shared out, as its shell gets it.
struct CopyShare
{
    QList<QByteArray> names; // top-level entries beside the folder shared out, given as arguments
    QByteArray input;        // every other path, as shareInput() writes them
};

// A copy as it will run: one cp, or a cp for each share.
struct CopyPlan
{
    QList<CopyShare> shares; // fewer than two: one cp copies the source as always
    QByteArray deeper;       // the top-level folder whose entries are shared out in its place, if any
    bool deeperIsNew = false;
    mode_t deeperMode = 0;
    QStringList firstLines; // what cp would have printed for that folder, made ahead of it
};

// Shares the merge between cp processes where planCopySplit finds it worth it, with the settings given, and takes the
// source as it is now. Only reads: it may run away from the user-interface thread, and the merge may still be called
// off after it.
CopyPlan planCopy(const QByteArray &source, const CopyNeeds &scan, const struct SplitSettings &settings);

// Makes the folder whose entries the plan shares out, as cp makes it: with the source's permissions under the umask,
// and left as it is when the destination has it already. False where that cannot be done as planned: one cp then
// copies all.
bool makeSharedFolder(CopyPlan &plan, const QByteArray &source, const QByteArray &destination);
