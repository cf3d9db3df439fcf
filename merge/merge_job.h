#pragma once

#include "merge/logic/outcome/merge_outcome.h"

#include <QObject>

// A stage of a merge once Start was answered: the copy, the wait for the device, the check. Each is started with what
// it needs, may be told to stop, and says once, through finished(), how the merge stands at its end.
class MergeJob : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Ends the stage early; finished() follows all the same, through the event loop.
    virtual void stop() = 0;

signals:
    void finished(const MergeOutcome &outcome);
};
