/*
 * Writes each nonblank line to a temporary file that is opened on first use, and keeps only the
 * offset where the line starts. A line ends where the next one starts, or at m_size for the last
 * line, so line() can read it back by seeking. A line the file cannot take is only counted.
 */
#include "merge/logic/files/error_log.h"

#include <QDir>

ErrorLog::ErrorLog() : m_file(QDir::temp().filePath(QStringLiteral("varrel-errors-XXXXXX")))
{}

void ErrorLog::addLine(const QString &line)
{
    if (line.trimmed().isEmpty())
        return;
    // The last line is kept even when writing it fails.
    m_lastLine = line;
    if (!m_file.isOpen() && !m_file.open()) {
        ++m_lost;
        return;
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    // line() and writeTo() move the file's shared position, so the write goes back to m_size
    // first. A failed write leaves m_size unchanged, so the next line overwrites any partial
    // bytes.
    if ((m_file.pos() != m_size && !m_file.seek(m_size)) || m_file.write(bytes) != bytes.size()) {
        // Nothing half-written counts: the next line starts where this one would have.
        ++m_lost;
        return;
    }
    if (bytes.size() > m_longestBytes) {
        m_longestBytes = bytes.size();
        // This is the index that the line appended below will get.
        m_longest = m_starts.size();
    }
    m_starts << m_size;
    m_size += bytes.size();
}

qint64 ErrorLog::endOf(qsizetype index) const
{
    return index + 1 < m_starts.size() ? m_starts.at(index + 1) : m_size;
}

QString ErrorLog::line(qsizetype index) const
{
    if (index < 0 || index >= m_starts.size() || !m_file.seek(m_starts.at(index)))
        return {};
    const QByteArray bytes = m_file.read(endOf(index) - m_starts.at(index));
    return QString::fromUtf8(bytes.endsWith('\n') ? bytes.chopped(1) : bytes);
}

bool ErrorLog::writeTo(QIODevice &device) const
{
    if (isEmpty())
        return true;
    if (!m_file.seek(0))
        return false;
    for (qint64 left = m_size; left > 0;) {
        // The log is copied in blocks of at most 64 KiB, so memory stays small however long it is.
        const QByteArray block = m_file.read(qMin<qint64>(left, 1 << 16));
        if (block.isEmpty() || device.write(block) != block.size())
            return false;
        left -= block.size();
    }
    return true;
}
