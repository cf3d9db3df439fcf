/*
 * Estimates how many bytes a running copy has written by reading /proc. processTree collects a
 * root process and its descendants through the parent field of every process's stat. processWrites
 * reads one process's write count and, on request, the regular files it holds open for writing.
 * bytesWritten then adds to that count the part of each file that lies past its write position.
 * CopyWatch keeps the tree and the first cp it found between calls, and searches /proc again only
 * when the root changes or that cp no longer answers to the name cp.
 */
#include "merge/logic/copy_watch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray kCopier = "cp";
// Runs cp in batches and waits for each, so its count holds theirs once they have ended.
const QByteArray kBatcher = "xargs";

// Reads up to size bytes; returns how many, 0 when the file is gone.
qsizetype readSmallFile(const char *path, char *buffer, qsizetype size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const ssize_t n = ::read(fd, buffer, size_t(size));
    ::close(fd);
    // A failed or empty read gives 0, so a process that has ended looks like an empty file to
    // every caller.
    return n > 0 ? qsizetype(n) : 0;
}

QByteArray readSmallFile(const QByteArray &path)
{
    char buffer[1024];
    // Only the first 1024 bytes are kept; anything longer is cut off.
    return QByteArray(buffer, readSmallFile(path.constData(), buffer, sizeof buffer));
}

// /proc/PID/stat: "pid (name) state ppid ...". The name may hold spaces and parentheses, so look from the last ')'.
bool readStat(qint64 pid, QByteArray *name, qint64 *parent)
{
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%lld/stat", static_cast<long long>(pid));
    char stat[512];
    // One byte is held back for the terminator written next, so the string searches below stop
    // inside the buffer.
    const qsizetype size = readSmallFile(path, stat, sizeof stat - 1);
    stat[size] = '\0';
    const char *open = std::strchr(stat, '(');
    const char *close = std::strrchr(stat, ')');
    // A stat cut off right after ')' is refused, because it has no state or parent to read.
    if (!open || !close || close < open || close[1] == '\0')
        return false;
    if (name)
        *name = QByteArray(open + 1, close - open - 1);
    // After ") ": the state, one character, then the parent.
    if (parent)
        *parent = std::strtoll(close + 4, nullptr, 10);
    return true;
}

qint64 fieldValue(const QByteArray &text, const QByteArray &key)
{
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        return -1;
    const qsizetype end = text.indexOf('\n', at);
    // Base 0 reads fdinfo's flags, which are printed with a leading 0, as octal. A missing key
    // gives -1.
    return text.mid(at + key.size(), end < 0 ? -1 : end - at - key.size()).trimmed().toLongLong(nullptr, 0);
}

} // namespace

QList<qint64> processTree(qint64 root)
{
    QByteArray name;
    if (root <= 0 || !readStat(root, &name, nullptr))
        return {};
    if (name == kCopier)
        return {root};
    std::vector<std::pair<qint64, qint64>> parents; // (parent, pid) of every process
    if (DIR *proc = ::opendir("/proc")) {
        while (const dirent *entry = ::readdir(proc)) {
            char *end = nullptr;
            const qint64 pid = std::strtoll(entry->d_name, &end, 10);
            qint64 parent = 0;
            // The check that end is at '\0' skips /proc entries that are not all digits, such as
            // "self".
            if (*end == '\0' && pid > 0 && readStat(pid, nullptr, &parent))
                parents.emplace_back(parent, pid);
        }
        ::closedir(proc);
    }
    QList<qint64> tree{root};
    // The list grows while it is walked, so each child added is searched for children of its own.
    // Each process therefore comes after its parent.
    for (qsizetype next = 0; next < tree.size(); ++next) {
        for (const auto &[parent, pid] : parents) {
            if (parent == tree.at(next))
                tree.append(pid);
        }
    }
    return tree;
}

ProcessWrites processWrites(qint64 pid, bool openFiles)
{
    const QByteArray base = "/proc/" + QByteArray::number(pid);
    ProcessWrites writes;
    writes.written = qMax<qint64>(0, fieldValue(readSmallFile(base + "/io"), "wchar:"));
    // Without openFiles, only the write count is returned.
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
        // The access mode for read-only is 0, so any descriptor that can write passes this test.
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

qint64 CopyWatch::bytesWritten(qint64 root)
{
    QByteArray name;
    // The cached tree is reused only while the root is unchanged and the cp found earlier still
    // exists under that name.
    if (root != m_root || m_copier <= 0 || !readStat(m_copier, &name, nullptr) || name != kCopier) {
        m_root = root;
        m_tree = processTree(root);
        m_copier = 0;
    }
    qint64 total = 0;
    for (const qint64 pid : std::as_const(m_tree)) {
        // The shell's own writes are the names it hands to xargs, not the copy.
        if (!readStat(pid, &name, nullptr) || (name != kCopier && name != kBatcher))
            continue;
        if (name == kCopier && m_copier <= 0)
            m_copier = pid;
        // Only cp's open files are read. The count of xargs already includes the cp runs it has
        // waited for.
        total += ::bytesWritten(processWrites(pid, name == kCopier));
    }
    return total;
}
