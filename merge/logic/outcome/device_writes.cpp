/*
 * Estimates how much of a merge's writing has not yet reached its device, from two sources: the
 * block device's sectors-written counter in sysfs and the kernel's Dirty and Writeback totals in
 * /proc/meminfo. It can also force the file system to write everything out with syncfs. The
 * parsers take plain text, apart from the functions that read the files, so they can be fed any
 * input. The outcome helpers fold a write-out error or a stop during the wait into the copy's
 * MergeOutcome.
 */
#include "merge/logic/outcome/device_writes.h"

#include "merge/logic/copy/progress_estimate.h"
#include "merge/logic/files/storage_kind.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Exists only to give tr() a translation context for the status texts below.
class DeviceWrites
{
    Q_DECLARE_TR_FUNCTIONS(DeviceWrites)
};

constexpr qint64 kSectorBytes = 512;
// The stat file's fields: reads, merged reads, sectors read, read time, writes, merged writes, sectors written, ...
constexpr int kSectorsWrittenField = 6;

QByteArray fileText(const QString &path)
{
    QFile file(path);
    // Reads at most 64 KiB. A file that cannot be opened yields empty text, and both parsers turn
    // that into -1.
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? file.read(1 << 16) : QByteArray();
}

} // namespace

dev_t deviceUnder(const QByteArray &folder)
{
    struct stat status
    {
    };
    return ::stat(folder.constData(), &status) == 0 ? blockDeviceOf(status.st_dev) : 0;
}

qint64 writtenBytesInStat(const QByteArray &statLine)
{
    const QList<QByteArray> fields = statLine.simplified().split(' ');
    if (fields.size() <= kSectorsWrittenField)
        return -1;
    bool ok = false;
    const qint64 sectors = fields.at(kSectorsWrittenField).toLongLong(&ok);
    // For example, a field of 2048 sectors gives 1048576 bytes. A non-number or a negative count
    // is unknown.
    return ok && sectors >= 0 ? sectors * kSectorBytes : -1;
}

qint64 deviceBytesWritten(dev_t device)
{
    if (device == 0)
        return -1;
    // A partition and a device-mapper device count their own writes, which are the file system's.
    return writtenBytesInStat(
        fileText(QStringLiteral("/sys/dev/block/%1:%2/stat").arg(major(device)).arg(minor(device))));
}

qint64 pendingBytesInMeminfo(const QByteArray &meminfo)
{
    qint64 pending = 0;
    int found = 0;
    for (const QByteArray &line : meminfo.split('\n')) {
        if (!line.startsWith("Dirty:") && !line.startsWith("Writeback:"))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        bool ok = false;
        const qint64 kib = fields.size() >= 2 ? fields.at(1).toLongLong(&ok) : -1;
        // One malformed Dirty or Writeback value makes the whole total unknown, rather than half a
        // sum.
        if (!ok || kib < 0)
            return -1;
        pending += kib * 1024;
        ++found;
    }
    // For example, Dirty 100 kB and Writeback 20 kB give 122880 bytes. If fewer than two matching
    // lines were found, the result is -1.
    return found == 2 ? pending : -1;
}

qint64 pendingWriteBytes()
{
    return pendingBytesInMeminfo(fileText(QStringLiteral("/proc/meminfo")));
}

qint64 bytesNotOnDevice(qint64 mergeWrote, qint64 deviceWroteSince, qint64 kernelPending)
{
    // Each known figure can only lower the bound. With 1000 written, 700 by the device since and
    // 500 pending, the result is min(1000, 300, 500) = 300. Device writes from others beyond the
    // merge's give 0.
    qint64 left = qMax<qint64>(0, mergeWrote);
    if (deviceWroteSince >= 0)
        left = qMin(left, qMax<qint64>(0, mergeWrote - deviceWroteSince));
    if (kernelPending >= 0)
        left = qMin(left, kernelPending);
    return left;
}

int writeOutFileSystem(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // The descriptor is closed whether or not syncfs succeeded. The errno of open or of syncfs is
    // what is returned.
    const int error = ::syncfs(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

QString writeOutProgressText(qint64 bytesLeft, qint64 secondsLeft)
{
    // Zero or fewer bytes left shows only "finishing". A negative secondsLeft leaves the time out.
    if (bytesLeft <= 0)
        return DeviceWrites::tr("Writing to the device: finishing ...");
    QString text = DeviceWrites::tr("Writing to the device: %1 left").arg(QLocale().formattedDataSize(bytesLeft));
    if (secondsLeft >= 0)
        text += QStringLiteral(" · ") + timeLeftText(secondsLeft);
    return text;
}

QString writeOutStoppedText()
{
    return DeviceWrites::tr("Stopped waiting for the device: the system goes on writing what is left. Remove the "
                            "device only once it has finished.");
}

QString writeOutFailedText(int error)
{
    return DeviceWrites::tr("The device reported an error while the merge was written to it (%1): some merged files "
                            "may not be complete there.")
        .arg(QString::fromLocal8Bit(std::strerror(error)));
}

namespace {

void addFailure(MergeOutcome &outcome, const QString &text)
{
    // Joins the texts with a space, so an earlier failure stays first.
    outcome.failure = outcome.failure.isEmpty() ? text : outcome.failure + QLatin1Char(' ') + text;
}

} // namespace

MergeOutcome writtenOutOutcome(MergeOutcome copied, int error)
{
    // An error of 0 returns the copy's outcome unchanged.
    if (error != 0) {
        copied.ending = MergeOutcome::Ending::Failed;
        addFailure(copied, writeOutFailedText(error));
    }
    return copied;
}

MergeOutcome stoppedWaitingOutcome(MergeOutcome copied)
{
    // After a failure the status line shows the failure, which then says it too.
    if (copied.failure.isEmpty())
        copied.note = writeOutStoppedText();
    else
        addFailure(copied, writeOutStoppedText());
    return copied;
}
