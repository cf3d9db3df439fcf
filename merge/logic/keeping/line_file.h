#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Lines too many to hold in memory: a record holds one for every entry of a merge, which may be millions.

// Gathers text and writes it to a descriptor it does not own a block at a time, at the file's end.
class LineWriter
{
public:
    explicit LineWriter(int fd) : m_fd(fd) {}
    ~LineWriter() { flush(); }
    LineWriter(const LineWriter &) = delete;
    LineWriter &operator=(const LineWriter &) = delete;

    void append(QByteArrayView text);
    // False once any write failed.
    bool flush();

private:
    int m_fd;
    bool m_failed = false;
    QByteArray m_buffer;
};

// An unnamed file in a folder, for lines gathered now and read later: it goes with its descriptor, so an abnormal end
// leaves nothing behind.
class LineSpill
{
public:
    explicit LineSpill(const QString &folder);
    ~LineSpill();
    LineSpill(const LineSpill &) = delete;
    LineSpill &operator=(const LineSpill &) = delete;

    LineWriter &writer() { return m_writer; }
    // Writes what is gathered; false if the file could not be made or any write failed.
    bool flush() { return m_fd >= 0 && m_writer.flush(); }
    int fd() const { return m_fd; }

private:
    int m_fd;
    LineWriter m_writer;
};

// Writes all of bytes, going on after an interrupted write; false when a write failed.
bool writeAll(int fd, QByteArrayView bytes);
// Copies the whole of from to the end of to.
bool appendFile(int to, int from);
// The file's size now; 0 when it cannot be told.
qint64 fileSize(int fd);

// The lines of a file between two offsets, a block at a time, forward or backward; empty lines are passed over.
class LineReader
{
public:
    enum class Direction
    {
        Forward,
        Backward,
    };
    // Up to until, or the file's size now if that is less: lines written while it reads are not read.
    LineReader(int fd, qint64 from, qint64 until = -1, Direction direction = Direction::Forward);

    // The next line without its newline, valid until the next call; false at the end, or when a read failed.
    bool next(QByteArrayView *line);
    // Where the latest line starts in the file.
    qint64 offset() const { return m_lineStart; }

private:
    bool readMore();

    int m_fd;
    qint64 m_from;
    qint64 m_until;
    Direction m_direction;
    // The block read holds the bytes from m_blockStart on; forward, lines start at m_at, backward, they end there.
    QByteArray m_block;
    qint64 m_blockStart;
    qsizetype m_at = 0;
    qint64 m_lineStart = 0;
};

// The offset where the line holding offset ends, past its newline; until when it runs that far.
qint64 lineEndFrom(int fd, qint64 offset, qint64 until);
