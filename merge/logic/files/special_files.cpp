#include "merge/logic/files/special_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder that holds path, opened one name at a time from the destination; -1 with error set when a name on the
// way is no folder or cannot be opened.
int openParent(int destination, const QByteArray &path, int &error)
{
    int folder = ::fcntl(destination, F_DUPFD_CLOEXEC, 0);
    error = errno;
    const QList<QByteArray> names = path.split('/');
    for (qsizetype index = 0; folder >= 0 && index + 1 < names.size(); ++index) {
        const int next = ::openat(folder, names.at(index).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        error = errno;
        ::close(folder);
        folder = next;
    }
    return folder;
}

// A name that is gone, or that leads through something other than a folder, has nothing there for cp to open.
bool isNotThere(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ELOOP;
}

// Whether a special file still stands at name in folder once the scan's own has been removed.
bool staysInTheWay(int folder, const QByteArray &name, const SpecialFile &file)
{
    struct stat now;
    if (::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return !isNotThere(errno);
    if (!isSpecialFile(now.st_mode))
        return false;
    const bool same = (now.st_mode & S_IFMT) == file.type && now.st_dev == file.device && now.st_ino == file.inode &&
                      now.st_ctim.tv_sec == file.changed.tv_sec && now.st_ctim.tv_nsec == file.changed.tv_nsec;
    return !same || ::unlinkat(folder, name.constData(), 0) != 0;
}

} // namespace

bool isSpecialFile(mode_t mode)
{
    return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISCHR(mode) || S_ISBLK(mode);
}

QList<QByteArray> removeSpecialFiles(const QByteArray &destination, const QList<SpecialFile> &files)
{
    QList<QByteArray> left;
    if (files.isEmpty())
        return left;
    // The destination itself may be a link to a folder, as it may be for the scan.
    const int top = ::open(destination.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int topError = errno;
    for (const SpecialFile &file : files) {
        int error = topError;
        const int folder = top < 0 ? -1 : openParent(top, file.path, error);
        if (folder < 0) {
            if (!isNotThere(error))
                left << file.path;
            continue;
        }
        const qsizetype slash = file.path.lastIndexOf('/');
        if (staysInTheWay(folder, file.path.mid(slash + 1), file))
            left << file.path;
        ::close(folder);
    }
    if (top >= 0)
        ::close(top);
    return left;
}
