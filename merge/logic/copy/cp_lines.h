#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// cp quotes every name as a shell word and writes each byte that is not a printable character as an escape inside
// $'...', so a name with a newline still takes one line, and one that is not UTF-8 arrives as plain ASCII.
struct ShellWord
{
    QByteArray bytes;
    // Just past the word; -1 when no whole word starts there, which also tells an empty name from a failure.
    qsizetype end = -1;
};

// The word that starts at from, as the file system's bytes: pieces in '...', $'...', "..." and \' that follow each
// other without a break, as cp writes them. Escapes that cp never writes make it fail rather than guess. A from of -1
// fails too, so that where a failed word ended can be passed on as it is.
ShellWord unquoteShellWord(QStringView text, qsizetype from = 0);

enum class CpLineKind
{
    Unknown,
    Copied,       // 'S' -> 'D', with " (backup: 'B')" under --backup
    Removed,      // removed 'D', an entry cp takes out of its way before it writes anew
    CreateFailed, // cp: cannot create regular file 'D': reason
    CopyFailed,   // cp: error copying 'S' to 'D': reason
    WriteFailed,  // cp: error writing 'D': reason
    ExtendFailed, // cp: failed to extend 'D': reason
    CloseFailed,  // cp: failed to close 'D': reason
};

// One line of cp's output. The messages are cp's English ones: where cp speaks another language, only copies without a
// backup are read, as cp does not translate their arrow.
struct CpLine
{
    CpLineKind kind = CpLineKind::Unknown;
    QByteArray source;      // Copied and CopyFailed only
    QByteArray destination; // every kind but Unknown
    QByteArray backup;      // where --backup moved the old destination; empty when nothing was moved
    QString reason;         // the system's words after a failure's name
};

CpLine parseCpLine(QStringView line);
