#include "merge/logic/merge_scan.h"

#include "merge/logic/file_time.h"
#include "merge/logic/file_times.h"
#include "merge/logic/kept_entries.h"
#include "merge/logic/paired_walk.h"
#include "merge/logic/top_entries.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr int kPartialEvery = 1024;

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

class Walk
{
public:
    Walk(const CopyOptions &options, const std::atomic_bool &stop,
         const std::function<void(const MergeScan &)> &partial)
        : m_rule(options.rule), m_keepReplaced(options.keepReplaced), m_keepTimes(options.keepTimes), m_stop(stop),
          m_partial(partial)
    {}
    Walk(const Walk &) = delete;
    Walk &operator=(const Walk &) = delete;

    MergeScan run(const QByteArray &source, const QByteArray &destination);

private:
    void count(const char *name);
    void note(const char *name, const struct stat &here, const struct stat *there, bool tooDeep = false);
    void countFolder(const char *name, bool exists, const struct stat &there, std::size_t pathLength);
    void countFile(const char *name, const struct stat &here, bool exists, const struct stat &there);
    bool mayReplace(const char *name, const struct stat &here, const struct stat &there);
    bool writesThrough(const char *name, const struct stat &here, const struct stat &there) const;
    bool leadsNowhere(const char *name) const;
    int timeOrder(const struct stat &destination, const struct stat &source) const;
    void countReplaced(const char *name, const struct stat &here, const struct stat &there);
    bool isReadable(const char *name, int mode) const;
    qint64 blocks(qint64 size) const { return (size + m_block - 1) / m_block * m_block; }

    ExistingFiles m_rule;
    // cp then renames what it replaces, links too, and the scan writes down what an undo needs.
    bool m_keepReplaced;
    bool m_keepTimes;
    // Only with kept times: how finely the destination keeps them, as cp -u then weighs them.
    std::optional<TimeResolution> m_resolution;
    const std::atomic_bool &m_stop;
    const std::function<void(const MergeScan &)> &m_partial;
    MergeScan m_scan;
    PairedWalk *m_walk = nullptr;
    qint64 m_block = 4096;
    TopEntries m_entries;
};

