#pragma once

#include <QByteArray>
#include <QFile>
#include <QMap>

#include <fcntl.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

// Every entry under a folder, the folder itself too (""), by its path below it: its type, mode, modification time to
// the nanosecond, and a file's content or a link's target. Two snapshots are equal when nothing in the tree differs
// that a person would see.
inline void addToSnapshot(QMap<QByteArray, QByteArray> &entries, const QByteArray &root, const QByteArray &relative)
{
    const QByteArray path = relative.isEmpty() ? root : root + '/' + relative;
    struct stat entry;
    if (::lstat(path.constData(), &entry) != 0)
        return;
    QByteArray description = QByteArray::number(entry.st_mode, 8) + ' ' +
                             QByteArray::number(qint64(entry.st_mtim.tv_sec)) + '.' +
                             QByteArray::number(qint64(entry.st_mtim.tv_nsec)) + ' ';
    if (S_ISREG(entry.st_mode)) {
        QFile file(QFile::decodeName(path));
        description += file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    } else if (S_ISLNK(entry.st_mode)) {
        char target[4096];
        const ssize_t length = ::readlink(path.constData(), target, sizeof target);
        description += QByteArray(target, int(qMax<ssize_t>(0, length)));
    }
    entries.insert(relative, description);
    if (!S_ISDIR(entry.st_mode))
        return;
    DIR *folder = ::opendir(path.constData());
    if (!folder)
        return;
    while (const dirent *child = ::readdir(folder)) {
        const QByteArray name(child->d_name);
        if (name != "." && name != "..")
            addToSnapshot(entries, root, relative.isEmpty() ? name : relative + '/' + name);
    }
    ::closedir(folder);
}

inline QMap<QByteArray, QByteArray> treeSnapshot(const QByteArray &root)
{
    QMap<QByteArray, QByteArray> entries;
    addToSnapshot(entries, root, QByteArray());
    return entries;
}

// Sets the modification and access times of every entry under root, root too, links themselves, to one moment long
// ago, so that any change a merge makes to a time shows.
inline void ageTree(const QByteArray &root)
{
    const QMap<QByteArray, QByteArray> entries = treeSnapshot(root);
    const timespec longAgo[2] = {{1000000000, 123456789}, {1000000000, 123456789}};
    for (auto entry = entries.keyBegin(); entry != entries.keyEnd(); ++entry) {
        const QByteArray path = entry->isEmpty() ? root : root + '/' + *entry;
        ::utimensat(AT_FDCWD, path.constData(), longAgo, AT_SYMLINK_NOFOLLOW);
    }
}
