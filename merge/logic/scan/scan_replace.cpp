#include "merge/logic/scan/scan_walk.h"

#include "merge/logic/files/file_time.h"
#include "merge/logic/files/paired_walk.h"
#include "merge/logic/keeping/kept_entries.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// cp asks the rule first: what it would not replace anyway, it leaves alone without complaint.
bool ScanWalk::mayReplace(const char *name, const struct stat &here, const struct stat &there)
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
int ScanWalk::timeOrder(const struct stat &destination, const struct stat &source) const
{
    return m_resolution ? m_resolution->compare(destination, source)
                        : compareTimes(destination.st_mtim, source.st_mtim);
}

bool ScanWalk::leadsNowhere(const char *name) const
{
    struct stat target;
    return ::fstatat(m_walk->destinationFolder(), name, &target, 0) != 0 && errno == ENOENT;
}

// cp -u weighs a regular file against what a link in the destination leads to, not the link, and writes through the
// link when that is older: such a link must go as well, though it is newer than the source.
bool ScanWalk::writesThrough(const char *name, const struct stat &here, const struct stat &there) const
{
    struct stat target;
    return S_ISREG(here.st_mode) && S_ISLNK(there.st_mode) &&
           ::fstatat(m_walk->destinationFolder(), name, &target, 0) == 0 && timeOrder(target, here) < 0;
}

// cp opens a regular file over a regular one with O_TRUNC: the same inode, so its blocks come free though other hard
// links share it. Anything else in its way cp removes, or the program does for a link, which frees the blocks only
// with the last name.
void ScanWalk::countReplaced(const char *name, const struct stat &here, const struct stat &there)
{
    // Kept, the replaced entry is renamed away whole: a link is not written through, and no blocks come free.
    // A special file that a regular file lands on: see SpecialFile for what cp would do with it.
    const bool special = S_ISREG(here.st_mode) && isSpecialFile(there.st_mode);
    if (m_keepReplaced) {
        ++(S_ISLNK(there.st_mode) ? m_scan.linksReplaced : special ? m_scan.specialsReplaced : m_scan.replaced);
        m_scan.newerInDestination += isLater(there.st_mtim, here.st_mtim);
        const quint64 identity = fileIdentity(there.st_dev, there.st_ino);
        m_scan.replacedFiles.append(identity);
        KeptEntries::addReplaced(m_scan.keptEntries->writer(), identity, m_walk->relativePath(name));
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
// The system is asked only where the owner's bits do not answer: a second call for every entry took as long as the
// look at it.
bool ScanWalk::isReadable(const char *name, const struct stat &here, int mode) const
{
    const mode_t ownerBits = ((mode & R_OK) ? S_IRUSR : 0) | ((mode & X_OK) ? S_IXUSR : 0);
    if (m_modeDevice && here.st_dev == *m_modeDevice && here.st_uid == m_user &&
        (here.st_mode & ownerBits) == ownerBits)
        return true;
    return ::faccessat(m_walk->sourceFolder(), name, mode, AT_EACCESS) == 0;
}
