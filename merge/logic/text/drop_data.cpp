#include "merge/logic/text/drop_data.h"

#include "merge/logic/copy/folder_check.h"
#include "merge/logic/text/path_text.h"

#include <QMimeData>
#include <QUrl>

#include <sys/stat.h>

namespace {

bool isSameEntry(const QByteArray &one, const QByteArray &other)
{
    struct stat first;
    struct stat second;
    return ::stat(one.constData(), &first) == 0 && ::stat(other.constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

bool isFolder(const QByteArray &path)
{
    struct stat status;
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

QByteArray folderFromMimeData(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return {};
    const QUrl first = mime->urls().constFirst();
    if (!first.isLocalFile())
        return {};
    // A host names a share on another machine; the same path here would be some other folder.
    const QString host = first.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return {};
    // The encoded path keeps bytes that are not UTF-8 as percent escapes, where toLocalFile() would lose them.
    const QByteArray dropped = QByteArray::fromPercentEncoding(first.path(QUrl::FullyEncoded).toLatin1());
    if (!isFolder(dropped))
        return {};
    // Where ".." follows a symbolic link the plain reading names another folder; the canonical path names this one.
    const QByteArray plain = withoutDotSegments(dropped);
    return isSameEntry(plain, dropped) ? plain : canonicalPath(dropped);
}
