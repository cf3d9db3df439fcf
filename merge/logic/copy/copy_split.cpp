#include "merge/logic/copy/copy_split.h"

#include "merge/logic/files/folder_walk.h"
#include "merge/logic/files/storage_kind.h"

#include <QThread>

#include <algorithm>
#include <numeric>
#include <sys/stat.h>

namespace {

// Making an item costs cp about as much as writing this many bytes (1 KiB files at about 30 µs each, data at about
// 1 GB/s here).
constexpr qint64 kItemBytes = 32 << 10;
// A file this large is worth a cp of its own; smaller ones go with their neighbours.
constexpr qint64 kLargeFile = 16 << 20;
// Below this much work a second shell and cp cost more than they gain.
constexpr qint64 kLeastWork = qint64(64) << 20;
// A split whose largest share holds more than this of the work gains too little for another process.
constexpr double kMostInOneShare = 0.9;
// A top-level folder heavier than this many fair shares is shared out a level deeper.
constexpr double kDeeperThanFairShares = 1.25;
constexpr int kMostProcesses = 4;

// What goes to one cp together: one entry, or every small entry of a level. Entries are named by where they were
// read: their place at the top, or past the top's end, their place in the folder shared out a level deeper. Paths are
// made only for a plan that shares.
struct Unit
{
    qint64 weight = 0;
    qsizetype place = -1;    // the one entry
    qsizetype smallsOf = -1; // the small entries of this level: 0 the top, 1 the folder a level deeper
};

qint64 weightOf(const ScannedEntry &entry)
{
    return entry.bytes + qMax<qint64>(1, entry.items) * kItemBytes;
}

// Folders and large files go alone; small files, links and the rest together, unless files side by side are shared
// too.
bool goesAlone(const ScannedEntry &entry, bool shareSideBySide)
{
    return entry.kind == ScannedEntry::Kind::Folder ||
           (entry.kind == ScannedEntry::Kind::File && entry.bytes >= kLargeFile) || shareSideBySide;
}

QList<Unit> unitsOf(const QList<ScannedEntry> &entries, bool shareSideBySide, qsizetype level, qsizetype firstPlace)
{
    QList<Unit> units;
    Unit smalls{0, -1, level};
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const ScannedEntry &entry = entries.at(i);
        if (goesAlone(entry, shareSideBySide))
            units.append({weightOf(entry), firstPlace + i, -1});
        else
            smalls.weight += weightOf(entry);
    }
    if (smalls.weight > 0)
        units << smalls;
    return units;
}

// cp makes a new folder with write permission added while it fills it, and sets its special bits after: only a
// folder that cp would make in one step is made ahead of it. A merged folder stays as it is.
bool mayGoDeeper(const ScannedEntry &entry)
{
    return entry.kind == ScannedEntry::Kind::Folder && entry.entriesKnown && entry.entries.size() > 1 &&
           (entry.merged || ((entry.mode & S_IRWXU) == S_IRWXU && (entry.mode & 07000) == 0));
}

} // namespace

CopySplit planCopySplit(const QList<ScannedEntry> &top, const SplitSettings &settings)
{
    CopySplit split;
    const int processes = qBound(1, settings.processes, 16);
    if (processes < 2 || top.isEmpty())
        return split;
    QList<Unit> units = unitsOf(top, settings.shareSideBySide, 0, 0);
    const qint64 total = std::accumulate(units.cbegin(), units.cend(), qint64(0),
                                         [](qint64 sum, const Unit &unit) { return sum + unit.weight; });
    // The heaviest folder, where it outweighs a fair share by far, gives its entries in its place.
    const auto heaviest = std::max_element(top.cbegin(), top.cend(), [](const ScannedEntry &a, const ScannedEntry &b) {
        return weightOf(a) < weightOf(b);
    });
    const bool deeper =
        double(weightOf(*heaviest)) > kDeeperThanFairShares * double(total) / processes && mayGoDeeper(*heaviest);
    if (deeper) {
        const qsizetype place = heaviest - top.cbegin();
        units.removeIf([place](const Unit &unit) { return unit.place == place; });
        units << unitsOf(heaviest->entries, settings.shareSideBySide, 1, top.size());
    }
    // The heaviest unit first, each to the lightest share so far.
    std::stable_sort(units.begin(), units.end(), [](const Unit &a, const Unit &b) { return a.weight > b.weight; });
    QList<QList<const Unit *>> shares(processes);
    QList<qint64> loads(processes, 0);
    for (const Unit &unit : std::as_const(units)) {
        const auto lightest = std::min_element(loads.begin(), loads.end()) - loads.begin();
        shares[lightest] << &unit;
        loads[lightest] += unit.weight;
    }
    const qint64 largest = *std::max_element(loads.cbegin(), loads.cend());
    const bool worthIt = settings.forced || (total >= kLeastWork && double(largest) <= kMostInOneShare * double(total));
    if (!worthIt || std::count_if(loads.cbegin(), loads.cend(), [](qint64 load) { return load > 0; }) < 2)
        return split;
    if (deeper) {
        split.deeper = heaviest->name;
        split.deeperIsNew = !heaviest->merged;
    }
    const QList<ScannedEntry> *levels[] = {&top, deeper ? &heaviest->entries : nullptr};
    for (const QList<const Unit *> &share : std::as_const(shares)) {
        if (share.isEmpty())
            continue;
        QList<qsizetype> places;
        for (const Unit *unit : share) {
            if (unit->smallsOf < 0) {
                places << unit->place;
                continue;
            }
            const QList<ScannedEntry> &level = *levels[unit->smallsOf];
            const qsizetype first = unit->smallsOf == 0 ? 0 : top.size();
            for (qsizetype i = 0; i < level.size(); ++i) {
                if (!goesAlone(level.at(i), settings.shareSideBySide))
                    places << first + i;
            }
        }
        std::sort(places.begin(), places.end());
        QList<QByteArray> &paths = split.shares.emplace_back();
        paths.reserve(places.size());
        for (const qsizetype place : std::as_const(places))
            paths << (place < top.size() ? top.at(place).name
                                         : split.deeper + '/' + heaviest->entries.at(place - top.size()).name);
    }
    return split;
}

bool copiesWithOneProcessButForLargeFiles(const SplitSettings &settings, const QByteArray &source)
{
    return settings.processes < 2 || (!settings.forced && !settings.shareSideBySide && !mayHoldAFolder(source));
}

SplitSettings copySplitSettings(const QByteArray &source, const QByteArray &destination, const CpuSample &countStart,
                                const CpuSample &now)
{
    SplitSettings settings;
    settings.shareSideBySide = sharesSideBySide(destination);
    bool set = false;
    const int wanted = qEnvironmentVariableIntValue("VARREL_COPY_PROCESSES", &set);
    if (set && wanted >= 1) {
        settings.processes = qMin(wanted, 16);
        settings.forced = true;
        return settings;
    }
    if (isOnSpinningDisk(source) || isOnSpinningDisk(destination))
        return settings;
    settings.processes = copyProcessesFor(QThread::idealThreadCount(), kMostProcesses, countStart, now);
    return settings;
}
