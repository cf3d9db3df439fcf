/*
 * Writes and parses the record's entry lines. Each line holds a one-letter kind, then a
 * hexadecimal identity for every kind but New, then times or a size for the kinds that have them.
 * After that comes the percent-encoded path, and for Kept the kept name. KeptEntry::line builds a
 * line. parsedLine checks one strictly, rejecting a wrong field count, a bad number, nanoseconds
 * out of range, or a path with an empty, '.' or '..' part. isLater gives the strict time order the
 * ctime checks use.
 */
#include "merge/logic/kept_entries.h"

#include "merge/logic/file_identity.h"

#include <QByteArrayView>

namespace {

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

QByteArray timeFields(const timespec &time)
{
    // Seconds and nanoseconds as two decimal fields; for example, 12 s and 5 ns give "12 5".
    return number(qint64(time.tv_sec)) + ' ' + number(qint64(time.tv_nsec));
}

bool parsedNumber(const QByteArray &field, qint64 *value)
{
    bool ok = false;
    *value = field.toLongLong(&ok);
    return ok;
}

bool parsedTime(const QByteArray &seconds, const QByteArray &nanoseconds, timespec *time)
{
    qint64 sec = 0;
    qint64 nsec = 0;
    // nsec must lie in 0..999999999, the range a timespec allows.
    if (!parsedNumber(seconds, &sec) || !parsedNumber(nanoseconds, &nsec) || nsec < 0 || nsec > 999999999)
        return false;
    *time = {time_t(sec), long(nsec)};
    return true;
}

bool isSafeName(const QByteArray &name)
{
    // Rejects an empty name, a name containing a slash, and '.' or '..', any of which would reach
    // outside a single folder entry.
    return !name.isEmpty() && !name.contains('/') && name != "." && name != "..";
}

// The number of fields after the kind, the path's field included.
int fieldCount(KeptEntry::Kind kind)
{
    switch (kind) {
    case KeptEntry::Kind::New:
        return 1;
    case KeptEntry::Kind::Replaced:
        return 2;
    case KeptEntry::Kind::Folder:
        return 6;
    case KeptEntry::Kind::Made:
        return 5;
    case KeptEntry::Kind::Kept:
        return 3;
    }
    // -1 never matches a field count, so a kind outside the five fails the check.
    return -1;
}

std::optional<KeptEntry> parsedLine(const QByteArray &line)
{
    // Splitting on spaces works because the path and the kept name are percent-encoded, which
    // turns each space into %20.
    const QList<QByteArray> fields = line.split(' ');
    if (fields.first().size() != 1)
        return std::nullopt;
    KeptEntry entry;
    entry.kind = KeptEntry::Kind(fields.first().at(0));
    const QByteArray kinds = "NRTMK";
    // For example, a Made line holds the kind and then five fields: identity, two time fields,
    // size and path.
    if (!kinds.contains(char(entry.kind)) || fields.size() != fieldCount(entry.kind) + 1)
        return std::nullopt;
    if (entry.kind != KeptEntry::Kind::New) {
        bool ok = false;
        entry.identity = fields.at(1).toULongLong(&ok, 16);
        if (!ok)
            return std::nullopt;
    }
    if (entry.kind == KeptEntry::Kind::Folder && (!parsedTime(fields.at(2), fields.at(3), &entry.times[0]) ||
                                                  !parsedTime(fields.at(4), fields.at(5), &entry.times[1])))
        return std::nullopt;
    if (entry.kind == KeptEntry::Kind::Made &&
        (!parsedTime(fields.at(2), fields.at(3), &entry.changed) || !parsedNumber(fields.at(4), &entry.size)))
        return std::nullopt;
    // The path is the last field, except on Kept lines, where the kept name follows it.
    const qsizetype pathField = entry.kind == KeptEntry::Kind::Kept ? fields.size() - 2 : fields.size() - 1;
    entry.path = QByteArray::fromPercentEncoding(fields.at(pathField));
    // The destination itself is only ever a folder whose times are kept.
    const bool pathOk = entry.kind == KeptEntry::Kind::Folder && entry.path.isEmpty()
                            ? fields.at(pathField).isEmpty()
                            : KeptEntries::isSafeRelative(entry.path);
    if (!pathOk)
        return std::nullopt;
    if (entry.kind == KeptEntry::Kind::Kept) {
        entry.kept = QByteArray::fromPercentEncoding(fields.last());
        if (!isSafeName(entry.kept))
            return std::nullopt;
    }
    return entry;
}

} // namespace

QByteArray KeptEntry::line() const
{
    QByteArray text(1, char(kind));
    if (kind != Kind::New)
        text += ' ' + QByteArray::number(identity, 16);
    if (kind == Kind::Folder)
        text += ' ' + timeFields(times[0]) + ' ' + timeFields(times[1]);
    if (kind == Kind::Made)
        text += ' ' + timeFields(changed) + ' ' + number(size);
    // Slashes stay as they are, while spaces and other reserved bytes are percent-encoded.
    text += ' ' + path.toPercentEncoding("/");
    if (kind == Kind::Kept)
        text += ' ' + kept.toPercentEncoding();
    return text + '\n';
}

void KeptEntries::addNew(QByteArray &entries, const QByteArray &relativePath)
{
    entries += KeptEntry{KeptEntry::Kind::New, 0, {}, {}, relativePath, {}, 0}.line();
}

void KeptEntries::addReplaced(QByteArray &entries, quint64 identity, const QByteArray &relativePath)
{
    entries += KeptEntry{KeptEntry::Kind::Replaced, identity, {}, {}, relativePath, {}, 0}.line();
}

void KeptEntries::addFolder(QByteArray &entries, const struct stat &folder, const QByteArray &relativePath)
{
    entries += KeptEntry{
        KeptEntry::Kind::Folder,
        fileIdentity(folder.st_dev, folder.st_ino),
        {folder.st_atim, folder.st_mtim},
        {},
        relativePath,
        {}}.line();
}

// All or nothing: one bad line makes the whole result nullopt. Empty lines are skipped.
std::optional<QList<KeptEntry>> KeptEntries::parsed(const QByteArray &entries)
{
    QList<KeptEntry> list;
    for (qsizetype start = 0; start < entries.size();) {
        qsizetype end = entries.indexOf('\n', start);
        if (end < 0)
            end = entries.size();
        if (end > start) {
            std::optional<KeptEntry> entry = parsedLine(entries.sliced(start, end - start));
            if (!entry)
                return std::nullopt;
            list << std::move(*entry);
        }
        start = end + 1;
    }
    return list;
}

bool KeptEntries::isSafeRelative(const QByteArray &path)
{
    // A NUL byte would cut the path short at the system call, so a path containing one is refused.
    if (path.isEmpty() || path.contains('\0'))
        return false;
    for (const QByteArray &part : path.split('/')) {
        if (!isSafeName(part))
            return false;
    }
    return true;
}

bool isLater(const timespec &a, const timespec &b)
{
    // Strictly later, so equal times give false.
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}
