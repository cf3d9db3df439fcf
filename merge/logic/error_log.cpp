/*
 * Keeps a bounded error log. The first keepFirst lines go into a list, and later lines go into a
 * window of the most recent keepLast lines, with a count of the lines pushed out of it. addText
 * splits the incoming chunks at line breaks and holds an unfinished tail until the next chunk or
 * finish(). errorListText then joins both parts with a note about the omitted lines.
 */
#include "merge/logic/error_log.h"

#include <QCoreApplication>

ErrorLog::ErrorLog(qsizetype keepFirst, qsizetype keepLast) : m_keepFirst(keepFirst), m_keepLast(keepLast)
{}

void ErrorLog::clear()
{
    m_first.clear();
    m_last.clear();
    m_omitted = 0;
    m_partial.clear();
}

void ErrorLog::addText(const QString &chunk)
{
    qsizetype start = 0;
    for (qsizetype end = chunk.indexOf(QLatin1Char('\n')); end >= 0; end = chunk.indexOf(QLatin1Char('\n'), start)) {
        // The held tail joins only the first line of a chunk, because it is cleared right after.
        addLine(m_partial + chunk.mid(start, end - start));
        m_partial.clear();
        start = end + 1;
    }
    m_partial += chunk.mid(start);
}

void ErrorLog::finish()
{
    if (!m_partial.isEmpty())
        addLine(m_partial);
    m_partial.clear();
}

QString ErrorLog::lastLine() const
{
    if (!m_last.empty())
        return m_last.back();
    // While fewer than keepFirst lines have come, the newest line is in m_first.
    return m_first.isEmpty() ? QString() : m_first.constLast();
}

void ErrorLog::addLine(const QString &line)
{
    if (line.trimmed().isEmpty())
        return;
    if (m_first.size() < m_keepFirst) {
        m_first << line;
        return;
    }
    m_last.push_back(line);
    // With keepLast at 1000, the 1001st line in the window pushes out its oldest line, and omitted
    // becomes 1.
    if (qsizetype(m_last.size()) > m_keepLast) {
        m_last.pop_front();
        ++m_omitted;
    }
}

QString errorListText(const ErrorLog &errors, const QString &failure)
{
    if (errors.isEmpty())
        return failure;
    QStringList lines = errors.firstLines();
    if (errors.omitted() > 0)
        lines << QCoreApplication::translate("ErrorListWindow", "... %n line(s) left out ...", nullptr,
                                             int(errors.omitted()));
    lines << errors.lastLines();
    return lines.join(QLatin1Char('\n'));
}
