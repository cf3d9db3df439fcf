#pragma once

#include "merge/logic/text/text_fits.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

using TextsFit = std::function<bool(const QStringList &shown)>;

// Paths shown where room is short. Each keeps its first and its last name: when the whole path does not fit, whole
// names in its middle give way to "…", and only when even the first and last name are too long are characters cut
// from the middle. The texts carry the break opportunities of wrappablePath.
QString shownPath(const QByteArray &folder, const TextFits &fits);

// Several paths shown together, shortened in turn so that they all keep as many names as fits allows for the set.
QStringList shownPaths(const QList<QByteArray> &folders, const TextsFit &fits);

// The same shortening of paths written in a text, such as cp's quoted names, without break opportunities.
QStringList shortenedPaths(const QStringList &paths, const TextsFit &fits);
