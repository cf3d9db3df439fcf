/*
 * Judges where a folder's data lives from statfs, /proc/self/mountinfo and sysfs.
 * isOnSpinningDisk() stats the folder and maps its device number to a block device with
 * blockDeviceOf(). isRotational() then finds that device's sysfs folder, and isRotationalFolder()
 * climbs from a partition to its disk and recurses through the devices a stacked device lists.
 * sharesSideBySide() and modeDecidesForOwner() only compare the statfs type with fixed constants.
 */
#include "merge/logic/files/storage_kind.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace {

constexpr long kExtMagic = 0xEF53; // ext2, ext3 and ext4
constexpr long kTmpfsMagic = 0x01021994;
constexpr long kXfsMagic = 0x58465342;
constexpr long kBtrfsMagic = 0x9123683E;

// The file system's magic number; 0 when it cannot be told.
long fileSystemType(const QByteArray &folder)
{
    struct statfs system;
    // A failed statfs gives 0, which matches no constant, so both type checks answer false.
    return ::statfs(folder.constData(), &system) == 0 ? long(system.f_type) : 0;
}

QByteArray firstLine(const QString &path)
{
    QFile file(path);
    // A file that is missing or unreadable gives an empty line, which never reads as "1".
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed() : QByteArray();
}

// The device's folder under /sys/class/block-like trees, with its links resolved.
QString sysFolder(dev_t device)
{
    // A link that does not resolve gives an empty path, which isRotationalFolder() treats as not
    // rotational.
    return QFileInfo(QStringLiteral("/sys/dev/block/%1:%2").arg(major(device)).arg(minor(device))).canonicalFilePath();
}

bool isRotationalFolder(const QString &folder, int depth)
{
    // The depth limit bounds the recursion through stacked devices.
    if (folder.isEmpty() || depth > 8)
        return false;
    // A partition's folder lies inside its disk's.
    const QString disk =
        QFile::exists(folder + QStringLiteral("/partition")) ? QFileInfo(folder).absolutePath() : folder;
    // A device-mapper or md device lists the devices it stands on.
    const QDir below(disk + QStringLiteral("/slaves"));
    const QStringList slaves = below.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (!slaves.isEmpty()) {
        // A stacked device counts as rotational when any device below it does.
        return std::any_of(slaves.cbegin(), slaves.cend(), [&](const QString &slave) {
            return isRotationalFolder(QFileInfo(below.filePath(slave)).canonicalFilePath(), depth + 1);
        });
    }
    return firstLine(disk + QStringLiteral("/queue/rotational")) == "1";
}

} // namespace

dev_t blockDeviceOf(dev_t fileSystem)
{
    // A nonzero major number already names a block device.
    if (major(fileSystem) != 0)
        return fileSystem;
    // /proc/self/mountinfo: "id parent MAJ:MIN root point options [tags] - type source super-options".
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return 0;
    // Device 0:45 gives "0:45", which is matched against the third field of each line.
    const QByteArray number = QByteArray::number(major(fileSystem)) + ':' + QByteArray::number(minor(fileSystem));
    for (QByteArray line = mounts.readLine(); !line.isEmpty(); line = mounts.readLine()) {
        const QList<QByteArray> fields = line.split(' ');
        // The optional tags vary in number, so the mount source is found two fields after the "-"
        // separator.
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 3 || fields.at(2) != number || dash < 0 || dash + 2 >= fields.size())
            continue;
        struct stat source;
        // The source must be a block device under /dev/, and its st_rdev is the answer.
        if (fields.at(dash + 2).startsWith("/dev/") && ::stat(fields.at(dash + 2).constData(), &source) == 0 &&
            S_ISBLK(source.st_mode))
            return source.st_rdev;
        // The first line with the matching number decides, so a source that is no block device
        // gives 0.
        return 0;
    }
    return 0;
}

bool isRotational(dev_t blockDevice)
{
    // 0 means there is no block device, so the answer is false without reading sysfs.
    return blockDevice != 0 && isRotationalFolder(sysFolder(blockDevice), 0);
}

bool isOnSpinningDisk(const QByteArray &folder)
{
    struct stat status;
    return ::stat(folder.constData(), &status) == 0 && isRotational(blockDeviceOf(status.st_dev));
}

bool sharesSideBySide(const QByteArray &folder)
{
    const long type = fileSystemType(folder);
    return type == kExtMagic || type == kTmpfsMagic;
}

bool modeDecidesForOwner(const QByteArray &folder)
{
    const long type = fileSystemType(folder);
    return type == kExtMagic || type == kTmpfsMagic || type == kXfsMagic || type == kBtrfsMagic;
}
