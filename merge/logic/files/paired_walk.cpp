#include "merge/logic/files/paired_walk.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kOpenLevels = 64;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int kRootFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC; // the chosen folders may be links to folders

FolderInode identity(int folder)
{
    struct stat status;
    if (folder < 0 || ::fstat(folder, &status) != 0)
        return {};
    return {status.st_dev, status.st_ino};
}

bool isSame(int folder, const FolderInode &known)
{
    const FolderInode found = identity(folder);
    return found.inode != 0 && found.device == known.device && found.inode == known.inode;
}

void closeIfOpen(int folder)
{
    if (folder >= 0)
        ::close(folder);
}

} // namespace

PairedWalk::PairedWalk(const QByteArray &source, const QByteArray &destination, std::size_t pathLength)
    : m_source(source), m_destination(destination)
{
    const int destinationRoot = ::open(destination.constData(), kRootFlags);
    m_started = push(::open(source.constData(), kRootFlags), destinationRoot, destinationRoot >= 0, "", pathLength);
}

PairedWalk::~PairedWalk()
{
    for (Level &level : m_levels)
        close(level);
}

const char *PairedWalk::next()
{
    Level &level = m_levels.back();
    if (!level.dir && !reopenByName(m_levels.size() - 1)) {
        ++m_lost;
        m_levels.pop_back();
        return nullptr;
    }
    const dirent *entry = ::readdir(level.dir);
    if (!entry) {
        leave();
        return nullptr;
    }
    return entry->d_name;
}

// The walk is below PATH_MAX here, so this is short.
QByteArray PairedWalk::relativePath(const char *name) const
{
    QByteArray path;
    for (std::size_t i = 1; i < m_levels.size(); ++i)
        path += m_levels[i].name + '/';
    return path + name;
}

bool PairedWalk::descend(const char *name, bool exists, std::size_t pathLength)
{
    const int folder = openFolder(sourceFolder(), name);
    if (folder < 0)
        return false;
    const int destination = exists ? openFolder(m_levels.back().destination, name) : -1;
    return push(folder, destination, exists, name, pathLength);
}

// Takes the descriptors over, whatever comes of it.
bool PairedWalk::push(int folder, int destination, bool inDestination, const char *name, std::size_t pathLength)
{
    DIR *dir = folder >= 0 ? ::fdopendir(folder) : nullptr;
    if (!dir) {
        closeIfOpen(folder);
        closeIfOpen(destination);
        return false;
    }
    if (m_open >= kOpenLevels)
        closeOldest();
    m_levels.push_back(
        {dir, destination, inDestination, QByteArray(name), -1, pathLength, identity(folder), identity(destination)});
    ++m_open;
    return true;
}

// The deepest level is done. A closed parent is opened again through its "..", while it is still open.
void PairedWalk::leave()
{
    Level done = std::move(m_levels.back());
    m_levels.pop_back();
    if (!m_levels.empty() && !m_levels.back().dir) {
        Level &parent = m_levels.back();
        const int destination =
            parent.destinationFolder.inode != 0 && done.destination >= 0 ? openFolder(done.destination, "..") : -1;
        reopen(parent, openFolder(::dirfd(done.dir), ".."), destination);
    }
    close(done);
}

// Takes the descriptors over; they must lead to the very folders the level had, or it stays closed.
bool PairedWalk::reopen(Level &level, int folder, int destination)
{
    const bool found = isSame(folder, level.source) &&
                       (level.destinationFolder.inode == 0 || isSame(destination, level.destinationFolder));
    DIR *dir = found ? ::fdopendir(folder) : nullptr;
    if (!dir) {
        closeIfOpen(folder);
        closeIfOpen(destination);
        return false;
    }
    ::seekdir(dir, level.position);
    level.dir = dir;
    level.destination = destination;
    ++m_open;
    return true;
}

// Where ".." led elsewhere, a folder above was moved while counting: the names lead down from the nearest level that
// is still open, or from the roots.
bool PairedWalk::reopenByName(std::size_t index)
{
    std::size_t from = index;
    while (from > 0 && !m_levels[from - 1].dir)
        --from;
    int folder = -1;
    int destination = -1;
    if (from > 0) {
        const Level &above = m_levels[from - 1];
        folder = ::dup(::dirfd(above.dir));
        destination = above.destination >= 0 ? ::dup(above.destination) : -1;
    } else {
        folder = ::open(m_source.constData(), kRootFlags);
        destination = m_levels[0].inDestination ? ::open(m_destination.constData(), kRootFlags) : -1;
    }
    for (std::size_t step = qMax<std::size_t>(from, 1); step <= index; ++step) {
        const Level &level = m_levels[step];
        const int next = folder >= 0 ? openFolder(folder, level.name.constData()) : -1;
        const int nextDestination =
            destination >= 0 && level.inDestination ? openFolder(destination, level.name.constData()) : -1;
        closeIfOpen(folder);
        closeIfOpen(destination);
        folder = next;
        destination = nextDestination;
    }
    return reopen(m_levels[index], folder, destination);
}

// The rest of the program holds descriptors too: when they run out, one of the scan's own is given back first.
int PairedWalk::openFolder(int at, const char *name)
{
    int folder = ::openat(at, name, kFolderFlags);
    while (folder < 0 && (errno == EMFILE || errno == ENFILE) && closeOldest())
        folder = ::openat(at, name, kFolderFlags);
    return folder;
}

// Closes the shallowest open level. Spared are the deepest, which is being read, and the last level with a destination
// folder below which there is none: ".." could not lead back to that folder.
bool PairedWalk::closeOldest()
{
    for (std::size_t i = 0; i + 1 < m_levels.size(); ++i) {
        Level &level = m_levels[i];
        if (level.dir && !(level.destination >= 0 && m_levels[i + 1].destination < 0)) {
            level.position = ::telldir(level.dir);
            close(level);
            return true;
        }
    }
    return false;
}

void PairedWalk::close(Level &level)
{
    if (level.dir) {
        ::closedir(level.dir);
        --m_open;
    }
    closeIfOpen(level.destination);
    level.dir = nullptr;
    level.destination = -1;
}
