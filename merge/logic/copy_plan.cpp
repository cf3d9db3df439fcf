#include "merge/logic/copy_plan.h"

#include "merge/logic/copy_split.h"
#include "merge/logic/cp_quoting.h"

#include <QDir>
#include <QFile>

#include <QSet>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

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

// The names in a folder now; at the top, as the shell's glob takes them.
QSet<QByteArray> namesIn(const QByteArray &folder, bool top)
{
    QSet<QByteArray> names;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != ".." && !(top && name.startsWith('.')))
            names.insert(name);
    }
    ::closedir(dir);
    return names;
}

// The source may have changed since the scan: an entry gone since is left out, as the shell's glob would leave it
// out, and a new one goes to the first share, so that the shares take what one cp would take now.
void takeTheSourceAsItIs(CopyPlan &plan, const QByteArray &source)
{
    const QSet<QByteArray> atTop = namesIn(source, true);
    const bool goesDeeper = !plan.deeper.isEmpty();
    const QSet<QByteArray> below = goesDeeper ? namesIn(source + '/' + plan.deeper, false) : QSet<QByteArray>();
    QSet<QByteArray> planned;
    for (QList<QByteArray> &share : plan.shares) {
        share.removeIf([&](const QByteArray &path) {
            const qsizetype slash = path.indexOf('/');
            return slash < 0 ? !atTop.contains(path) : !below.contains(path.mid(slash + 1));
        });
        for (const QByteArray &path : std::as_const(share))
            planned.insert(path);
    }
    for (const QByteArray &name : atTop) {
        if (!planned.contains(name) && !(goesDeeper && name == plan.deeper))
            plan.shares.first() << name;
    }
    for (const QByteArray &name : below) {
        if (!planned.contains(plan.deeper + '/' + name))
            plan.shares.first() << plan.deeper + '/' + name;
    }
    plan.shares.removeIf([](const QList<QByteArray> &share) { return share.isEmpty(); });
}

} // namespace

CopyPlan planCopy(const QByteArray &source, const QByteArray &destination, const MergeScan &scan)
{
    if (!scan.topKnown)
        return {};
    return planCopy(source, destination, scan, copySplitSettings(source, destination));
}

CopyPlan planCopy(const QByteArray &source, const QByteArray &destination, const MergeScan &scan,
                  const SplitSettings &settings)
{
    if (!scan.topKnown)
        return {};
    const CopySplit split = planCopySplit(scan.topEntries, settings);
    if (!split.isSplit())
        return {};
    CopyPlan plan{split.shares, split.deeper, {}};
    takeTheSourceAsItIs(plan, absolute(source));
    if (plan.shares.size() < 2)
        return {};
    if (split.deeper.isEmpty())
        return plan;
    // A folder gone from the source since is not made.
    if (!isFolder(absolute(source) + '/' + split.deeper))
        return {};
    const QByteArray made = absolute(destination) + '/' + split.deeper;
    if (!split.deeperIsNew)
        return isFolder(made) ? plan : CopyPlan();
    const QString line = cpCopiedLine(absolute(source) + '/' + split.deeper, made);
    const auto entry = std::find_if(scan.topEntries.cbegin(), scan.topEntries.cend(),
                                    [&split](const ScannedEntry &top) { return top.name == split.deeper; });
    if (line.isEmpty() || entry == scan.topEntries.cend())
        return {};
    // cp asks for the source's permission bits and the umask takes its share; one made meanwhile by someone else is
    // merged into, as cp would.
    if (::mkdir(made.constData(), entry->mode & 0777) == 0)
        plan.firstLines << line;
    else if (errno != EEXIST || !isFolder(made))
        return {};
    return plan;
}
