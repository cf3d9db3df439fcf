#include "merge/logic/copy/copy_processes.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs cp in batches and waits for each, so its count holds theirs once they have ended.
const QByteArray kCopier = "cp";
const QByteArray kBatcher = "xargs";

// Reads up to size bytes; returns how many, 0 when the file is gone. /proc files are read whole in one call.
qsizetype readSmallFile(const char *path, char *buffer, qsizetype size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const ssize_t n = ::read(fd, buffer, size_t(size));
    ::close(fd);
    return n > 0 ? qsizetype(n) : 0;
}

QByteArray readSmallFile(const QByteArray &path)
{
    char buffer[1024];
    return QByteArray(buffer, readSmallFile(path.constData(), buffer, sizeof buffer));
}

QByteArray procPath(pid_t pid, const char *entry)
{
    return "/proc/" + QByteArray::number(pid) + '/' + entry;
}

struct ProcessStatus
{
    QByteArray name;
    char state = 0; // 0 when the process is gone
    pid_t group = 0;
    pid_t parent = 0;
};

// /proc/PID/stat: "pid (name) state ppid pgrp ...". The name may hold spaces and parentheses: look from the last ')'.
ProcessStatus processStatus(pid_t pid)
{
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    char stat[512];
    const qsizetype size = readSmallFile(path, stat, sizeof stat - 1);
    stat[size] = '\0';
    const char *open = std::strchr(stat, '(');
    const char *close = std::strrchr(stat, ')');
    if (!open || !close || close < open || std::strlen(close) < 4)
        return {};
    char *field = nullptr;
    const auto parent = pid_t(std::strtol(close + 4, &field, 10));
    return {QByteArray(open + 1, close - open - 1), close[2], pid_t(std::strtol(field, nullptr, 10)), parent};
}

bool runs(pid_t pid)
{
    const char state = processStatus(pid).state;
    return state != 0 && state != 'Z' && state != 'X';
}

bool hasStopped(pid_t pid)
{
    // Gone or a zombie counts as stopped: neither can open another file.
    const char state = processStatus(pid).state;
    return state == 0 || state == 'T' || state == 't' || state == 'Z' || state == 'X';
}

qint64 fieldValue(const QByteArray &text, const char *key)
{
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        return -1;
    const qsizetype from = at + qsizetype(std::strlen(key));
    const qsizetype end = text.indexOf('\n', from);
    return text.mid(from, end < 0 ? -1 : end - from).trimmed().toLongLong(nullptr, 0);
}

QByteArray linkTarget(const QByteArray &link)
{
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(link.constData(), target.data(), size_t(target.size()));
    return length > 0 ? target.left(length) : QByteArray();
}

// Regular files the process has open for writing; with growth, only their sizes past the descriptor's position.
template <typename Take> void forEachFileWritten(pid_t pid, Take take)
{
    const QByteArray fdFolder = procPath(pid, "fd");
    DIR *fds = ::opendir(fdFolder.constData());
    if (!fds)
        return;
    while (const dirent *entry = ::readdir(fds)) {
        // The standard streams are the pipes to us: never the copy's target.
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) <= 2)
            continue;
        struct stat status;
        if (::fstatat(::dirfd(fds), entry->d_name, &status, 0) != 0 || !S_ISREG(status.st_mode))
            continue;
        const QByteArray info = readSmallFile(procPath(pid, "fdinfo/") + entry->d_name);
        const qint64 flags = fieldValue(info, "flags:");
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
            continue;
        take(fdFolder + '/' + entry->d_name, status, qMax<qint64>(0, fieldValue(info, "pos:")));
    }
    ::closedir(fds);
}

qint64 ownWrites(pid_t pid)
{
    return qMax<qint64>(0, fieldValue(readSmallFile(procPath(pid, "io")), "wchar:"));
}

bool isCopying(const QByteArray &name)
{
    // The shell's own writes are the names it hands to xargs, not the copy.
    return name == kCopier || name == kBatcher;
}

} // namespace

const QList<pid_t> &CopyProcesses::members(bool fresh)
{
    if (!fresh && !m_members.isEmpty())
        return m_members;
    m_members.clear();
    if (m_group <= 0)
        return m_members;
    if (DIR *proc = ::opendir("/proc")) {
        while (const dirent *entry = ::readdir(proc)) {
            char *end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (*end == '\0' && pid > 0 && processStatus(pid_t(pid)).group == m_group)
                m_members << pid_t(pid);
        }
        ::closedir(proc);
    }
    return m_members;
}

