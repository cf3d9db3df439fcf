/*
 * Undoes a merge, or deletes what cp kept from it, using full paths joined from the destination
 * and entry lines held whole in memory. Entries are parsed leniently: an unknown kind or a wrong
 * field count drops the line, while numbers that fail to parse read as zero. KeptFinder finds kept
 * files by listing a folder once and matching the inode of each '.~N~' name with the identity
 * recorded for the replaced entry. Undo first notes the folders unchanged since the merge ended,
 * then puts kept files back, removes new entries in reverse order, and finally sets the noted
 * folders' times.
 */
#include "merge/logic/kept_files.h"

#include "merge/logic/file_identity.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Gives tr a KeptFiles context for this file's messages.
class KeptFiles
{
    Q_DECLARE_TR_FUNCTIONS(KeptFiles)
};

QByteArray encoded(const QByteArray &relativePath)
{
    // Slashes are kept, while spaces and other reserved bytes are percent-encoded, so a line can
    // be split on spaces.
    return relativePath.toPercentEncoding("/");
}

struct Entry
{
    char kind = 0; // 'N' new, 'R' replaced, 'T' folder times
    quint64 identity = 0;
    timespec times[2] = {}; // access, modification
    QByteArray path;        // relative
};

// A line that fails to parse gives an Entry whose kind is 0, which parsedEntries drops.
Entry parsed(QByteArrayView line)
{
    Entry entry;
    const QList<QByteArray> fields = line.toByteArray().split(' ');
    if (fields.isEmpty() || fields.first().size() != 1)
        return entry;
    const char kind = fields.first().at(0);
    // The path's field index: second for N, third for R, sixth for T. For example, "R 1f a%20b"
    // has three fields and the path "a b".
    const qsizetype pathField = kind == 'N' ? 1 : kind == 'R' ? 2 : kind == 'T' ? 5 : -1;
    if (pathField < 0 || fields.size() != pathField + 1)
        return entry;
    if (kind == 'R')
        entry.identity = fields.at(1).toULongLong(nullptr, 16);
    if (kind == 'T') {
        entry.times[0] = {fields.at(1).toLongLong(), fields.at(2).toLong()};
        entry.times[1] = {fields.at(3).toLongLong(), fields.at(4).toLong()};
    }
    entry.kind = kind;
    entry.path = QByteArray::fromPercentEncoding(fields.at(pathField));
    return entry;
}

QList<Entry> parsedEntries(const QByteArray &entries)
{
    QList<Entry> parsedList;
    // Lines that do not parse, empty ones included, are dropped and the rest are kept in order.
    for (qsizetype start = 0; start < entries.size();) {
        qsizetype end = entries.indexOf('\n', start);
        if (end < 0)
            end = entries.size();
        Entry entry = parsed(QByteArrayView(entries).sliced(start, end - start));
        if (entry.kind)
            parsedList << std::move(entry);
        start = end + 1;
    }
    return parsedList;
}

