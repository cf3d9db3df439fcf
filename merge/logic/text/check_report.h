#pragma once

#include "merge/logic/check/copy_check.h"
#include "merge/logic/copy/progress_estimate.h"

// The status line's sentences after a check, counts in the locale's way: "All 3,214 copies match their source.",
// "2 copies differ from their source.", and what was changed, unreadable or left out.
QString checkText(const CopyCheckResult &result);
// The progress line while the copies are checked: files and bytes compared of the totals.
QString checkProgressText(const ProgressFigures &figures);
// The line in the list of what failed for a copy found faulty, unreadable or changed in the source; empty for others.
QString problemLine(CopyVerdict verdict, const QByteArray &source, const QByteArray &destination,
                    const QString &reason);
