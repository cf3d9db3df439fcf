#pragma once

#include <QByteArray>

// What the machine's cores have done so far, read from /proc: two samples tell how many cores were free between them.
struct CpuSample
{
    bool valid = false;
    qint64 total = 0; // clock ticks of all cores together since boot
    qint64 idle = 0;  // of those, idle or waiting for a disk
    qint64 own = 0;   // ticks this process has used, its threads together
    int running = 0;  // tasks running or ready to run now, the reader included
};

// The sample now.
CpuSample sampleCpu();
// The same from the text of /proc/stat and /proc/self/stat.
CpuSample parseCpuSample(const QByteArray &stat, const QByteArray &ownStat);

// How many cp processes a merge may run side by side on cores cores, up to most: one more for every core that was
// free between the samples, the time this process used counted as free, since the scan that used it has ended by
// the copy. A span too short to tell goes by the tasks running now instead. Where two cp would only compete for
// one core, one cp copies alone.
int copyProcessesFor(int cores, int most, const CpuSample &before, const CpuSample &now);
