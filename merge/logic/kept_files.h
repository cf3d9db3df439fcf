#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <ctime>
#include <sys/stat.h>

// What a merge that keeps the files it replaces must know to be taken back: the lines of its record, written by the
// scan before cp starts, one for each destination entry the merge may make or replace, and the times of each folder
// it may write into. Paths are relative to the destination ("" for the destination itself) and percent-encoded, so
// that any name, a newline in it too, takes one line.
namespace KeptEntries {
// An entry the merge will make: a file, link, special file or folder.
void addNew(QByteArray &entries, const QByteArray &relativePath);
// An entry cp will rename to "name.~N~" before it writes anew, by its fileIdentity.
void addReplaced(QByteArray &entries, quint64 identity, const QByteArray &relativePath);
// A folder that was there before, with the times the merge's writes into it will change.
void addFolder(QByteArray &entries, const struct stat &folder, const QByteArray &relativePath);
} // namespace KeptEntries

struct UndoReport
{
    qint64 removed = 0;   // entries the merge made, now gone
    qint64 restored = 0;  // kept files renamed back over their replacements
    QStringList problems; // one line for every entry left as it was, and why
};

// Puts the destination back as it was before the merge: what the merge made goes, every kept file is renamed back
// over its replacement, and the folders get their times back. An entry changed after ended (by its status-change
// time) is left as it is and named, and so is a folder that holds something the merge did not make.
UndoReport undoMerge(const QByteArray &destination, const QByteArray &entries, const timespec &ended);

// Removes every kept file of the merge; returns how many went. What could not be removed is named in problems.
qint64 discardKept(const QByteArray &destination, const QByteArray &entries, QStringList *problems);

// Renames the kept file of the entry at path, found among "name.~N~" beside it by its identity, back to path, which
// must be free. For a stop, whose unfinished file is gone: the original comes back at once.
bool restoreKeptBeside(const QByteArray &path, const QList<quint64> &replacedIdentities);
