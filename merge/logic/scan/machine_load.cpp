#include "merge/logic/scan/machine_load.h"

#include <QFile>
#include <QList>

namespace {

// Below this span the ticks (10 ms each) say too little.
constexpr qint64 kLeastTicksPerCore = 20;
// A second cp is worth starting once most of a core is free for it.
constexpr double kFreeEnough = 0.75;

QByteArray readProcFile(const char *path)
{
    QFile file(QString::fromLatin1(path));
    // /proc files report no size: read until the end.
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? file.readAll() : QByteArray();
}

} // namespace

CpuSample sampleCpu()
{
    return parseCpuSample(readProcFile("/proc/stat"), readProcFile("/proc/self/stat"));
}

CpuSample parseCpuSample(const QByteArray &stat, const QByteArray &ownStat)
{
    CpuSample sample;
    for (const QByteArray &line : stat.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.constFirst() == "cpu" && fields.size() >= 9) {
            // user nice system idle iowait irq softirq steal; the guest times are inside user and nice already.
            for (int i = 1; i <= 8; ++i)
                sample.total += fields.at(i).toLongLong();
            sample.idle = fields.at(4).toLongLong() + fields.at(5).toLongLong();
            sample.valid = sample.total > 0;
        } else if (fields.constFirst() == "procs_running" && fields.size() == 2) {
            sample.running = fields.at(1).toInt();
        }
    }
    // "pid (name) state ..." with the name free to hold spaces: utime and stime are the 12th and 13th fields after it.
    const qsizetype close = ownStat.lastIndexOf(')');
    const QList<QByteArray> fields = ownStat.mid(close + 1).simplified().split(' ');
    if (close < 0 || fields.size() < 13)
        return {};
    sample.own = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    return sample;
}

int copyProcessesFor(int cores, int most, const CpuSample &before, const CpuSample &now)
{
    const int allowed = qMin(cores, most);
    if (allowed < 2 || !now.valid)
        return qMax(1, allowed);
    double freeCores = 0;
    const qint64 span = now.total - before.total;
    if (before.valid && span >= kLeastTicksPerCore * cores) {
        const qint64 free = (now.idle - before.idle) + (now.own - before.own);
        freeCores = double(free) / double(span) * cores;
    } else {
        // The reader runs itself.
        freeCores = cores - qMax(0, now.running - 1);
    }
    return qBound(1, int(freeCores + (1 - kFreeEnough)), allowed);
}
