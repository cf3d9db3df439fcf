#include "merge/logic/merge_scan.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

// Each open level holds up to two descriptors. Deeper trees close their shallowest levels and, coming back up, open
// each again through ".." of the level below: a few opens per folder however deep the tree, and few descriptors taken
// from a program that has other uses for them.
constexpr std::size_t kOpenLevels = 64;
constexpr int kPartialEvery = 1024;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int kRootFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC; // the chosen folders may be links to folders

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

// A folder as the system knows it, to recognise it when opened again by another way.
struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
};

Identity identity(int folder)
{
    struct stat status;
    if (folder < 0 || ::fstat(folder, &status) != 0)
        return {};
    return {status.st_dev, status.st_ino};
}

bool isSame(int folder, const Identity &known)
{
    const Identity found = identity(folder);
    return found.inode != 0 && found.device == known.device && found.inode == known.inode;
}

void closeIfOpen(int folder)
{
    if (folder >= 0)
        ::close(folder);
}

struct Level
{
    DIR *dir = nullptr;   // null while closed
    int destination = -1; // -1 while closed, or when the destination has no such folder
    bool inDestination = false;
    QByteArray name;
    long position = -1;         // where to go on once reopened
    std::size_t pathLength = 0; // of the folder's path as cp gets it
    Identity source;
    Identity destinationFolder; // empty when there was none to open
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
    bool mayReplace(const char *name, const struct stat &here, const struct stat &there);
    bool writesThrough(const char *name, const struct stat &here, const struct stat &there) const;
    void countReplaced(const char *name, const struct stat &here, const struct stat &there);
    QByteArray relativePath(const char *name) const;
    bool isReadable(const char *name, int mode) const;
    bool descend(const char *name, bool exists, std::size_t pathLength);
    bool push(int folder, int destination, bool inDestination, const char *name, std::size_t pathLength);
    void leave();
    bool reopen(Level &level, int folder, int destination);
    bool reopenByName(std::size_t index);
    int openFolder(int at, const char *name);
    bool closeOldest();
    void close(Level &level);
    qint64 blocks(qint64 size) const { return (size + m_block - 1) / m_block * m_block; }

    ExistingFiles m_rule;
    const std::atomic_bool &m_stop;
    const std::function<void(const MergeScan &)> &m_partial;
    MergeScan m_scan;
    std::vector<Level> m_levels;
    QByteArray m_source;
    QByteArray m_destination;
    std::size_t m_open = 0;
    qint64 m_block = 4096;
};

Walk::~Walk()
{
    for (Level &level : m_levels)
        close(level);
}

