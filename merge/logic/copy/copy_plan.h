#pragma once

#include "merge/logic/scan/merge_scan.h"

#include <QList>
#include <QStringList>

// A copy as it will run: one cp, or a cp for each share.
struct CopyPlan
{
    QList<QList<QByteArray>> shares; // paths below the source; fewer than two: one cp copies the source as always
    QByteArray deeper;               // the top-level folder whose entries are shared out in its place, if any
    QStringList firstLines;          // what cp would have printed for that folder, made ahead of it
};

// Shares the merge between cp processes where planCopySplit finds it worth it, with the settings for these folders
// and for what the machine did since the scan started.
// A folder whose entries are shared out is made first, as cp makes it: with the source's permissions under the umask,
// and left as it is when the destination has it already. Where that cannot be done as planned, one cp copies all.
CopyPlan planCopy(const QByteArray &source, const QByteArray &destination, const CopyNeeds &scan);

// The same with the settings given.
CopyPlan planCopy(const QByteArray &source, const QByteArray &destination, const CopyNeeds &scan,
                  const struct SplitSettings &settings);
