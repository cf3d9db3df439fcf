#pragma once

#include "merge/logic/text/text_fits.h"

#include <QByteArray>

// The question asked before a merge, followed by which folder is copied into which. The paths are shortened as
// shownPaths does: each within pathFits, and both together until messageFits takes the whole message.
QString confirmationText(const QString &question, const QByteArray &source, const QByteArray &destination,
                         const TextFits &pathFits, const TextFits &messageFits);