MergeScan Walk::run(const QByteArray &source, const QByteArray &destination)
{
    struct statvfs space;
    if (::statvfs(destination.constData(), &space) == 0) {
        m_scan.spaceFree = qint64(space.f_bavail) * qint64(space.f_frsize);
        m_block = space.f_frsize > 0 ? qint64(space.f_frsize) : m_block;
    }
    m_source = source;
    m_destination = destination;
    const int destinationRoot = ::open(destination.constData(), kRootFlags);
    if (!push(::open(source.constData(), kRootFlags), destinationRoot, destinationRoot >= 0, "", pathLength(source)))
        m_scan.unreadableFolders = 1;
    int sincePartial = 0;
    while (!m_levels.empty() && !m_stop.load(std::memory_order_relaxed)) {
        Level &level = m_levels.back();
        if (!level.dir && !reopenByName(m_levels.size() - 1)) {
            ++m_scan.unreadableFolders;
            m_levels.pop_back();
            continue;
        }
        const dirent *entry = ::readdir(level.dir);
        if (!entry) {
            leave();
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
    if (m_scan.complete) {
        // Two names of one file in the destination may both be written over.
        std::sort(m_scan.replacedFiles.begin(), m_scan.replacedFiles.end());
        m_scan.replacedFiles.erase(std::unique(m_scan.replacedFiles.begin(), m_scan.replacedFiles.end()),
                                   m_scan.replacedFiles.end());
    }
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
    if (exists && !mayReplace(name, here, there))
        return;
    // Special files and links cp makes without reading. It opens the source before it touches the destination, so
    // an unreadable file leaves the destination's own as it is, and a link there need not go.
    if (S_ISREG(here.st_mode) && !isReadable(name, R_OK)) {
        ++m_scan.unreadableFiles;
        return;
    }
    if (exists)
        countReplaced(name, here, there);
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
bool Walk::mayReplace(const char *name, const struct stat &here, const struct stat &there)
{
    if (m_rule == ExistingFiles::Keep ||
        (m_rule == ExistingFiles::ReplaceOlder && !isNewer(here, there) && !writesThrough(name, here, there))) {
        ++m_scan.kept;
        return false;
    }
    if (S_ISDIR(there.st_mode)) {
        ++m_scan.clashes;
        return false;
    }
    return true;
}

// cp -u weighs a regular file against what a link in the destination leads to, not the link, and writes through the
// link when that is older: such a link must go as well, though it is newer than the source.
bool Walk::writesThrough(const char *name, const struct stat &here, const struct stat &there) const
{
    struct stat target;
    return S_ISREG(here.st_mode) && S_ISLNK(there.st_mode) &&
           ::fstatat(m_levels.back().destination, name, &target, 0) == 0 && isNewer(here, target);
}

// cp opens a regular file over a regular one with O_TRUNC: the same inode, so its blocks come free though other hard
// links share it. Anything else in its way cp removes, or the program does for a link, which frees the blocks only
// with the last name.
void Walk::countReplaced(const char *name, const struct stat &here, const struct stat &there)
{
    if (S_ISLNK(there.st_mode)) {
        ++m_scan.linksReplaced;
        m_scan.linksToRemove.append(relativePath(name));
    } else {
        ++m_scan.replaced;
    }
    m_scan.newerInDestination += isNewer(there, here);
    const bool inPlace = S_ISREG(here.st_mode) && S_ISREG(there.st_mode);
    if (inPlace)
        m_scan.replacedFiles.append(fileIdentity(there.st_dev, there.st_ino));
    if (inPlace || there.st_nlink == 1)
        m_scan.spaceNeeded -= qint64(there.st_blocks) * 512;
}

// The walk is below PATH_MAX here, so this is short.
QByteArray Walk::relativePath(const char *name) const
{
    QByteArray path;
    for (std::size_t i = 1; i < m_levels.size(); ++i)
        path += m_levels[i].name + '/';
    return path + name;
}

// Asks with the effective user's rights, as cp's own opens will: root reads a file of mode 000, others do not.
bool Walk::isReadable(const char *name, int mode) const
{
    return ::faccessat(::dirfd(m_levels.back().dir), name, mode, AT_EACCESS) == 0;
}

bool Walk::descend(const char *name, bool exists, std::size_t pathLength)
{
    const int folder = openFolder(::dirfd(m_levels.back().dir), name);
    if (folder < 0)
        return false;
    const int destination = exists ? openFolder(m_levels.back().destination, name) : -1;
    return push(folder, destination, exists, name, pathLength);
}

// Takes the descriptors over, whatever comes of it.
bool Walk::push(int folder, int destination, bool inDestination, const char *name, std::size_t pathLength)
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
void Walk::leave()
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
bool Walk::reopen(Level &level, int folder, int destination)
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
bool Walk::reopenByName(std::size_t index)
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
int Walk::openFolder(int at, const char *name)
{
    int folder = ::openat(at, name, kFolderFlags);
    while (folder < 0 && (errno == EMFILE || errno == ENFILE) && closeOldest())
        folder = ::openat(at, name, kFolderFlags);
    return folder;
}

// Closes the shallowest open level. Spared are the deepest, which is being read, and the last level with a destination
// folder below which there is none: ".." could not lead back to that folder.
bool Walk::closeOldest()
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

void Walk::close(Level &level)
{
    if (level.dir) {
        ::closedir(level.dir);
        --m_open;
    }
    closeIfOpen(level.destination);
    level.dir = nullptr;
    level.destination = -1;
}

} // namespace

// splitmix64's finaliser, a bijection: mixing the device first and then the inode with it keeps the inodes of one
// device apart.
quint64 fileIdentity(dev_t device, ino_t inode)
{
    const auto mix = [](quint64 value) {
        value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
        value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
        return value ^ (value >> 31);
    };
    return mix(mix(quint64(device)) ^ quint64(inode));
}

bool MergeScan::replacesFile(dev_t device, ino_t inode) const
{
    return std::binary_search(replacedFiles.cbegin(), replacedFiles.cend(), fileIdentity(device, inode));
}

MergeScan scanMerge(const QByteArray &source, const QByteArray &destination, ExistingFiles rule,
                    const std::atomic_bool &stop, const std::function<void(const MergeScan &)> &partial)
{
    Walk walk(rule, stop, partial);
    return walk.run(source, destination);
}
