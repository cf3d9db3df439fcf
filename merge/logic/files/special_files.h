#pragma once

#include <QByteArray>
#include <QList>

#include <ctime>
#include <sys/types.h>

// A pipe, socket or device file in the destination where a source file lands. GNU cp 9.1 opens what is there for
// writing rather than replace it: it waits on a pipe for a reader that never comes, fails on a socket ("No such device
// or address") and writes into a device. With --backup=numbered it renames the entry aside like any other, and with
// -n, or -u while the entry is newer, it leaves it alone. A source folder on such an entry is refused like a folder on
// a file, and a source entry other than a regular file replaces it.
struct SpecialFile
{
    QByteArray path; // relative to the destination
    dev_t device = 0;
    ino_t inode = 0;
    mode_t type = 0; // the S_IFMT bits
    // Its status change time: a file made anew under a freed inode number has a later one.
    timespec changed{};
};

bool isSpecialFile(mode_t mode);

// Removes each entry, given relative to the destination, that is still the very special file the scan saw: walked to
// folder by folder without following a link, checked by type and identity, unlinked relative to its folder. Returns the
// paths where a special file is still in the way, whether it could not be removed or is another since the scan: cp
// must not start on them.
QList<QByteArray> removeSpecialFiles(const QByteArray &destination, const QList<SpecialFile> &files);
