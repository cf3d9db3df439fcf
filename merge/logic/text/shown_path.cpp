#include "merge/logic/text/shown_path.h"

#include "merge/logic/text/path_text.h"

#include <QFile>

namespace {

using Render = std::function<QString(const QString &plain)>;

// One path and how much of it is kept: the first `head` and the last `tail` names, or all of it.
struct Cut
{
    QStringList names;
    qsizetype head = 0;
    qsizetype tail = 0;
    bool whole = true;

    QString plain() const
    {
        if (whole)
            return names.join(QLatin1Char('/'));
        return (names.mid(0, head) + QStringList{QStringLiteral("…")} + names.mid(names.size() - tail))
            .join(QLatin1Char('/'));
    }
};

Cut shortestCut(const QString &path)
{
    Cut cut;
    cut.names = path.split(QLatin1Char('/'));
    // An absolute path starts with an empty name before its first slash, or with the quote that cp writes before it:
    // its beginning is the name after that.
    const bool opensOnly = QString(cut.names.constFirst()).remove(QLatin1Char('\'')).remove(QLatin1Char('"')).isEmpty();
    cut.head = opensOnly ? 2 : 1;
    cut.tail = 1;
    // A cut must leave out at least one name, or it would save nothing.
    cut.whole = cut.head + cut.tail >= cut.names.size();
    return cut;
}

class Shortening
{
public:
    Shortening(const QStringList &paths, const TextsFit &fits, Render render)
        : m_fits(fits), m_render(std::move(render))
    {
        for (const QString &path : paths)
            m_cuts << shortestCut(path);
    }

    QStringList run()
    {
        QList<Cut> whole = m_cuts;
        for (Cut &cut : whole)
            cut.whole = true;
        if (m_fits(shown(whole)))
            return shown(whole);
        if (!m_fits(shown(m_cuts)))
            return cutCharacters();
        // The end of a path tells folders apart best, so each round offers every path a name at its end before one
        // at its start.
        for (bool grew = true; grew;) {
            grew = false;
            for (const bool atEnd : {true, false}) {
                for (qsizetype index = 0; index < m_cuts.size(); ++index)
                    grew = keepOneMore(index, atEnd) || grew;
            }
        }
        return shown(m_cuts);
    }

private:
    QStringList shown(const QList<Cut> &cuts) const
    {
        QStringList texts;
        for (const Cut &cut : cuts)
            texts << m_render(cut.plain());
        return texts;
    }

    bool keepOneMore(qsizetype index, bool atEnd)
    {
        Cut &cut = m_cuts[index];
        if (cut.whole)
            return false;
        const Cut before = cut;
        (atEnd ? cut.tail : cut.head) += 1;
        cut.whole = cut.head + cut.tail >= cut.names.size();
        if (m_fits(shown(m_cuts)))
            return true;
        cut = before;
        return false;
    }

    // The last resort: as many characters of each shortest form as fit, the same number for every path.
    QStringList cutCharacters() const
    {
        QStringList plains;
        qsizetype longest = 0;
        for (const Cut &cut : m_cuts) {
            plains << cut.plain();
            longest = qMax(longest, plains.constLast().size());
        }
        const auto cutTo = [&](qsizetype kept) {
            QStringList texts;
            for (const QString &plain : plains)
                texts << m_render(middleCut(plain, kept));
            return texts;
        };
        return cutTo(mostThatFits(longest, [&](qsizetype kept) { return m_fits(cutTo(kept)); }));
    }

    const TextsFit &m_fits;
    Render m_render;
    QList<Cut> m_cuts;
};

} // namespace

QStringList shownPaths(const QList<QByteArray> &folders, const TextsFit &fits)
{
    QStringList paths;
    for (const QByteArray &folder : folders)
        paths << QFile::decodeName(folder);
    return Shortening(paths, fits, wrappableText).run();
}

QString shownPath(const QByteArray &folder, const TextFits &fits)
{
    return shownPaths({folder}, [&fits](const QStringList &texts) { return fits(texts.constFirst()); }).constFirst();
}

QStringList shortenedPaths(const QStringList &paths, const TextsFit &fits)
{
    return Shortening(paths, fits, [](const QString &plain) { return plain; }).run();
}