bool isAfter(const timespec &a, const timespec &b)
{
    // Strictly later, so equal times count as not after.
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

QByteArray joined(const QByteArray &destination, const QByteArray &relativePath)
{
    // An empty relative path means the destination itself.
    return relativePath.isEmpty() ? destination : destination + '/' + relativePath;
}

QString shown(const QByteArray &path)
{
    return QFile::decodeName(path);
}

// "name.~N~": the names cp gives the files it keeps.
bool isKeptName(const char *name, std::size_t length)
{
    // For example, "a.~12~" passes: it ends in '~', has the digits 12, then '.~' before them, and
    // at least one byte of name. "a.~~" fails, being shorter than five bytes.
    if (length < 5 || name[length - 1] != '~')
        return false;
    std::size_t digits = length - 1;
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9')
        --digits;
    return digits < length - 1 && digits >= 3 && name[digits - 1] == '~' && name[digits - 2] == '.';
}

// Finds kept files by the identity of what they were, reading each folder once.
class KeptFinder
{
public:
    // The kept file beside path that was the entry with this identity; empty when there is none.
    QByteArray keptFileOf(const QByteArray &path, quint64 identity)
    {
        const qsizetype slash = path.lastIndexOf('/');
        // A path whose only slash comes first, or that has none, looks in "/".
        const QByteArray folder = slash <= 0 ? QByteArray("/") : path.left(slash);
        // Kept names beside a path start with the entry's own name followed by ".~".
        const QByteArray prefix = path.mid(slash + 1) + ".~";
        auto found = m_folders.find(folder);
        if (found == m_folders.end())
            found = m_folders.insert(folder, keptIn(folder));
        // operator[] adds an empty list for an identity not seen before, and that list then finds
        // nothing.
        QList<QByteArray> &names = (*found)[identity];
        const auto name = std::find_if(names.begin(), names.end(),
                                       [&prefix](const QByteArray &candidate) { return candidate.startsWith(prefix); });
        if (name == names.end())
            return {};
        const QByteArray kept = folder + '/' + *name;
        // The name is removed from the cache, so two replaced entries with the same identity
        // cannot both claim one kept file.
        names.erase(name);
        return kept;
    }

private:
    // Maps kept names by identity, taking the device from the folder and the inode from each
    // directory entry. A folder that cannot be opened gives an empty map.
    static QHash<quint64, QList<QByteArray>> keptIn(const QByteArray &folder)
    {
        QHash<quint64, QList<QByteArray>> kept;
        DIR *dir = ::opendir(folder.constData());
        struct stat folderStat;
        if (!dir)
            return kept;
        if (::fstat(::dirfd(dir), &folderStat) == 0) {
            while (const dirent *entry = ::readdir(dir)) {
                if (isKeptName(entry->d_name, std::strlen(entry->d_name)))
                    kept[fileIdentity(folderStat.st_dev, entry->d_ino)] << QByteArray(entry->d_name);
            }
        }
        ::closedir(dir);
        return kept;
    }

    // Cache of kept names not yet handed out, by folder path and then by identity.
    QHash<QByteArray, QHash<quint64, QList<QByteArray>>> m_folders;
};

// Works on full paths joined from the destination and compares ctimes with the merge's end in
// m_ended.
class Undo
{
public:
    Undo(const QByteArray &destination, const timespec &ended) : m_destination(destination), m_ended(ended) {}

    UndoReport undoAll(const QList<Entry> &entries)
    {
        // Folders changed after the merge keep the times they have now; the undo's own changes come later.
        QList<const Entry *> folders;
        for (const Entry &entry : entries) {
            struct stat now;
            // lstat does not follow a link at the folder's path. Only real folders with a ctime
            // not after m_ended are kept for the last step.
            if (entry.kind == 'T' && ::lstat(joined(m_destination, entry.path).constData(), &now) == 0 &&
                S_ISDIR(now.st_mode) && !isAfter(now.st_ctim, m_ended))
                folders << &entry;
        }
        for (const Entry &entry : entries) {
            if (entry.kind == 'R')
                putBack(entry);
        }
        // Backwards: what a folder holds goes before the folder.
        for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry) {
            if (entry->kind == 'N')
                removeMade(*entry);
        }
        for (const Entry *folder : std::as_const(folders)) {
            const QByteArray path = joined(m_destination, folder->path);
            // The check was made before the removals, so the times are set even though the undo
            // itself has changed these folders since.
            if (::utimensat(AT_FDCWD, path.constData(), folder->times, AT_SYMLINK_NOFOLLOW) != 0)
                problem(KeptFiles::tr("Its times could not be put back (%2): %1"), path);
        }
        return m_report;
    }

private:
    void putBack(const Entry &entry)
    {
        const QByteArray path = joined(m_destination, entry.path);
        struct stat now;
        const bool exists = ::lstat(path.constData(), &now) == 0;
        // cp never came to it, or left it as the rule says.
        if (exists && fileIdentity(now.st_dev, now.st_ino) == entry.identity)
            return;
        const QByteArray kept = m_finder.keptFileOf(path, entry.identity);
        if (kept.isEmpty())
            return;
        // A folder, or something changed after the merge's end, now stands at the path; it is
        // reported with the kept file's path and left alone.
        if (exists && (S_ISDIR(now.st_mode) || isAfter(now.st_ctim, m_ended))) {
            m_report.problems << KeptFiles::tr("Changed after the merge, left as it is; the file it replaced is %2: %1")
                                     .arg(shown(path), shown(kept));
            return;
        }
        // rename replaces whatever is at path, which by now is either absent or unchanged since
        // the merge's end.
        if (::rename(kept.constData(), path.constData()) == 0)
            ++m_report.restored;
        else
            problem(KeptFiles::tr("Its kept file could not be put back (%2): %1"), path);
    }

    void removeMade(const Entry &entry)
    {
        const QByteArray path = joined(m_destination, entry.path);
        struct stat now;
        if (::lstat(path.constData(), &now) != 0)
            return;
        // A folder is removed by rmdir alone, with no ctime check, since anything going in or out
        // changes a folder's ctime. rmdir fails on a folder that is not empty.
        if (S_ISDIR(now.st_mode)) {
            if (::rmdir(path.constData()) == 0)
                ++m_report.removed;
            else if (errno == ENOTEMPTY || errno == EEXIST)
                m_report.problems
                    << KeptFiles::tr("Holds items the merge did not make, left as it is: %1").arg(shown(path));
            else
                problem(KeptFiles::tr("Could not be removed (%2): %1"), path);
            return;
        }
        // A file whose status changed after the merge's end is reported and kept.
        if (isAfter(now.st_ctim, m_ended)) {
            m_report.problems << KeptFiles::tr("Changed after the merge, left as it is: %1").arg(shown(path));
            return;
        }
        if (::unlink(path.constData()) == 0)
            ++m_report.removed;
        else
            problem(KeptFiles::tr("Could not be removed (%2): %1"), path);
    }

    void problem(const QString &text, const QByteArray &path)
    {
        // Reads errno, so it must run before anything else can change it.
        m_report.problems << text.arg(shown(path), QString::fromLocal8Bit(std::strerror(errno)));
    }

    QByteArray m_destination;
    timespec m_ended;
    KeptFinder m_finder;
    UndoReport m_report;
};

} // namespace

