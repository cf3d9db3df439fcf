#include "merge/logic/merge_scan.h"

#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

// Each open level holds two descriptors; deeper trees close their oldest levels and reopen them on the way back.
constexpr std::size_t kOpenLevels = 64;
constexpr int kPartialEvery = 1024;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool isNewer(const struct stat &a, const struct stat &b)
{
    if (a.st_mtim.tv_sec != b.st_mtim.tv_sec)
        return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
    return a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

// cp reads a file with fewer blocks than its size needs for its data alone and keeps the holes as holes; it tells
// such files apart by the same test.
qint64 dataSize(const struct stat &file)
{
    const qint64 allocated = qint64(file.st_blocks) * 512;
    return file.st_blocks < file.st_size / 512 ? allocated : qint64(file.st_size);
}

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The copy gives cp the source's entries as "$src"/name, the source made absolute first.
std::size_t pathLength(const QByteArray &source)
{
    if (source.startsWith('/'))
        return std::size_t(source.size());
    char here[PATH_MAX];
    return (::getcwd(here, sizeof here) ? std::strlen(here) + 1 : 0) + std::size_t(source.size());
}

struct Level
{
    DIR *dir = nullptr; // null while closed
    int destination = -1;
    bool inDestination = false; // the folder exists in the destination too
    QByteArray name;
    long position = -1;         // where to go on once reopened, or -1 for the start
    std::size_t pathLength = 0; // of the folder's path as cp gets it
};

class Walk
{
public:
    Walk(ExistingFiles rule, const std::atomic_bool &stop, const std::function<void(const MergeScan &)> &partial)
        : m_rule(rule), m_stop(stop), m_partial(partial)
    {}
    ~Walk();
    Walk(const Walk &) = delete;
    Walk &operator=(const Walk &) = delete;

    MergeScan run(const QByteArray &source, const QByteArray &destination);

private:
    void count(const char *name);
    void countFolder(const char *name, bool exists, const struct stat &there, std::size_t pathLength);
    void countFile(const char *name, const struct stat &here, bool exists, const struct stat &there);
    bool mayReplace(const struct stat &here, const struct stat &there);
    void countReplaced(const struct stat &here, const struct stat &there);
    bool isReadable(const char *name, int mode) const;
    bool descend(const char *name, bool exists, std::size_t pathLength);
    bool reopen(Level &level, std::size_t depth);
    void closeOldest();
    void close(Level &level);
    qint64 blocks(qint64 size) const { return (size + m_block - 1) / m_block * m_block; }

    ExistingFiles m_rule;
    const std::atomic_bool &m_stop;
    const std::function<void(const MergeScan &)> &m_partial;
    MergeScan m_scan;
    std::vector<Level> m_levels;
    int m_sourceRoot = -1;
    int m_destinationRoot = -1;
    std::size_t m_open = 0;
    qint64 m_block = 4096;
};

Walk::~Walk()
{
    for (Level &level : m_levels)
        close(level);
    if (m_sourceRoot >= 0)
        ::close(m_sourceRoot);
    if (m_destinationRoot >= 0)
        ::close(m_destinationRoot);
}

MergeScan Walk::run(const QByteArray &source, const QByteArray &destination)
{
    struct statvfs space;
    if (::statvfs(destination.constData(), &space) == 0) {
        m_scan.spaceFree = qint64(space.f_bavail) * qint64(space.f_frsize);
        m_block = space.f_frsize > 0 ? qint64(space.f_frsize) : m_block;
    }
    m_sourceRoot = ::open(source.constData(), kFolderFlags & ~O_NOFOLLOW);
    m_destinationRoot = ::open(destination.constData(), kFolderFlags & ~O_NOFOLLOW);
    if (m_sourceRoot < 0) {
        m_scan.unreadableFolders = 1;
        m_scan.complete = !m_stop;
        return m_scan;
    }
    m_levels.push_back({nullptr, -1, m_destinationRoot >= 0, {}, -1, pathLength(source)});
    if (!reopen(m_levels.back(), 0)) {
        m_scan.unreadableFolders = 1;
        m_levels.clear();
    }
    int sincePartial = 0;
    while (!m_levels.empty() && !m_stop.load(std::memory_order_relaxed)) {
        Level &level = m_levels.back();
        if (!level.dir && !reopen(level, m_levels.size() - 1)) {
            ++m_scan.unreadableFolders;
            m_levels.pop_back();
            continue;
        }
        const dirent *entry = ::readdir(level.dir);
        if (!entry) {
            close(level);
            m_levels.pop_back();
            continue;
        }
        count(entry->d_name);
        if (m_partial && ++sincePartial == kPartialEvery) {
            sincePartial = 0;
            m_partial(m_scan);
        }
    }
    m_scan.complete = !m_stop.load();
    m_scan.spaceNeeded = qMax<qint64>(0, m_scan.spaceNeeded);
    return m_scan;
}

void Walk::count(const char *name)
{
    // The shell's "*" leaves out the top level's dot entries; cp -R copies those further down.
    if (isDotOrDotDot(name) || (m_levels.size() == 1 && name[0] == '.'))
        return;
    const Level &level = m_levels.back();
    struct stat here;
    if (::fstatat(::dirfd(level.dir), name, &here, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    // cp names each source entry by its whole path, and the system takes none longer than PATH_MAX with its NUL. Its
    // destination is named relative to the destination folder, so that path is always the shorter one.
    const std::size_t length = level.pathLength + 1 + std::strlen(name);
    if (length >= PATH_MAX) {
        ++m_scan.tooDeep;
        if (S_ISDIR(here.st_mode))
            descend(name, false, length);
        return;
    }
    struct stat there;
    const bool exists = level.destination >= 0 && ::fstatat(level.destination, name, &there, AT_SYMLINK_NOFOLLOW) == 0;
    if (S_ISDIR(here.st_mode))
        countFolder(name, exists, there, length);
    else
        countFile(name, here, exists, there);
}

void Walk::countFolder(const char *name, bool exists, const struct stat &there, std::size_t pathLength)
{
    // cp looks at the destination without following links: a link to a folder is a clash as well.
    if (exists && !S_ISDIR(there.st_mode)) {
        ++m_scan.clashes;
        return;
    }
    if (!exists) {
        ++m_scan.folders;
        m_scan.spaceNeeded += m_block;
    }
    // A folder that can be listed but not entered shows cp its names, yet nothing behind them.
    if (!isReadable(name, R_OK | X_OK) || !descend(name, exists, pathLength))
        ++m_scan.unreadableFolders;
}

void Walk::countFile(const char *name, const struct stat &here, bool exists, const struct stat &there)
{
    if (exists && !mayReplace(here, there))
        return;
    // Special files and links cp makes without reading. It removes what the destination has before it opens the
    // source, so an unreadable file costs the destination its own.
    if (S_ISREG(here.st_mode) && !isReadable(name, R_OK)) {
        ++m_scan.unreadableFiles;
        m_scan.removedNotReplaced += exists;
        return;
    }
    if (exists)
        countReplaced(here, there);
    if (S_ISLNK(here.st_mode)) {
        ++m_scan.links;
        return;
    }
    ++m_scan.files;
    if (S_ISREG(here.st_mode)) {
        const qint64 data = dataSize(here);
        m_scan.bytes += data;
        m_scan.apparentBytes += here.st_size;
        m_scan.spaceNeeded += blocks(data);
    }
}

// cp asks the rule first: what it would not replace anyway, it leaves alone without complaint.
bool Walk::mayReplace(const struct stat &here, const struct stat &there)
{
    if (m_rule == ExistingFiles::Keep || (m_rule == ExistingFiles::ReplaceOlder && !isNewer(here, there))) {
        ++m_scan.kept;
        return false;
    }
    if (S_ISDIR(there.st_mode)) {
        ++m_scan.clashes;
        return false;
    }
    return true;
}

// cp removes the destination's entry first, so a link goes and is never written through, and blocks come free only
// where no other hard link keeps them.
void Walk::countReplaced(const struct stat &here, const struct stat &there)
{
    if (S_ISLNK(there.st_mode))
        ++m_scan.linksReplaced;
    else
        ++m_scan.replaced;
    m_scan.newerInDestination += isNewer(there, here);
    if (there.st_nlink == 1)
        m_scan.spaceNeeded -= qint64(there.st_blocks) * 512;
}

// Asks with the effective user's rights, as cp's own opens will: root reads a file of mode 000, others do not.
bool Walk::isReadable(const char *name, int mode) const
{
    return ::faccessat(::dirfd(m_levels.back().dir), name, mode, AT_EACCESS) == 0;
}

bool Walk::descend(const char *name, bool exists, std::size_t pathLength)
{
    Level &parent = m_levels.back();
    const int folder = ::openat(::dirfd(parent.dir), name, kFolderFlags);
    DIR *dir = folder >= 0 ? ::fdopendir(folder) : nullptr;
    if (!dir) {
        if (folder >= 0)
            ::close(folder);
        return false;
    }
    const int destination = exists ? ::openat(parent.destination, name, kFolderFlags) : -1;
    if (m_open >= kOpenLevels)
        closeOldest();
    m_levels.push_back({dir, destination, exists, QByteArray(name), -1, pathLength});
    ++m_open;
    return true;
}

// Walks down from the roots by name, since every level above may be closed as well.
bool Walk::reopen(Level &level, std::size_t depth)
{
    int folder = ::dup(m_sourceRoot);
    int destination = level.inDestination ? ::dup(m_destinationRoot) : -1;
    for (std::size_t step = 1; step <= depth && folder >= 0; ++step) {
        const QByteArray &name = m_levels[step].name;
        const int next = ::openat(folder, name.constData(), kFolderFlags);
        ::close(folder);
        folder = next;
        if (destination >= 0) {
            const int nextDestination =
                m_levels[step].inDestination ? ::openat(destination, name.constData(), kFolderFlags) : -1;
            ::close(destination);
            destination = nextDestination;
        }
    }
    level.dir = folder >= 0 ? ::fdopendir(folder) : nullptr;
    if (!level.dir) {
        if (folder >= 0)
            ::close(folder);
        if (destination >= 0)
            ::close(destination);
        return false;
    }
    if (level.position >= 0)
        ::seekdir(level.dir, level.position);
    level.destination = destination;
    ++m_open;
    return true;
}

void Walk::closeOldest()
{
    for (Level &level : m_levels) {
        if (level.dir) {
            level.position = ::telldir(level.dir);
            close(level);
            return;
        }
    }
}

void Walk::close(Level &level)
{
    if (level.dir) {
        ::closedir(level.dir);
        --m_open;
    }
    if (level.destination >= 0)
        ::close(level.destination);
    level.dir = nullptr;
    level.destination = -1;
}

} // namespace

MergeScan scanMerge(const QByteArray &source, const QByteArray &destination, ExistingFiles rule,
                    const std::atomic_bool &stop, const std::function<void(const MergeScan &)> &partial)
{
    Walk walk(rule, stop, partial);
    return walk.run(source, destination);
}