MergeScan Walk::run(const QByteArray &source, const QByteArray &destination)
{
    struct statvfs space;
    if (::statvfs(destination.constData(), &space) == 0) {
        m_scan.spaceFree = qint64(space.f_bavail) * qint64(space.f_frsize);
        m_block = space.f_frsize > 0 ? qint64(space.f_frsize) : m_block;
    }
    if (m_keepTimes && m_rule == ExistingFiles::ReplaceOlder)
        m_resolution.emplace(destination.constData());
    PairedWalk walk(source, destination, pathLength(source));
    m_walk = &walk;
    if (struct stat top; m_keepReplaced && ::stat(destination.constData(), &top) == 0)
        KeptEntries::addFolder(m_scan.keptEntries, top, QByteArray());
    if (!walk.started())
        m_scan.unreadableFolders = 1;
    int sincePartial = 0;
    while (!walk.finished() && !m_stop.load(std::memory_order_relaxed)) {
        if (const char *name = walk.next())
            count(name);
        if (m_partial && ++sincePartial == kPartialEvery) {
            sincePartial = 0;
            m_partial(m_scan);
        }
    }
    m_scan.unreadableFolders += walk.lostFolders();
    m_scan.complete = !m_stop.load();
    m_scan.spaceNeeded = qMax<qint64>(0, m_scan.spaceNeeded);
    if (m_scan.complete) {
        m_scan.topEntries = m_entries.finish(m_scan.items(), m_scan.bytes);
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
    if (isDotOrDotDot(name) || (m_walk->atTop() && name[0] == '.'))
        return;
    struct stat here;
    if (::fstatat(m_walk->sourceFolder(), name, &here, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    // cp names each source entry by its whole path, and the system takes none longer than PATH_MAX with its NUL. Its
    // destination is named relative to the destination folder, so that path is always the shorter one.
    const std::size_t length = m_walk->pathLength() + 1 + std::strlen(name);
    if (length >= PATH_MAX) {
        note(name, here, nullptr, true);
        ++m_scan.tooDeep;
        if (S_ISDIR(here.st_mode))
            m_walk->descend(name, false, length);
        return;
    }
    struct stat there;
    const int destination = m_walk->destinationFolder();
    const bool exists = destination >= 0 && ::fstatat(destination, name, &there, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && m_resolution)
        m_resolution->note(there);
    note(name, here, exists ? &there : nullptr);
    if (S_ISDIR(here.st_mode))
        countFolder(name, exists, there, length);
    else
        countFile(name, here, exists, there);
}

// The top level and the one below it are kept entry by entry; what cp refuses or cannot name is neither folder nor
// file.
void Walk::note(const char *name, const struct stat &here, const struct stat *there, bool tooDeep)
{
    const std::size_t depth = m_walk->depth();
    if (depth > 1)
        return;
    using Kind = ScannedEntry::Kind;
    Kind kind = Kind::Other;
    if (S_ISDIR(here.st_mode) && !tooDeep && (!there || S_ISDIR(there->st_mode)))
        kind = Kind::Folder;
    else if (S_ISREG(here.st_mode) && !tooDeep)
        kind = Kind::File;
    m_entries.begin(depth, name, kind, there && kind == Kind::Folder, here.st_mode, m_scan.items(), m_scan.bytes);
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
    if (m_keepReplaced) {
        if (exists)
            KeptEntries::addFolder(m_scan.keptEntries, there, m_walk->relativePath(name));
        else
            KeptEntries::addNew(m_scan.keptEntries, m_walk->relativePath(name));
    }
    // A folder that can be listed but not entered shows cp its names, yet nothing behind them.
    if (!isReadable(name, R_OK | X_OK) || !m_walk->descend(name, exists, pathLength))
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
    else if (m_keepReplaced)
        KeptEntries::addNew(m_scan.keptEntries, m_walk->relativePath(name));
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
        (m_rule == ExistingFiles::ReplaceOlder && timeOrder(there, here) >= 0 && !writesThrough(name, here, there))) {
        // cp -n and cp -u look through a link: one that leads nowhere is no file to keep, and cp refuses to write
        // through it.
        if (S_ISREG(here.st_mode) && S_ISLNK(there.st_mode) && leadsNowhere(name))
            ++m_scan.danglingLinks;
        else
            ++m_scan.kept;
        m_scan.same += m_rule == ExistingFiles::ReplaceOlder && S_ISREG(here.st_mode) && S_ISREG(there.st_mode) &&
                       here.st_size == there.st_size && timeOrder(there, here) == 0;
        return false;
    }
    if (S_ISDIR(there.st_mode)) {
        ++m_scan.clashes;
        return false;
    }
    m_scan.offByHours += m_resolution && S_ISREG(here.st_mode) && S_ISREG(there.st_mode) &&
                         here.st_size == there.st_size && m_resolution->isOffByQuarterHours(there, here);
    return true;
}

// cp -u copies only over an older file; keeping times, it first cuts the source's time down to the destination's.
int Walk::timeOrder(const struct stat &destination, const struct stat &source) const
{
    return m_resolution ? m_resolution->compare(destination, source)
                        : compareTimes(destination.st_mtim, source.st_mtim);
}

bool Walk::leadsNowhere(const char *name) const
{
    struct stat target;
    return ::fstatat(m_walk->destinationFolder(), name, &target, 0) != 0 && errno == ENOENT;
}

// cp -u weighs a regular file against what a link in the destination leads to, not the link, and writes through the
// link when that is older: such a link must go as well, though it is newer than the source.
bool Walk::writesThrough(const char *name, const struct stat &here, const struct stat &there) const
{
    struct stat target;
    return S_ISREG(here.st_mode) && S_ISLNK(there.st_mode) &&
           ::fstatat(m_walk->destinationFolder(), name, &target, 0) == 0 && timeOrder(target, here) < 0;
}

// cp opens a regular file over a regular one with O_TRUNC: the same inode, so its blocks come free though other hard
// links share it. Anything else in its way cp removes, or the program does for a link, which frees the blocks only
// with the last name.
void Walk::countReplaced(const char *name, const struct stat &here, const struct stat &there)
{
    // Kept, the replaced entry is renamed away whole: a link is not written through, and no blocks come free.
    // A special file that a regular file lands on: see SpecialFile for what cp would do with it.
    const bool special = S_ISREG(here.st_mode) && isSpecialFile(there.st_mode);
    if (m_keepReplaced) {
        ++(S_ISLNK(there.st_mode) ? m_scan.linksReplaced : special ? m_scan.specialsReplaced : m_scan.replaced);
        m_scan.newerInDestination += isLater(there.st_mtim, here.st_mtim);
        const quint64 identity = fileIdentity(there.st_dev, there.st_ino);
        m_scan.replacedFiles.append(identity);
        KeptEntries::addReplaced(m_scan.keptEntries, identity, m_walk->relativePath(name));
        return;
    }
    if (S_ISLNK(there.st_mode)) {
        ++m_scan.linksReplaced;
        m_scan.linksToRemove.append(m_walk->relativePath(name));
    } else if (special) {
        ++m_scan.specialsReplaced;
        m_scan.specialsToRemove.append(
            {m_walk->relativePath(name), there.st_dev, there.st_ino, mode_t(there.st_mode & S_IFMT), there.st_ctim});
    } else {
        ++m_scan.replaced;
    }
    m_scan.newerInDestination += isLater(there.st_mtim, here.st_mtim);
    const bool inPlace = S_ISREG(here.st_mode) && S_ISREG(there.st_mode);
    if (inPlace)
        m_scan.replacedFiles.append(fileIdentity(there.st_dev, there.st_ino));
    if (inPlace || there.st_nlink == 1)
        m_scan.spaceNeeded -= qint64(there.st_blocks) * 512;
}

// Asks with the effective user's rights, as cp's own opens will: root reads a file of mode 000, others do not.
bool Walk::isReadable(const char *name, int mode) const
{
    return ::faccessat(m_walk->sourceFolder(), name, mode, AT_EACCESS) == 0;
}

} // namespace

bool MergeScan::replacesFile(dev_t device, ino_t inode) const
{
    return std::binary_search(replacedFiles.cbegin(), replacedFiles.cend(), fileIdentity(device, inode));
}

MergeScan scanMerge(const QByteArray &source, const QByteArray &destination, const CopyOptions &options,
                    const std::atomic_bool &stop, const std::function<void(const MergeScan &)> &partial)
{
    const CpuSample start = sampleCpu();
    Walk walk(options, stop, partial);
    MergeScan scan = walk.run(source, destination);
    scan.cpuAtStart = start;
    return scan;
}
