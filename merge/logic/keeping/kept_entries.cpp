/*
 * Reads and writes the lines of a merge's record. line() turns a KeptEntry into its kind letter
 * followed by fields joined by single spaces: the identity in hex, other numbers in decimal, and
 * the path and kept name percent-encoded so that neither holds a space or a newline. parsedLine
 * splits such a line back without copying, checks the field count for its kind and each number,
 * and requires every name to stay relative. The add functions build the scan's New, Replaced and
 * Folder entries and hand their lines to a LineWriter.
 */
#include "merge/logic/keeping/kept_entries.h"

#include "merge/logic/files/file_identity.h"

#include <QByteArrayView>

namespace {

// False for an empty field or for one that is not a whole decimal number; *value is written either
// way.
bool parsedNumber(QByteArrayView field, qint64 *value)
{
    bool ok = false;
    *value = field.toLongLong(&ok);
    return ok;
}

bool parsedTime(QByteArrayView seconds, QByteArrayView nanoseconds, timespec *time)
{
    qint64 sec = 0;
    qint64 nsec = 0;
    // Seconds may be negative; nanoseconds must lie in 0..999999999, the range a timespec's
    // nanoseconds take.
    if (!parsedNumber(seconds, &sec) || !parsedNumber(nanoseconds, &nsec) || nsec < 0 || nsec > 999999999)
        return false;
    *time = {time_t(sec), long(nsec)};
    return true;
}

bool isSafeName(QByteArrayView name)
{
    // A single part of a path: it can neither climb out of its folder nor name a subfolder.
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
    // Only for a value outside the five kinds; parsedLine checks the letter before it asks.
    return -1;
}

// A line's fields, cut at single spaces without copying: a record holds a line for every entry of the merge.
constexpr int kMostFields = 7;
// Gives the number of fields, or kMostFields + 1 when the line has more fields, which no kind's
// count matches. Two spaces in a row give an empty field: "R  a" has three fields, the second one
// empty.
int splitFields(QByteArrayView line, QByteArrayView (&fields)[kMostFields])
{
    int count = 0;
    qsizetype start = 0;
    while (count < kMostFields) {
        const qsizetype space = line.indexOf(' ', start);
        fields[count++] = line.sliced(start, (space < 0 ? line.size() : space) - start);
        if (space < 0)
            return count;
        start = space + 1;
    }
    return kMostFields + 1;
}

} // namespace

std::optional<KeptEntry> KeptEntries::parsedLine(QByteArrayView line)
{
    QByteArrayView fields[kMostFields];
    const int count = splitFields(line, fields);
    // An empty first field fails the size test before at(0) is read.
    if (fields[0].size() != 1 || !QByteArrayView("NRTMK").contains(fields[0].at(0)))
        return std::nullopt;
    KeptEntry entry;
    entry.kind = KeptEntry::Kind(fields[0].at(0));
    // Example: "R 1a2b dir/a%20b" splits into three fields, which is Replaced's two plus the kind.
    // That gives identity 0x1a2b and path "dir/a b".
    if (count != fieldCount(entry.kind) + 1)
        return std::nullopt;
    if (entry.kind != KeptEntry::Kind::New) {
        bool ok = false;
        entry.identity = fields[1].toULongLong(&ok, 16);
        if (!ok)
            return std::nullopt;
    }
    if (entry.kind == KeptEntry::Kind::Folder &&
        (!parsedTime(fields[2], fields[3], &entry.times[0]) || !parsedTime(fields[4], fields[5], &entry.times[1])))
        return std::nullopt;
    if (entry.kind == KeptEntry::Kind::Made &&
        (!parsedTime(fields[2], fields[3], &entry.changed) || !parsedNumber(fields[4], &entry.size)))
        return std::nullopt;
    // The path is the last field on every kind except Kept, where the kept name follows it.
    const int pathField = entry.kind == KeptEntry::Kind::Kept ? count - 2 : count - 1;
    // Decoding comes before the check, so an encoded "%2F" or "%2E%2E" is tested as the slash or
    // ".." it decodes to.
    entry.path = QByteArray::fromPercentEncoding(fields[pathField].toByteArray());
    // The destination itself is only ever a folder whose times are kept.
    const bool pathOk = entry.kind == KeptEntry::Kind::Folder && entry.path.isEmpty()
                            ? fields[pathField].isEmpty()
                            : KeptEntries::isSafeRelative(entry.path);
    // An empty decoded path is accepted only from an empty raw field. That is how line() writes
    // the destination: the Folder line ends in a space, and its last field is empty.
    if (!pathOk)
        return std::nullopt;
    if (entry.kind == KeptEntry::Kind::Kept) {
        entry.kept = QByteArray::fromPercentEncoding(fields[count - 1].toByteArray());
        // The kept name must be a single part, so it lies in the path's own folder.
        if (!isSafeName(entry.kept))
            return std::nullopt;
    }
    return entry;
}