void KeptEntries::addNew(QByteArray &entries, const QByteArray &relativePath)
{
    entries += "N " + encoded(relativePath) + '\n';
}

void KeptEntries::addReplaced(QByteArray &entries, quint64 identity, const QByteArray &relativePath)
{
    entries += "R " + QByteArray::number(identity, 16) + ' ' + encoded(relativePath) + '\n';
}

void KeptEntries::addFolder(QByteArray &entries, const struct stat &folder, const QByteArray &relativePath)
{
    char times[96];
    // Holds the access seconds and nanoseconds, then the modification ones, then a space before
    // the path. 96 bytes fit four numbers of up to 20 characters each, plus the separators.
    std::snprintf(times, sizeof times, "T %lld %ld %lld %ld ", static_cast<long long>(folder.st_atim.tv_sec),
                  folder.st_atim.tv_nsec, static_cast<long long>(folder.st_mtim.tv_sec), folder.st_mtim.tv_nsec);
    entries += times + encoded(relativePath) + '\n';
}

// Parses the whole record in memory and runs one Undo over it.
UndoReport undoMerge(const QByteArray &destination, const QByteArray &entries, const timespec &ended)
{
    Undo undo(destination, ended);
    return undo.undoAll(parsedEntries(entries));
}

// Unlinks the kept file of each R entry and returns how many were removed. problems may be null,
// and then failures show only as a lower count.
qint64 discardKept(const QByteArray &destination, const QByteArray &entries, QStringList *problems)
{
    KeptFinder finder;
    qint64 removed = 0;
    for (const Entry &entry : parsedEntries(entries)) {
        if (entry.kind != 'R')
            continue;
        const QByteArray kept = finder.keptFileOf(joined(destination, entry.path), entry.identity);
        if (kept.isEmpty())
            continue;
        if (::unlink(kept.constData()) == 0)
            ++removed;
        else if (problems)
            *problems << KeptFiles::tr("Could not be removed (%2): %1")
                             .arg(shown(kept), QString::fromLocal8Bit(std::strerror(errno)));
    }
    return removed;
}

// Puts back the first kept file beside path whose identity appears in replacedIdentities, which
// must be sorted for the binary search. A path without a slash gives false.
bool restoreKeptBeside(const QByteArray &path, const QList<quint64> &replacedIdentities)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return false;
    const QByteArray folder = slash == 0 ? QByteArray("/") : path.left(slash);
    const QByteArray prefix = path.mid(slash + 1) + ".~";
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    struct stat folderStat;
    QByteArray kept;
    if (::fstat(::dirfd(dir), &folderStat) == 0) {
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name.startsWith(prefix) && isKeptName(entry->d_name, std::size_t(name.size())) &&
                std::binary_search(replacedIdentities.cbegin(), replacedIdentities.cend(),
                                   fileIdentity(folderStat.st_dev, entry->d_ino))) {
                kept = folder + '/' + name;
                break;
            }
        }
    }
    ::closedir(dir);
    // RENAME_NOREPLACE makes the rename fail when something stands at path, so nothing there is
    // overwritten.
    return !kept.isEmpty() &&
           ::renameat2(AT_FDCWD, kept.constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE) == 0;
}
