#include "merge/logic/copy_watch.h"

#include <QHash>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kCopier = "cp";

QByteArray readSmallFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return n > 0 ? QByteArray(buffer, n) : QByteArray();
}

// /proc/PID/stat: "pid (name) state ppid ...". The name may hold spaces and parentheses, so look from the last ')'.
bool readStat(qint64 pid, QByteArray *name, qint64 *parent)
{
    const QByteArray stat = readSmallFile("/proc/" + QByteArray::number(pid) + "/stat");
    const qsizetype open = stat.indexOf('(');
    const qsizetype close = stat.lastIndexOf(')');
    if (open < 0 || close < open)
        return false;
    if (name)
        *name = stat.mid(open + 1, close - open - 1);
    if (parent) {
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        *parent = fields.size() > 1 ? fields.at(1).toLongLong() : 0;
    }
    return true;
}

qint64 fieldValue(const QByteArray &text, const QByteArray &key)
{
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        return -1;
    const qsizetype end = text.indexOf('\n', at);
    return text.mid(at + key.size(), end < 0 ? -1 : end - at - key.size()).trimmed().toLongLong(nullptr, 0);
}

bool isCopier(qint64 pid)
{
    QByteArray name;
    return readStat(pid, &name, nullptr) && name == kCopier;
}

} // namespace

QList<qint64> processTree(qint64 root)
{
    QByteArray name;
    if (root <= 0 || !readStat(root, &name, nullptr))
        return {};
    if (name == kCopier)
        return {root};
    QMultiHash<qint64, qint64> children;
    if (DIR *proc = ::opendir("/proc")) {
        while (const dirent *entry = ::readdir(proc)) {
            bool number = false;
            const qint64 pid = QByteArray(entry->d_name).toLongLong(&number);
            qint64 parent = 0;
            if (number && readStat(pid, nullptr, &parent))
                children.insert(parent, pid);
        }
        ::closedir(proc);
    }
    QList<qint64> tree{root};
    for (qsizetype next = 0; next < tree.size(); ++next)
        tree += children.values(tree.at(next));
    return tree;
}

ProcessWrites processWrites(qint64 pid, bool openFiles)
{
    const QByteArray base = "/proc/" + QByteArray::number(pid);
    ProcessWrites writes;
    writes.written = qMax<qint64>(0, fieldValue(readSmallFile(base + "/io"), "wchar:"));
    DIR *fds = openFiles ? ::opendir((base + "/fd").constData()) : nullptr;
    if (!fds)
        return writes;
    while (const dirent *entry = ::readdir(fds)) {
        if (entry->d_name[0] == '.')
            continue;
        struct stat status;
        if (::fstatat(::dirfd(fds), entry->d_name, &status, 0) != 0 || !S_ISREG(status.st_mode))
            continue;
        const QByteArray info = readSmallFile(base + "/fdinfo/" + entry->d_name);
        const qint64 flags = fieldValue(info, "flags:");
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
            continue;
        writes.files.append({qint64(status.st_size), qMax<qint64>(0, fieldValue(info, "pos:"))});
    }
    ::closedir(fds);
    return writes;
}

qint64 bytesWritten(const ProcessWrites &writes)
{
    qint64 total = writes.written;
    for (const OpenWrite &file : writes.files)
        total += qMax<qint64>(0, file.size - file.position);
    return total;
}

qint64 treeBytesWritten(qint64 root)
{
    qint64 total = 0;
    const QList<qint64> tree = processTree(root);
    for (const qint64 pid : tree)
        total += bytesWritten(processWrites(pid, isCopier(pid)));
    return total;
}