QByteArray KeptEntry::line() const
{
    // Written for every entry of a merge: one allocation each.
    const QByteArray encodedPath = path.toPercentEncoding("/");
    QByteArray text;
    // Room for the path, for the kept name at its worst (every byte as %XX), and for the numbers.
    text.reserve(encodedPath.size() + kept.size() * 3 + 96);
    text += char(kind);
    const auto field = [&text](const QByteArray &value) {
        text += ' ';
        text += value;
    };
    // Fields go in the order parsedLine reads them back.
    if (kind != Kind::New)
        field(QByteArray::number(identity, 16));
    if (kind == Kind::Folder) {
        for (const timespec &time : times) {
            field(QByteArray::number(qint64(time.tv_sec)));
            field(QByteArray::number(qint64(time.tv_nsec)));
        }
    }
    if (kind == Kind::Made) {
        field(QByteArray::number(qint64(changed.tv_sec)));
        field(QByteArray::number(qint64(changed.tv_nsec)));
        field(QByteArray::number(size));
    }
    field(encodedPath);
    if (kind == Kind::Kept)
        field(kept.toPercentEncoding());
    text += '\n';
    return text;
}

void KeptEntries::addNew(LineWriter &entries, const QByteArray &relativePath)
{
    // Fields go in KeptEntry's order: kind, identity, times, changed, path, kept, size. A New line
    // carries only its path.
    entries.append(KeptEntry{KeptEntry::Kind::New, 0, {}, {}, relativePath, {}, 0}.line());
}

void KeptEntries::addReplaced(LineWriter &entries, quint64 identity, const QByteArray &relativePath)
{
    entries.append(KeptEntry{KeptEntry::Kind::Replaced, identity, {}, {}, relativePath, {}, 0}.line());
}

void KeptEntries::addFolder(LineWriter &entries, const struct stat &folder, const QByteArray &relativePath)
{
    // times holds access then modification, the order in which line() writes them and parsedLine
    // reads them.
    entries.append(KeptEntry{
        KeptEntry::Kind::Folder,
        fileIdentity(folder.st_dev, folder.st_ino),
        {folder.st_atim, folder.st_mtim},
        {},
        relativePath,
        {}}.line());
}

bool KeptEntries::isSafeRelative(const QByteArray &path)
{
    if (path.isEmpty() || path.contains('\0'))
        return false;
    // The loop runs until start passes the size, so a trailing slash leaves an empty last part; a
    // leading slash, "a//b" and "a/./b" fail in the same way. For "a/b" the parts are "a" (0..1)
    // and "b" (2..3), and then start 4 ends the loop.
    for (qsizetype start = 0; start <= path.size();) {
        qsizetype slash = path.indexOf('/', start);
        if (slash < 0)
            slash = path.size();
        if (!isSafeName(QByteArrayView(path).sliced(start, slash - start)))
            return false;
        start = slash + 1;
    }
    return true;
}
