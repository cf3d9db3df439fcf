#include "merge/logic/copy_plan.h"

#include "merge/logic/copy_split.h"
#include "merge/logic/cp_quoting.h"

#include <QDir>
#include <QFile>

#include <cerrno>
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
    if (split.deeper.isEmpty())
        return plan;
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
