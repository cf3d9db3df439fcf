#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// File fixtures by raw path bytes, so tests can use names that are not valid UTF-8.
inline bool makeFolder(const QByteArray &path)
{
    return ::mkdir(path.constData(), 0755) == 0;
}

// The path of a folder made under root; a folder already there is kept.
inline QByteArray folderIn(const QTemporaryDir &root, const char *name)
{
    const QByteArray path = QFile::encodeName(root.filePath(QLatin1String(name)));
    makeFolder(path);
    return path;
}

inline bool writeFile(const QByteArray &path, const QByteArray &content)
{
    std::FILE *file = std::fopen(path.constData(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(content.constData(), 1, content.size(), file) == size_t(content.size());
    return std::fclose(file) == 0 && written;
}

inline QByteArray readFile(const QByteArray &path)
{
    std::FILE *file = std::fopen(path.constData(), "rb");
    if (!file)
        return "<missing>";
    QByteArray content;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        content.append(buffer, qsizetype(n));
    std::fclose(file);
    return content;
}

inline bool pathExists(const QByteArray &path)
{
    struct stat status;
    return ::lstat(path.constData(), &status) == 0;
}

inline int entryCount(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent *entry = ::readdir(dir))
        count += qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0;
    ::closedir(dir);
    return count;
}

// QTemporaryDir cannot remove names that are not UTF-8; this can.
inline void removeTree(const QByteArray &path)
{
    ::nftw(
        path.constData(), [](const char *entry, const struct stat *, int, FTW *) { return std::remove(entry); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// Sets or clears the immutable flag, which even root cannot remove a file past; false where the file system or the
// user's rights do not allow it.
inline bool setImmutable(const QByteArray &path, bool on)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}