qint64 CopyProcesses::bytesWritten()
{
    // What a process wrote stays counted once it has gone, unless a copying parent took it over by collecting it:
    // xargs holds the counts of its cp runs, but a shell's are not counted, nor are ours.
    bool copierEnded = m_members.isEmpty();
    for (auto seen = m_seen.begin(); seen != m_seen.end();) {
        if (runs(seen.key())) {
            ++seen;
            continue;
        }
        copierEnded = copierEnded || seen->copier;
        const auto parent = m_seen.constFind(seen->parent);
        if (parent == m_seen.cend() || !runs(parent.key()))
            m_gone += seen->written;
        seen = m_seen.erase(seen);
    }
    // A cp that has ended, or none found yet: xargs may have started the next batch, or another shell its cp.
    copierEnded =
        copierEnded || std::none_of(m_seen.cbegin(), m_seen.cend(), [](const Seen &seen) { return seen.copier; });
    qint64 total = m_gone;
    for (const pid_t pid : members(copierEnded)) {
        const ProcessStatus status = processStatus(pid);
        if (!isCopying(status.name) || status.state == 'Z' || status.state == 0)
            continue;
        const qint64 written = ownWrites(pid);
        m_seen.insert(pid, {written, status.parent, status.name == kCopier});
        total += written;
        if (status.name == kCopier) {
            forEachFileWritten(pid, [&total](const QByteArray &, const struct stat &file, qint64 position) {
                total += qMax<qint64>(0, qint64(file.st_size) - position);
            });
        }
    }
    return total;
}

bool CopyProcesses::alive()
{
    // Every process of the copy runs as this user: a group this user may not signal is no longer the copy's.
    if (m_group <= 0 || ::kill(-m_group, 0) != 0)
        return false;
    if (std::any_of(m_members.cbegin(), m_members.cend(), runs))
        return true;
    // The known ones have ended: only a search tells whether others have joined.
    const QList<pid_t> &all = members(true);
    return std::any_of(all.cbegin(), all.cend(), runs);
}

bool CopyProcesses::freeze() const
{
    return m_group > 0 && ::kill(-m_group, SIGSTOP) == 0;
}

bool CopyProcesses::resume() const
{
    return m_group > 0 && ::kill(-m_group, SIGCONT) == 0;
}

bool CopyProcesses::isFrozen()
{
    const QList<pid_t> &all = members(m_members.isEmpty());
    return std::all_of(all.cbegin(), all.cend(), hasStopped);
}

FrozenCopy CopyProcesses::takeStock()
{
    FrozenCopy frozen;
    for (const pid_t pid : members(true)) {
        if (!isCopying(processStatus(pid).name))
            continue;
        forEachFileWritten(pid, [&frozen](const QByteArray &link, const struct stat &status, qint64) {
            FileBeingWritten file{linkTarget(link), status.st_dev, status.st_ino, qint64(status.st_size)};
            // The link reads "... (deleted)" for a file that is gone, and a name may have changed since cp opened it.
            if (isSameFile(file.path, file.device, file.inode))
                frozen.files << file;
        });
        // After the files: a process deep in a copy call may not have stopped yet, and its count then holds at
        // least the size its file had.
        frozen.bytesWritten += ownWrites(pid);
    }
    return frozen;
}

void CopyProcesses::end() const
{
    if (m_group <= 0)
        return;
    ::kill(-m_group, SIGTERM);
    ::kill(-m_group, SIGCONT);
}

FrozenCopy stopCopy(pid_t group)
{
    using namespace std::chrono_literals;
    CopyProcesses copy(group);
    FrozenCopy frozen;
    if (copy.freeze()) {
        // Bounded: a process deep in a long copy call stops late, and its open files cannot change meanwhile.
        for (int attempt = 0; attempt < 100 && !copy.isFrozen(); ++attempt)
            std::this_thread::sleep_for(1ms);
        frozen = copy.takeStock();
    }
    copy.end();
    awaitCopyEnd(group);
    return frozen;
}

void awaitCopyEnd(pid_t group)
{
    using namespace std::chrono_literals;
    CopyProcesses copy(group);
    while (copy.alive())
        std::this_thread::sleep_for(10ms);
}

bool isSameFile(const QByteArray &path, dev_t device, ino_t inode)
{
    struct stat status;
    return ::lstat(path.constData(), &status) == 0 && status.st_dev == device && status.st_ino == inode;
}
