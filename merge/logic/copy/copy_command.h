#pragma once

#include "merge/logic/files/existing_files.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

// Folders are kept as the file system's own bytes, since a name that is not valid UTF-8 would not survive a QString.

struct CopyCommand
{
    QString program;
    QStringList arguments;
};

// What the copy script reports through its exit status, besides cp's own.
enum CopyExit
{
    CopySucceeded = 0,
    SourceNotFolder = 3,
    NothingToCopy = 4,
    DestinationNotFolder = 5,
    SameFolder = 6,
    DestinationInsideSource = 7,
};

// The copy script (copy.sh, built in): "cp -R -v SOURCE/* DESTINATION" through a POSIX shell, with cp's -u or -n
// when the rule asks for it, --backup=numbered when replaced files are kept, and --preserve=timestamps when times are.
QString copyScript();

// cp's option that keeps modification and access times.
QString keepTimesOption();

// The copy script run by the shell. The two paths travel as positional parameters, never as command text, so
// nothing in them can change what the shell does; the source's "/*" is still the shell's glob.
CopyCommand copyCommand(const QByteArray &source, const QByteArray &destination, const CopyOptions &options = {},
                        const QString &shell = QStringLiteral("/bin/sh"));

// The same script for one share of a copy that several cp processes run at once: it copies the top-level entries
// names (given as arguments, escaped), then the entries whose paths come on its standard input, as shareInput()
// writes them, into the destination's folder into (the destination itself when empty).
CopyCommand copyShareCommand(const QByteArray &source, const QByteArray &destination, const CopyOptions &options,
                             const QByteArray &into, const QList<QByteArray> &names,
                             const QString &shell = QStringLiteral("/bin/sh"));
// What a share's shell reads: each path below the source as a whole path, ended by a NUL byte, so that no name ever
// passes through the shell's parsing. A relative source is taken from the working folder, as the script takes it.
QByteArray shareInput(const QByteArray &source, const QList<QByteArray> &paths);

// The bytes that cp's names may take on its command line, each with its NUL and pointer: argMax (the system's
// ARG_MAX) less the environment, and less room for what the copy's shell adds to it and cp's own words.
qint64 commandLineRoom(const QProcessEnvironment &environment, qint64 argMax);

// A path as an argument that survives QProcess's UTF-8 encoding: bytes outside printable ASCII, and the backslash,
// become printf %b octal escapes, which the script turns back into the same bytes.
QString escapedPathArgument(const QByteArray &path);

// cp quotes odd names and writes non-ASCII as octal escapes unless its locale is UTF-8; POSIXLY_CORRECT would let it
// write through a dangling link in the destination; and glibc's allocator, as it comes, maps and unmaps a buffer for
// every file cp copies.
QProcessEnvironment copyEnvironment(QProcessEnvironment environment);
