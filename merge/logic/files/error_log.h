#pragma once

#include <QList>
#include <QString>
#include <QTemporaryFile>

class QIODevice;

// The error lines of one copy, in the order they came, every one of them. The lines live in a temporary file that
// is removed with the log; memory holds only where each line starts, so a copy that fails a million times costs a
// few megabytes, not the text.
class ErrorLog
{
public:
    ErrorLog();
    ErrorLog(const ErrorLog &) = delete;
    ErrorLog &operator=(const ErrorLog &) = delete;

    // Blank lines are passed over.
    void addLine(const QString &line);

    qsizetype lineCount() const { return m_starts.size(); }
    bool isEmpty() const { return m_starts.isEmpty(); }
    // Read from the file each time.
    QString line(qsizetype index) const;
    QString lastLine() const { return m_lastLine; }
    // The line with the most bytes, by which a list can size its rows.
    qsizetype longestLine() const { return m_longest; }
    // Lines the file could not take, for instance on a full disk.
    qsizetype lostLines() const { return m_lost; }

    // Writes every line, each ended by a line break.
    bool writeTo(QIODevice &device) const;

private:
    qint64 endOf(qsizetype index) const;

    mutable QTemporaryFile m_file;
    QList<qint64> m_starts;
    qint64 m_size = 0;
    qsizetype m_longest = -1;
    qint64 m_longestBytes = 0;
    qsizetype m_lost = 0;
    QString m_lastLine;
};
