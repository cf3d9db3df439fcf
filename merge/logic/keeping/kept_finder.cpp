#include "merge/logic/keeping/kept_finder.h"

#include "merge/logic/files/file_identity.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool isKeptName(const QByteArray &name)
{
    const qsizetype length = name.size();
    if (length < 5 || !name.endsWith('~'))
        return false;
    qsizetype digits = length - 1;
    while (digits > 0 && name.at(digits - 1) >= '0' && name.at(digits - 1) <= '9')
        --digits;
    return digits < length - 1 && digits >= 3 && name.at(digits - 1) == '~' && name.at(digits - 2) == '.';
}

QByteArray KeptFinder::keptName(int parent, const QByteArray &path, quint64 identity, const QByteArray &reported,
                                quint64 reportedIdentity)
{
    const QByteArray folder = path.left(qMax<qsizetype>(0, path.lastIndexOf('/')));
    auto found = m_folders.find(folder);
    if (found == m_folders.end())
        found = m_folders.insert(folder, keptIn(parent));
    const QByteArray prefix = FolderWalk::nameOf(path) + ".~";
    for (const quint64 wanted : {reportedIdentity, identity}) {
        if (wanted == 0)
            continue;
        QList<QByteArray> &names = (*found)[wanted];
        const auto name = std::find_if(names.begin(), names.end(), [&](const QByteArray &candidate) {
            return wanted == reportedIdentity ? candidate == reported : candidate.startsWith(prefix);
        });
        if (name != names.end())
            return names.takeAt(name - names.begin());
    }
    return {};
}

QHash<quint64, QList<QByteArray>> KeptFinder::keptIn(int parent) const
{
    QHash<quint64, QList<QByteArray>> kept;
    const int folder = ::openat(parent, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat folderStat;
    if (folder < 0 || ::fstat(folder, &folderStat) != 0) {
        if (folder >= 0)
            ::close(folder);
        return kept;
    }
    DIR *dir = ::fdopendir(folder);
    if (!dir) {
        ::close(folder);
        return kept;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (isKeptName(name))
            kept[fileIdentity(folderStat.st_dev, entry->d_ino)] << name;
    }
    ::closedir(dir);
    return kept;
}
