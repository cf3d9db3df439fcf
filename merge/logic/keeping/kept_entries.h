#pragma once

#include "merge/logic/keeping/line_file.h"

#include <QByteArray>
#include <QByteArrayView>

#include <ctime>
#include <optional>
#include <sys/stat.h>

// One line of the record of a merge that keeps the files it replaces. Paths are relative to the destination ("" for
// the destination itself, only on a Folder line) and percent-encoded, so that any name, a newline in it too, takes
// one line. The scan writes the New, Replaced and Folder lines before cp starts; at the copy's end the record gains, in
// the same order, a Made line for every entry that is then the merge's own, and a Kept line for every file cp kept.
struct KeptEntry
{
    enum class Kind : char
    {
        New = 'N',      // the merge may make it
        Replaced = 'R', // cp will rename the entry with this identity away as "name.~N~" before it writes anew
        Folder = 'T',   // a folder there before, with the times the merge's writes into it change
        Made = 'M',     // the entry the copy made, by its identity, status-change time and size at the copy's end
        Kept = 'K',     // the file cp kept for this path, as "kept" beside it
    };

    Kind kind = Kind::New;
    quint64 identity = 0;
    timespec times[2] = {}; // Folder: access, modification
    timespec changed = {};  // Made: the status-change time
    QByteArray path;
    QByteArray kept; // Kept: the name cp gave the file, in the same folder
    // Made: the size, which tells an edit in the same tick of a coarse clock
    qint64 size = 0;

    QByteArray line() const;
};

namespace KeptEntries {
// Lines the scan writes.
void addNew(LineWriter &entries, const QByteArray &relativePath);
void addReplaced(LineWriter &entries, quint64 identity, const QByteArray &relativePath);
void addFolder(LineWriter &entries, const struct stat &folder, const QByteArray &relativePath);

// The record is outside input: a line must be well formed and every name relative, without "." or ".." and without
// empty parts; nullopt otherwise.
std::optional<KeptEntry> parsedLine(QByteArrayView line);
bool isSafeRelative(const QByteArray &path);
} // namespace KeptEntries
