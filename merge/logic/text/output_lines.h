#pragma once

#include "merge/logic/text/text_fits.h"

#include <QStringList>

// What a read of cp's output gives once it is cut into whole lines. A read may end anywhere, also inside a name: the
// unfinished line is carried as rest and completed by the next read.
struct OutputLines
{
    QStringList lines;
    QString rest;
};

// Cuts rest (left from the previous read) followed by chunk into whole lines.
OutputLines cutLines(const QString &rest, const QString &chunk);

// The latest whole lines that fit together, oldest first. When even the latest line alone does not fit, the paths
// in it are shortened by whole names in their middle, and then the line itself in its middle; blank lines are
// passed over.
QString latestLinesThatFit(const QStringList &lines, const TextFits &fits);
