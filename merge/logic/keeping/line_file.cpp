/*
 * Buffered writing and block-wise reading for line files too large to hold whole. LineWriter
 * gathers text, writes it once 64 KiB has gathered or on flush, and keeps track of the first
 * failure. LineSpill pairs a writer with an unnamed temporary file. LineReader holds one block in
 * memory and reads more with pread, forward or backward between two offsets, carrying a partial
 * line across block edges. pread leaves the descriptor's offset alone, so several readers can
 * share one descriptor.
 */
#include "merge/logic/keeping/line_file.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 65536 bytes, the unit for writes, copies and reads.
constexpr qsizetype kBlock = 1 << 16;

int unnamedFile(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const int fd = ::open(path.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Only the errors meaning O_TMPFILE is not supported lead to the fallback; any other failure
    // is returned as it is.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    // A file system without unnamed files: a named one, unlinked at once.
    QByteArray name = path + "/spill-XXXXXX";
    // mkostemp replaces the six X's in place, so name must be a writable copy.
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    // Once unlinked, the file lives only as long as its descriptor.
    if (named >= 0)
        ::unlink(name.constData());
    return named;
}

} // namespace

bool writeAll(int fd, QByteArrayView bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, std::size_t(bytes.size() - done));
        // An interrupted write is tried again. A write of zero bytes counts as a failure, so the
        // loop cannot spin.
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

void LineWriter::append(QByteArrayView text)
{
    m_buffer.append(text);
    if (m_buffer.size() >= kBlock)
        flush();
}

bool LineWriter::flush()
{
    // After the first failure nothing more is written. The buffer is still cleared, so it cannot
    // grow without end.
    if (!m_buffer.isEmpty() && !m_failed)
        m_failed = !writeAll(m_fd, m_buffer);
    m_buffer.clear();
    return !m_failed;
}

qint64 fileSize(int fd)
{
    struct stat status;
    return ::fstat(fd, &status) == 0 ? qint64(status.st_size) : 0;
}

LineSpill::LineSpill(const QString &folder) : m_fd(unnamedFile(folder)), m_writer(m_fd)
{}

LineSpill::~LineSpill()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool appendFile(int to, int from)
{
    // The size is taken once at the start, so bytes added to from later are not copied.
    const qint64 size = fileSize(from);
    QByteArray block(kBlock, Qt::Uninitialized);
    for (qint64 at = 0; at < size;) {
        const ssize_t got = ::pread(from, block.data(), std::size_t(qMin<qint64>(kBlock, size - at)), at);
        if (got < 0 && errno == EINTR)
            continue;
        // A pread that returns 0 before size is reached counts as a failure.
        if (got <= 0 || !writeAll(to, QByteArrayView(block.constData(), got)))
            return false;
        at += got;
    }
    return true;
}

LineReader::LineReader(int fd, qint64 from, qint64 until, Direction direction)
    : m_fd(fd), m_from(from), m_until(until < 0 ? fileSize(fd) : qMin(until, fileSize(fd))), m_direction(direction),
      m_blockStart(direction == Direction::Forward ? from : m_until)
{}

bool LineReader::next(QByteArrayView *line)
{
    for (;;) {
        if (m_direction == Direction::Forward) {
            const qsizetype end = m_block.indexOf('\n', m_at);
            // A line without a newline counts only once the block reaches m_until; otherwise more
            // is read to finish it. For example, if the block ends mid-line at 70000 of 100000,
            // the tail is kept and joined to the next read.
            const bool last = end < 0 && m_blockStart + m_block.size() >= m_until;
            if (end >= 0 || last) {
                const qsizetype stop = end >= 0 ? end : m_block.size();
                *line = QByteArrayView(m_block).sliced(m_at, stop - m_at);
                m_lineStart = m_blockStart + m_at;
                // An empty tail at the end means nothing is left to return.
                if (last && line->isEmpty())
                    return false;
                m_at = end >= 0 ? end + 1 : m_block.size();
                if (!line->isEmpty())
                    return true;
                // Empty lines, from two newlines in a row, are passed over.
                continue;
            }
        } else {
            // Backward, m_at marks where the current line ends, and the newline before it marks
            // where it starts.
            const qsizetype start = m_at > 0 ? m_block.lastIndexOf('\n', m_at - 1) : -1;
            const bool last = start < 0 && m_blockStart <= m_from;
            if (start >= 0 || last) {
                *line = QByteArrayView(m_block).sliced(start + 1, m_at - start - 1);
                m_lineStart = m_blockStart + start + 1;
                if (last && line->isEmpty())
                    return false;
                // After the line is returned, m_at rests on its leading newline, so the next
                // search begins just before it.
                m_at = qMax<qsizetype>(start, 0);
                if (!line->isEmpty())
                    return true;
                continue;
            }
        }
        if (!readMore())
            return false;
    }
}

bool LineReader::readMore()
{
    const bool forward = m_direction == Direction::Forward;
    // Backward, the next block ends where the held block starts and reaches back at most 64 KiB,
    // never before m_from.
    const qint64 at = forward ? m_blockStart + m_block.size() : qMax(m_from, m_blockStart - kBlock);
    const qint64 wanted = forward ? qMin<qint64>(kBlock, m_until - at) : m_blockStart - at;
    QByteArray read(wanted, Qt::Uninitialized);
    for (qint64 done = 0; done < wanted;) {
        const ssize_t got = ::pread(m_fd, read.data() + done, std::size_t(wanted - done), at + done);
        if (got < 0 && errno == EINTR)
            continue;
        // A read that stops short of wanted bytes counts as a failure, and next then returns
        // false.
        if (got <= 0)
            return false;
        done += got;
    }
    if (forward) {
        // What is read already goes, but for the line begun.
        m_blockStart += m_at;
        m_block = m_block.mid(m_at) + read;
        m_at = 0;
    } else {
        // The new bytes go in front of the part not yet returned, and m_at moves to the new end.
        m_block = read + m_block.left(m_at);
        m_blockStart = at;
        m_at = m_block.size();
    }
    return true;
}

// Scans forward in 64 KiB blocks for the first newline at or after offset. A failed read answers
// until, as if the line ran that far. For example, offset 10 with a newline at 25 returns 26.
qint64 lineEndFrom(int fd, qint64 offset, qint64 until)
{
    QByteArray block(kBlock, Qt::Uninitialized);
    for (qint64 at = offset; at < until;) {
        const ssize_t got = ::pread(fd, block.data(), std::size_t(qMin<qint64>(kBlock, until - at)), at);
        if (got <= 0)
            return until;
        if (const qsizetype newline = QByteArrayView(block.constData(), got).indexOf('\n'); newline >= 0)
            return at + newline + 1;
        at += got;
    }
    return until;
}
