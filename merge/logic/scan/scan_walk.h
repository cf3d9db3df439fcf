#pragma once

#include "merge/logic/files/file_times.h"
#include "merge/logic/scan/scan_result.h"
#include "merge/logic/scan/top_entries.h"

#include <atomic>
#include <functional>
#include <optional>
#include <sys/stat.h>

class PairedWalk;

// The scan's walk through the source and the destination side by side, counting what cp will do with each entry.
// Its look at an entry the destination already has, by the rule cp follows, lies in scan_replace.cpp.
class ScanWalk
{
public:
    ScanWalk(const CopyOptions &options, const std::atomic_bool &stop,
             const std::function<void(const MergeScan &)> &partial)
        : m_rule(options.rule), m_keepReplaced(options.keepReplaced), m_keepTimes(options.keepTimes), m_stop(stop),
          m_partial(partial)
    {}
    ScanWalk(const ScanWalk &) = delete;
    ScanWalk &operator=(const ScanWalk &) = delete;

    MergeScan run(const QByteArray &source, const QByteArray &destination);

private:
    void count(const char *name);
    void note(const char *name, const struct stat &here, const struct stat *there, bool tooDeep = false);
    void countFolder(const char *name, const struct stat &here, bool exists, const struct stat &there,
                     std::size_t pathLength);
    void countFile(const char *name, const struct stat &here, bool exists, const struct stat &there);
    bool mayReplace(const char *name, const struct stat &here, const struct stat &there);
    bool writesThrough(const char *name, const struct stat &here, const struct stat &there) const;
    bool leadsNowhere(const char *name) const;
    int timeOrder(const struct stat &destination, const struct stat &source) const;
    void countReplaced(const char *name, const struct stat &here, const struct stat &there);
    bool isReadable(const char *name, const struct stat &here, int mode) const;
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
    // Where the owner's mode bits are all the source's file system goes by: its device, and who we are.
    std::optional<dev_t> m_modeDevice;
    uid_t m_user = 0;
    TopEntries m_entries;
};
