#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>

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
