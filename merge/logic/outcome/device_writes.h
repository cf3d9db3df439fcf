#pragma once

#include "merge/logic/outcome/merge_outcome.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// What a block device and the kernel say about writes still on their way, for the wait at a merge's end.

// The block device under the folder's file system, or 0 when there is none (tmpfs, FUSE, a network file system): then
// there is nothing to wait for.
dev_t deviceUnder(const QByteArray &folder);

// The bytes a block device has written since it appeared, from its sectors written (/sys/dev/block/MAJ:MIN/stat, in
// 512-byte sectors whatever the device's own size); -1 when it cannot be read.
qint64 deviceBytesWritten(dev_t device);
qint64 writtenBytesInStat(const QByteArray &statLine);

// What the kernel holds that still has to reach a device, any device: Dirty and Writeback of /proc/meminfo. -1 when
// unknown.
qint64 pendingWriteBytes();
qint64 pendingBytesInMeminfo(const QByteArray &meminfo);

// How much of what a merge wrote may not be on its device yet: no more than the merge wrote beyond what the device
// has written since the merge began, nor than the kernel still holds. Either figure may be unknown (-1).
qint64 bytesNotOnDevice(qint64 mergeWrote, qint64 deviceWroteSince, qint64 kernelPending);

// Has the file system under the folder write out everything it holds, and waits for it: 0, or the error.
int writeOutFileSystem(const QByteArray &folder);

// The status line while the merge waits: "Writing to the device: 1.2 GiB left · about 40 s left".
QString writeOutProgressText(qint64 bytesLeft, qint64 secondsLeft);
// After Stop during the wait: the kernel goes on writing.
QString writeOutStoppedText();
// The device refused what was written: the merge's files may not all be there.
QString writeOutFailedText(int error);

// The copy's outcome once the wait has ended: a device's error makes the merge fail with it.
MergeOutcome writtenOutOutcome(MergeOutcome copied, int error);
// The copy's outcome after Stop during the wait, which says that the kernel goes on writing.
MergeOutcome stoppedWaitingOutcome(MergeOutcome copied);
