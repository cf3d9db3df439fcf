#pragma once

#include <QByteArray>

// An advisory lock on a folder (flock), held while a merge writes into it, so that a second merge into the same
// folder, from this program or another copy of it, is refused rather than run unseen beside the first.
class FolderLock
{
public:
    FolderLock() = default;
    ~FolderLock() { unlock(); }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // False only when another holder has the folder locked; a folder that cannot be opened is left to the copy.
    bool lock(const QByteArray &folder);
    void unlock();

private:
    int m_fd = -1;
};
