#include "merge/logic/copy/copy_plan.h"

#include "merge/logic/copy/copy_command.h"
#include "merge/logic/copy/copy_split.h"
#include "merge/logic/copy/cp_quoting.h"

#include <QDir>
#include <QFile>

#include <QHash>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// As the copy script makes the folders absolute.
QByteArray absolute(const QByteArray &path)
{
    return path.startsWith('/') ? path : QFile::encodeName(QDir::currentPath()) + '/' + path;
}

bool isFolder(const QByteArray &path)
{
    struct stat status;
    return ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Calls take with each name in a folder now; at the top, as the shell's glob takes them.
template <typename Take> void forEachNameIn(const QByteArray &folder, bool top, Take take)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name != "." && name != ".." && !(top && name.startsWith('.')))
            take(name);
    }
    ::closedir(dir);
}

// The source may have changed since the scan: an entry gone since is left out, as the shell's glob would leave it
// out, and a new one goes to the first share, so that the shares take what one cp would take now. The planned paths
// are looked up through views of the plan's own, so that a folder of many entries holds its names once; each view
// leads to the path's place in the shares, which says whether the source still has it.
void takeTheSourceAsItIs(CopySplit &plan, const QByteArray &source)
{
    const bool goesDeeper = !plan.deeper.isEmpty();
    QHash<QByteArrayView, qsizetype> atTop;
    QHash<QByteArrayView, qsizetype> below;
    qsizetype places = 0;
    for (const QList<QByteArray> &share : std::as_const(plan.shares)) {
        for (const QByteArray &path : share) {
            const qsizetype slash = path.indexOf('/');
            if (slash < 0)
                atTop.insert(path, places++);
            else
                below.insert(QByteArrayView(path).sliced(slash + 1), places++);
        }
    }
    std::vector<bool> found(places);
    QList<QByteArray> added;
    forEachNameIn(source, true, [&](QByteArrayView name) {
        if (const auto place = atTop.constFind(name); place != atTop.cend())
            found[*place] = true;
        else if (!(goesDeeper && name == plan.deeper))
            added << name.toByteArray();
    });
    if (goesDeeper) {
        forEachNameIn(source + '/' + plan.deeper, false, [&](QByteArrayView name) {
            if (const auto place = below.constFind(name); place != below.cend())
                found[*place] = true;
            else
                added << plan.deeper + '/' + name.toByteArray();
        });
    }
    // The views go before the paths they point into.
    atTop = {};
    below = {};
    // The shares are gone through in the order their places were given.
    qsizetype place = 0;
    for (QList<QByteArray> &share : plan.shares)
        share.removeIf([&](const QByteArray &) { return !found[place++]; });
    plan.shares.first() << added;
    plan.shares.removeIf([](const QList<QByteArray> &share) { return share.isEmpty(); });
}

// Below a folder shared out, entries come on the shell's input, to be copied into that folder; beside it, a few
// top-level entries come as arguments. Without one, every entry comes on the input.
CopyShare shareOf(const QList<QByteArray> &paths, const QByteArray &source, bool goesDeeper)
{
    CopyShare share;
    QList<QByteArray> below;
    for (const QByteArray &path : paths)
        (goesDeeper && !path.contains('/') ? share.names : below) << path;
    share.input = shareInput(source, below);
    return share;
}

} // namespace

CopyPlan planCopy(const QByteArray &source, const CopyNeeds &scan, const SplitSettings &settings)
{
    CopySplit split = planCopySplit(scan.topEntries, settings);
    if (!split.isSplit())
        return {};
    takeTheSourceAsItIs(split, absolute(source));
    if (split.shares.size() < 2)
        return {};
    CopyPlan plan;
    if (!split.deeper.isEmpty()) {
        // A folder gone from the source since is not made.
        if (!isFolder(absolute(source) + '/' + split.deeper))
            return {};
        const auto entry = std::find_if(scan.topEntries.cbegin(), scan.topEntries.cend(),
                                        [&split](const ScannedEntry &top) { return top.name == split.deeper; });
        if (entry == scan.topEntries.cend())
            return {};
        plan.deeper = split.deeper;
        plan.deeperIsNew = split.deeperIsNew;
        plan.deeperMode = entry->mode;
    }
    // Each share's paths go once its input holds them.
    for (QList<QByteArray> &paths : split.shares)
        plan.shares << shareOf(std::exchange(paths, {}), source, !plan.deeper.isEmpty());
    return plan;
}

bool makeSharedFolder(CopyPlan &plan, const QByteArray &source, const QByteArray &destination)
{
    if (plan.deeper.isEmpty())
        return true;
    const QByteArray made = absolute(destination) + '/' + plan.deeper;
    if (!plan.deeperIsNew)
        return isFolder(made);
    const QString line = cpCopiedLine(absolute(source) + '/' + plan.deeper, made);
    if (line.isEmpty())
        return false;
    // cp asks for the source's permission bits and the umask takes its share; one made meanwhile by someone else is
    // merged into, as cp would.
    if (::mkdir(made.constData(), plan.deeperMode & 0777) == 0)
        plan.firstLines << line;
    else if (errno != EEXIST || !isFolder(made))
        return false;
    return true;
}
