#pragma once

#include "merge/logic/existing_files.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

class QMimeData;

// Folders are kept as the file system's own bytes, since a name that is not valid UTF-8 would not survive a QString.

struct CopyCommand
{
    QString program;
    QStringList arguments;
};

// What the shell step reports through its exit status, besides cp's own.
enum CopyExit
{
    CopySucceeded = 0,
    SourceNotFolder = 3,
    NothingToCopy = 4,
    DestinationNotFolder = 5,
    SameFolder = 6,
    DestinationInsideSource = 7,
};

// "cp -R -v SOURCE/* DESTINATION" through a POSIX shell, with cp's -u or -n when the rule asks for it. The two paths
// travel as positional parameters, never as command text, so nothing in them can change what the shell does; the
// source's "/*" is still the shell's glob, and however many names it gives, cp gets them all.
CopyCommand copyCommand(const QByteArray &source, const QByteArray &destination,
                        ExistingFiles rule = ExistingFiles::Replace, const QString &shell = QStringLiteral("/bin/sh"));

// A path as an argument that survives QProcess's UTF-8 encoding: bytes outside printable ASCII, and the backslash,
// become printf %b octal escapes, which the command turns back into the same bytes.
QString escapedPathArgument(const QByteArray &path);

// cp quotes odd names and writes non-ASCII as octal escapes unless its locale is UTF-8.
QProcessEnvironment copyEnvironment(QProcessEnvironment environment);

// Follows symbolic links, as a person dropping a link to a folder expects.
bool isFolder(const QByteArray &path);

// The first folder a drag carries, or empty when its first item is not a local folder.
QByteArray folderFromMimeData(const QMimeData *mime);
