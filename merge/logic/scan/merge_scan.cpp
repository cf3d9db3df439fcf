#include "merge/logic/scan/merge_scan.h"

#include "merge/logic/files/file_time.h"
#include "merge/logic/files/paired_walk.h"
#include "merge/logic/files/storage_kind.h"
#include "merge/logic/keeping/kept_entries.h"
#include "merge/logic/keeping/kept_record.h"
#include "merge/logic/scan/scan_walk.h"

#include <QDir>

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

} // namespace

MergeScan ScanWalk::run(const QByteArray &source, const QByteArray &destination)
{
    struct statvfs space;
    if (::statvfs(destination.constData(), &space) == 0) {
        m_scan.spaceFree = qint64(space.f_bavail) * qint64(space.f_frsize);
        m_block = space.f_frsize > 0 ? qint64(space.f_frsize) : m_block;
    }
    if (m_keepTimes && m_rule == ExistingFiles::ReplaceOlder)
        m_resolution.emplace(destination.constData());
    if (struct stat root; modeDecidesForOwner(source) && ::stat(source.constData(), &root) == 0) {
        m_modeDevice = root.st_dev;
        m_user = ::geteuid();
    }
    m_scan.destinationWasEmpty = isEmptyFolder(destination);
    PairedWalk walk(source, m_scan.destinationWasEmpty ? QByteArray() : destination, pathLength(source));
    m_walk = &walk;
    // A spill that could not be made fails its writes, and the merge then does not start.
    if (m_keepReplaced) {
        QDir().mkpath(KeptRecord::stateFolder());
        m_scan.keptEntries = std::make_shared<LineSpill>(KeptRecord::stateFolder());
    }
    if (struct stat top; m_keepReplaced && ::stat(destination.constData(), &top) == 0)
        KeptEntries::addFolder(m_scan.keptEntries->writer(), top, QByteArray());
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
    if (m_scan.keptEntries)
        m_scan.keptEntries->flush();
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

void ScanWalk::count(const char *name)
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
        countFolder(name, here, exists, there, length);
    else
        countFile(name, here, exists, there);
}

// The top level and the one below it are kept entry by entry; what cp refuses or cannot name is neither folder nor
// file.
void ScanWalk::note(const char *name, const struct stat &here, const struct stat *there, bool tooDeep)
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

void ScanWalk::countFolder(const char *name, const struct stat &here, bool exists, const struct stat &there,
                           std::size_t pathLength)
{
    // cp looks at the destination without following links: a link to a folder is a clash as well.
    if (exists && !S_ISDIR(there.st_mode)) {
        ++m_scan.clashes;
        return;
    }
    if (!exists) {
        ++m_scan.folders;
        m_scan.spaceNeeded += m_block;
    } else if (m_keepTimes && timeOrder(there, here) != 0) {
        ++m_scan.foldersRetimed;
    }
    if (m_keepReplaced) {
        if (exists)
            KeptEntries::addFolder(m_scan.keptEntries->writer(), there, m_walk->relativePath(name));
        else
            KeptEntries::addNew(m_scan.keptEntries->writer(), m_walk->relativePath(name));
    }
    // A folder that can be listed but not entered shows cp its names, yet nothing behind them.
    if (!isReadable(name, here, R_OK | X_OK) || !m_walk->descend(name, exists, pathLength))
        ++m_scan.unreadableFolders;
}

void ScanWalk::countFile(const char *name, const struct stat &here, bool exists, const struct stat &there)
{
    if (exists && !mayReplace(name, here, there))
        return;
    // Special files and links cp makes without reading. It opens the source before it touches the destination, so
    // an unreadable file leaves the destination's own as it is, and a link there need not go.
    if (S_ISREG(here.st_mode) && !isReadable(name, here, R_OK)) {
        ++m_scan.unreadableFiles;
        return;
    }
    if (exists)
        countReplaced(name, here, there);
    else if (m_keepReplaced)
        KeptEntries::addNew(m_scan.keptEntries->writer(), m_walk->relativePath(name));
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

bool CopyNeeds::replacesFile(dev_t device, ino_t inode) const
{
    return std::binary_search(replacedFiles.cbegin(), replacedFiles.cend(), fileIdentity(device, inode));
}

MergeScan scanMerge(const QByteArray &source, const QByteArray &destination, const CopyOptions &options,
                    const std::atomic_bool &stop, const std::function<void(const MergeScan &)> &partial)
{
    const CpuSample start = sampleCpu();
    ScanWalk walk(options, stop, partial);
    MergeScan scan = walk.run(source, destination);
    scan.cpuAtStart = start;
    return scan;
}
