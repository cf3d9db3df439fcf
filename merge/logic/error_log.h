#pragma once

#include <QStringList>
#include <deque>

// The error lines of one copy, in the order they came. Memory stays bounded however much cp complains: past the
// limits only the first and the last lines are kept, with a count of those left out between them.
class ErrorLog
{
public:
    explicit ErrorLog(qsizetype keepFirst = 1000, qsizetype keepLast = 1000);

    void clear();
    // Takes output as it arrives; a line split across chunks is joined.
    void addText(const QString &chunk);
    // Takes a last line that did not end in a line break.
    void finish();

    bool isEmpty() const { return m_first.isEmpty(); }
    QStringList firstLines() const { return m_first; }
    QStringList lastLines() const { return {m_last.begin(), m_last.end()}; }
    qsizetype omitted() const { return m_omitted; }
    QString lastLine() const;

private:
    void addLine(const QString &line);

    qsizetype m_keepFirst;
    qsizetype m_keepLast;
    QStringList m_first;
    std::deque<QString> m_last;
    qsizetype m_omitted = 0;
    QString m_partial;
};

// The lines as the error list shows them, with a note where lines were left out; the failure text alone when cp
// printed no error of its own.
QString errorListText(const ErrorLog &errors, const QString &failure);
