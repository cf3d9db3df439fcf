#pragma once

#include "merge/logic/check/copy_check.h"
#include "merge/merge_job.h"

#include <QElapsedTimer>
#include <QFutureWatcher>

#include <memory>

class CopyList;
class ErrorLog;

// Runs the check of a merge's copies away from the user-interface thread and tells when it is done. Its progress is
// read at any time; a stop ends it within one read of the device.
class CopyChecker : public MergeJob
{
    Q_OBJECT

public:
    explicit CopyChecker(QObject *parent = nullptr);
    // Waits for a check that still runs, once it has been told to stop: it holds the files it writes into.
    ~CopyChecker() override;

    // The problems found go to errors, which nobody else may touch until finished(); that gives the copy's outcome
    // with what the check found.
    // Virtual: tests stand in for the check.
    virtual void start(std::shared_ptr<CopyList> copies, const timespec &since, std::shared_ptr<ErrorLog> errors,
                       const MergeOutcome &copied);
    // The check ends within one read of the device, with what it found so far.
    void stop() override;
    const CheckProgress &progress() const { return *m_progress; }
    double seconds() const { return m_clock.isValid() ? double(m_clock.elapsed()) / 1000 : 0; }

private:
    std::shared_ptr<CheckProgress> m_progress = std::make_shared<CheckProgress>();
    QFutureWatcher<CopyCheckResult> m_watcher;
    QElapsedTimer m_clock;
    MergeOutcome m_copied;
};
