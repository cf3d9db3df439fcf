/*
 * Holds one open descriptor on the folder with a non-blocking exclusive flock; lock() first drops
 * any lock held before, and closing the descriptor releases it.
 */
#include "merge/logic/copy/folder_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

bool FolderLock::lock(const QByteArray &folder)
{
    unlock();
    m_fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        return true;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    // Any flock failure other than EWOULDBLOCK lets the merge go on unlocked.
    const bool held = errno == EWOULDBLOCK;
    unlock();
    return !held;
}

void FolderLock::unlock()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
}
