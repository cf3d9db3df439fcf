#pragma once

#include "merge/logic/copy/copy_command.h"

#include <QStringList>
#include <QTemporaryFile>

#include <ctime>
#include <memory>

// What a merge copied, as cp named it, kept for the check of the copies. The lines wait in a temporary file, so that a
// merge of a million files costs no memory for them; appending is all the user-interface thread does with a line.
class CopyList
{
public:
    CopyList();
    CopyList(const CopyList &) = delete;
    CopyList &operator=(const CopyList &) = delete;

    // cp's lines on standard output. Only those that may name a copy are kept; which of them name a regular file is
    // for the check to find out, away from the user-interface thread.
    void addLines(const QStringList &lines);
    // Writes out what is buffered; false when a line could not be kept.
    bool finish();
    QString fileName() const { return m_file.fileName(); }
    qint64 lineCount() const { return m_lines; }
    qint64 lostLines() const { return m_lost; }

private:
    QTemporaryFile m_file;
    qint64 m_lines = 0;
    qint64 m_lost = 0;
};

// Files to copy once more, each with the path to copy it to: pairs of paths, each ended by a NUL byte, in a temporary
// file, which the script for Copy Again hands to cp as they are. Each copy is noted as the check found it, so that
// Copy Again replaces it only while it is still that copy.
class CopyPairs
{
public:
    CopyPairs();
    CopyPairs(const CopyPairs &) = delete;
    CopyPairs &operator=(const CopyPairs &) = delete;

    // A path holds no NUL byte, so none can end a name early.
    bool add(const QByteArray &source, const QByteArray &destination, qint64 size);
    bool finish();
    QString fileName() const { return m_file.fileName(); }
    qint64 count() const { return m_count; }
    qint64 bytes() const { return m_bytes; }
    // The pairs whose copy is still the one the check found, the same file unchanged; the others' copies go to changed.
    std::shared_ptr<CopyPairs> unchanged(QList<QByteArray> *changed) const;
    QList<QByteArray> destinations() const;

private:
    struct Pair
    {
        QByteArray source;
        QByteArray destination;
        qint64 size = 0;
        quint64 identity = 0; // 0 when there was no copy
        timespec changed = {};
    };

    QTemporaryFile m_file;
    QList<Pair> m_pairs;
    qint64 m_count = 0;
    qint64 m_bytes = 0;
};

// Copy Again: each pair's source copied to its destination path by cp, through the built-in script copy_again.sh. The
// list's path travels as an argument, never as command text. With keepTimes, each copy gets its source's times, as the
// merge gave them.
CopyCommand copyAgainCommand(const QString &pairsFile, bool keepTimes = false,
                             const QString &shell = QStringLiteral("/bin/sh"));
