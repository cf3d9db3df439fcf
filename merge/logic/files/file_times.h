#pragma once

#include "merge/logic/files/file_time.h"

#include <QByteArray>
#include <QList>

#include <sys/stat.h>
#include <sys/types.h>

// How finely a file system keeps modification times, and the comparison cp -u makes with it when it keeps times: it
// cuts the source's time down to what the destination can hold, so that a kept time is not taken for an older one.
// FAT keeps 2 s, exFAT 10 ms; most others the nanosecond.
class TimeResolution
{
public:
    // Known at once for the file systems the kernel names; for others (FUSE among them) learnt from the times of the
    // destination's entries, as note() is given them: a time that a coarser clock could not hold rules it out.
    explicit TimeResolution(const char *destination);
    void note(const struct stat &destinationEntry);

    // Below 0 when the destination's time is older than the source's cut down to the resolution, 0 when the same, above
    // when newer.
    int compare(const struct stat &destination, const struct stat &source) const;
    // The destination's time is older than the source's by a whole number of quarter hours, at the resolution: what
    // FAT's local times read after a change of time zone or of summer time.
    bool isOffByQuarterHours(const struct stat &destination, const struct stat &source) const;

private:
    timespec cut(const timespec &time) const;

    long m_resolution;
    bool m_exact = false;
};

// The folders that hold paths, each once with its identity and times as they are now: Copy Again replaces a file by
// removing it first, which moves its folder's modification time; keeping times, the folder gets its own back after.
struct HeldFolderTimes
{
    QByteArray path;
    dev_t device = 0;
    ino_t inode = 0;
    timespec times[2] = {};
};
QList<HeldFolderTimes> foldersHolding(const QList<QByteArray> &paths);
// Each folder still the one noted, never through a link put in its place.
void putFolderTimesBack(const QList<HeldFolderTimes> &folders);
