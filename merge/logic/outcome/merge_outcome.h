#pragma once

#include "merge/logic/check/copy_check.h"
#include "merge/logic/copy/stop_report.h"
#include "merge/logic/files/error_log.h"

#include <QString>
#include <memory>
#include <optional>

// How a merge ended.
struct MergeOutcome
{
    enum class Ending
    {
        Succeeded,
        Failed,
        Stopped,
    };

    Ending ending = Ending::Succeeded;
    QString failure; // the status line of a merge that failed or was stopped; empty after success
    std::shared_ptr<const ErrorLog> errors;
    std::optional<StopOutcome> stopped;  // what a stop did, after a stop
    QList<QByteArray> unfinishedRemoved; // files cp left unfinished, after a stop or a failure, that are gone
    QString note;                        // the status line after an undo or a discard that went well
    // What the check of the copies found, when they were checked. Its problems are in failure and errors too; the
    // ending stays the copy's.
    std::optional<CopyCheckResult> check;

    bool succeeded() const { return ending == Ending::Succeeded; }
    // Nothing was left unfinished: the merge succeeded, or a stop removed all it had begun; and no copy was found
    // faulty.
    bool endedCleanly() const
    {
        if (check && (check->differing > 0 || check->unreadable > 0))
            return false;
        return succeeded() || (stopped && stopped->damaged.isEmpty() && stopped->notRemoved.isEmpty());
    }
};

inline MergeOutcome failedOutcome(const QString &failure)
{
    MergeOutcome outcome;
    outcome.ending = MergeOutcome::Ending::Failed;
    outcome.failure = failure;
    return outcome;
}
