/*
 * Works out how finely the destination's file system keeps times, and compares a source time with
 * a destination time after cutting the source time down to that step. The constructor asks statfs
 * for the file system type. FAT and exFAT get a fixed step. Any other file system starts at two
 * seconds, and note() narrows the step from the times of destination entries. compare() and
 * isOffByQuarterHours() both go through cut(). foldersHolding() records each parent folder's
 * identity and times, and putFolderTimesBack() later restores them only where that same folder
 * still stands.
 */
#include "merge/logic/files/file_times.h"

#include <algorithm>

#include <QSet>

#include <fcntl.h>
#include <sys/vfs.h>

namespace {

constexpr long kBillion = 1000000000;
constexpr long kTwoSeconds = 2 * kBillion;
// From linux/magic.h, which a user-space build need not have.
constexpr long kMsdosMagic = 0x4d44;
constexpr long kExfatMagic = 0x2011bab0;

// The coarsest step that all of a time's digits allow: 1 ns for a time with a digit in the last place, up to 2 s for
// an even second.
long coarsestFor(const timespec &time)
{
    // A whole second gives 2 s when even and 1 s when odd.
    if (time.tv_nsec == 0)
        return time.tv_sec % 2 == 0 ? kTwoSeconds : kBillion;
    long step = 1;
    // tv_nsec is nonzero here, so the loop ends. For example, 120000000 divides by 10 seven times
    // before reaching 12, which gives a step of 10^7 ns, or 10 ms.
    for (long rest = time.tv_nsec; rest % 10 == 0; rest /= 10)
        step *= 10;
    return step;
}

} // namespace

// The step starts at the coarsest value and stays there if statfs fails. m_exact is then false, so
// note() can still narrow it.
TimeResolution::TimeResolution(const char *destination) : m_resolution(kTwoSeconds)
{
    struct statfs system;
    if (::statfs(destination, &system) != 0)
        return;
    // FAT keeps the two-second start. Marking it exact stops note() from narrowing it on the
    // strength of an odd time.
    if (long(system.f_type) == kMsdosMagic) {
        m_exact = true;
    } else if (long(system.f_type) == kExfatMagic) {
        m_resolution = 10000000;
        m_exact = true;
    }
    // For other types, the destination folder's own times are the first sample.
    if (struct stat folder; !m_exact && ::stat(destination, &folder) == 0)
        note(folder);
}

void TimeResolution::note(const struct stat &destinationEntry)
{
    // Once the step is fixed or already 1 ns, no further time can narrow it.
    if (m_exact || m_resolution == 1)
        return;
    // No file system keeps the access or status-change time more finely than the modification time.
    for (const timespec &time : {destinationEntry.st_mtim, destinationEntry.st_atim, destinationEntry.st_ctim})
        m_resolution = std::min(m_resolution, coarsestFor(time));
}

timespec TimeResolution::cut(const timespec &time) const
{
    timespec cut = time;
    // A two-second step clears the lowest bit of the seconds, so 13.7 s becomes 12.0 s. Other
    // steps drop the nanosecond remainder: at 10 ms, 5.123456789 s becomes 5.12 s, and at 1 s
    // every nanosecond is dropped.
    if (m_resolution == kTwoSeconds) {
        cut.tv_sec &= ~time_t(1);
        cut.tv_nsec = 0;
    } else {
        cut.tv_nsec -= cut.tv_nsec % m_resolution;
    }
    return cut;
}

int TimeResolution::compare(const struct stat &destination, const struct stat &source) const
{
    // Only the source time is cut, since the destination time was already stored at the file
    // system's step.
    return compareTimes(destination.st_mtim, cut(source.st_mtim));
}

bool TimeResolution::isOffByQuarterHours(const struct stat &destination, const struct stat &source) const
{
    constexpr time_t kQuarterHour = 15 * 60;
    const timespec from = cut(source.st_mtim);
    // For example, a cut source time of 10:15:00 against a destination time of 10:00:00 gives 900
    // s behind, one quarter hour. behind > 0 keeps equal times out.
    const time_t behind = from.tv_sec - destination.st_mtim.tv_sec;
    return from.tv_nsec == destination.st_mtim.tv_nsec && behind > 0 && behind % kQuarterHour == 0;
}

QList<HeldFolderTimes> foldersHolding(const QList<QByteArray> &paths)
{
    QList<HeldFolderTimes> folders;
    QSet<QByteArray> seen;
    for (const QByteArray &path : paths) {
        // The folder of "a/b" is "a". A path whose only slash leads, as in "/x", gives "/".
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray folder = slash > 0 ? path.left(slash) : QByteArray("/");
        struct stat status;
        // A folder already recorded is skipped, as is anything lstat cannot read or that is no
        // folder.
        if (seen.contains(folder) || ::lstat(folder.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            continue;
        seen.insert(folder);
        // The times are stored as access time then modification time, the order utimensat takes.
        folders.append({folder, status.st_dev, status.st_ino, {status.st_atim, status.st_mtim}});
    }
    return folders;
}

void putFolderTimesBack(const QList<HeldFolderTimes> &folders)
{
    for (const HeldFolderTimes &folder : folders) {
        struct stat status;
        // Device and inode must still match, so a folder replaced since it was recorded keeps its
        // own times.
        if (::lstat(folder.path.constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
            status.st_dev == folder.device && status.st_ino == folder.inode)
            ::utimensat(AT_FDCWD, folder.path.constData(), folder.times, AT_SYMLINK_NOFOLLOW);
    }
}
