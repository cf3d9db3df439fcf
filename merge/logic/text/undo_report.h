#pragma once

#include "merge/logic/keeping/kept_merge.h"
#include "merge/logic/outcome/merge_outcome.h"

// What an undo or a discard of kept files did, as the run's outcome: a status line when all went well, the reason
// when it was refused, or a failure with the list of what was left as it was.
MergeOutcome undoneOutcome(const UndoReport &report);
MergeOutcome discardedOutcome(const UndoReport &report);
// The question before an undo.
QString undoQuestion(const QString &destination, const KeptCounts &counts);
