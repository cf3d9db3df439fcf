#pragma once

#include "merge/logic/scan/scan_result.h"

#include <QString>

// The confirmation's second paragraph while the scan runs, with the number of entries seen so far (none yet: 0).
QString countingText(qint64 itemsSoFar);

// The confirmation's second paragraph once the scan has ended: one line for each thing worth knowing, counts with the
// locale's digit grouping and sizes in the locale's units.
QString mergeSummaryText(const ScanCounts &scan, const CopyOptions &options);
