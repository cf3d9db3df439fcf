#include "merge/logic/copy_processes.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

struct ProcessState
{
    char state = 0;
    pid_t group = 0;
};

ProcessState readState(const QByteArray &pid)
{
    QFile stat(QByteArrayLiteral("/proc/") + pid + "/stat");
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold blanks and parentheses of its own: the fields follow the last ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 3 || fields.at(0).isEmpty())
        return {};
    return {fields.at(0).at(0), pid_t(fields.at(2).toInt())};
}

bool isStopped(pid_t pid)
{
    const char state = readState(QByteArray::number(pid)).state;
    // Gone (0) or a zombie counts as stopped: neither can open another file.
    return state == 0 || state == 'T' || state == 't' || state == 'Z';
}

QByteArray commandName(const QByteArray &pid)
{
    QFile comm(QByteArrayLiteral("/proc/") + pid + "/comm");
    return comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
}

// What the process and the children it has reaped wrote, copy_file_range included.
qint64 bytesWritten(const QByteArray &pid)
{
    QFile io(QByteArrayLiteral("/proc/") + pid + "/io");
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return 0;
}

// The open flags of one file descriptor, from its fdinfo.
int openFlags(const QByteArray &fdinfo)
{
    QFile info(fdinfo);
    if (!info.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : info.readAll().split('\n')) {
        if (line.startsWith("flags:"))
            return line.mid(6).trimmed().toInt(nullptr, 8);
    }
    return -1;
}

bool bornAtOrAfter(const struct statx &status, const timespec &moment)
{
    if (!(status.stx_mask & STATX_BTIME))
        return false; // no birth time: it cannot be shown to be new, so it is treated as one that was there before
    const auto seconds = qint64(status.stx_btime.tv_sec);
    return seconds > moment.tv_sec || (seconds == moment.tv_sec && long(status.stx_btime.tv_nsec) >= moment.tv_nsec);
}

// The names in a /proc folder, as raw bytes.
QList<QByteArray> entries(const QByteArray &folder)
{
    QList<QByteArray> names;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            names << QByteArray(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

QByteArray linkTarget(const QByteArray &link)
{
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(link.constData(), target.data(), size_t(target.size()));
    return length > 0 ? target.left(length) : QByteArray();
}

QList<FileBeingWritten> filesBeingWritten(const QByteArray &pid, const timespec &copyStarted)
{
    QList<FileBeingWritten> files;
    const QByteArray base = QByteArrayLiteral("/proc/") + pid;
    for (const QByteArray &descriptor : entries(base + "/fd")) {
        // The standard streams are the pipes to us, or whatever the caller gave: never the copy's target.
        if (descriptor.toInt() <= 2)
            continue;
        const QByteArray link = base + "/fd/" + descriptor;
        const int flags = openFlags(base + "/fdinfo/" + descriptor);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
            continue;
        struct statx status;
        if (::statx(AT_FDCWD, link.constData(), 0, STATX_TYPE | STATX_INO | STATX_SIZE | STATX_BTIME, &status) != 0 ||
            !S_ISREG(status.stx_mode))
            continue;
        FileBeingWritten file{linkTarget(link), makedev(status.stx_dev_major, status.stx_dev_minor),
                              ino_t(status.stx_ino), qint64(status.stx_size), bornAtOrAfter(status, copyStarted)};
        // The link reads "... (deleted)" for a file that is gone, and a name may have changed since cp opened it.
        if (isSameFile(file.path, file.device, file.inode))
            files << file;
    }
    return files;
}

} // namespace

QList<pid_t> processGroupMembers(pid_t group)
{
    QList<pid_t> members;
    for (const QByteArray &entry : entries("/proc")) {
        bool isNumber = false;
        const pid_t pid = pid_t(entry.toInt(&isNumber));
        if (isNumber && readState(entry).group == group)
            members << pid;
    }
    return members;
}

bool processGroupAlive(pid_t group)
{
    // Every process of the copy runs as this user: a group this user may not signal is no longer the copy's.
    if (group <= 0 || ::kill(-group, 0) != 0)
        return false;
    // A process that has ended stays in the group until its parent, often init by then, collects it; it runs no more.
    const QList<pid_t> members = processGroupMembers(group);
    return std::any_of(members.cbegin(), members.cend(), [](pid_t member) {
        const char state = readState(QByteArray::number(member)).state;
        return state != 0 && state != 'Z' && state != 'X';
    });
}

timespec fileSystemNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

FrozenCopy freezeCopy(pid_t group, const timespec &copyStarted, const QByteArray &shellName)
{
    if (::kill(-group, SIGSTOP) != 0)
        return {};
    const QList<pid_t> members = processGroupMembers(group);
    // A stop takes effect when a process next leaves the kernel; one deep in a long copy call may take a while, and
    // its open files cannot change meanwhile, so the wait is bounded.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (std::all_of(members.cbegin(), members.cend(), isStopped))
            break;
        QThread::usleep(1000);
    }
    FrozenCopy frozen;
    for (const pid_t member : members) {
        const QByteArray pid = QByteArray::number(member);
        frozen.files << filesBeingWritten(pid, copyStarted);
        if (commandName(pid) != shellName)
            frozen.bytesWritten += bytesWritten(pid);
    }
    return frozen;
}

void endProcessGroup(pid_t group)
{
    ::kill(-group, SIGTERM);
    ::kill(-group, SIGCONT);
}

bool isSameFile(const QByteArray &path, dev_t device, ino_t inode)
{
    struct stat status;
    return ::lstat(path.constData(), &status) == 0 && status.st_dev == device && status.st_ino == inode;
}
