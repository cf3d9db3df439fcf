/*
 * Turns cp's output into lines for a small display: cutLines splits each read into whole lines and
 * carries the unfinished tail to the next read, and latestLinesThatFit keeps the newest lines that
 * fit together, shortening only a lone line that is too long.
 */
#include "merge/logic/text/output_lines.h"

#include "merge/logic/text/shown_path.h"

namespace {

// A line too long for its room: the paths in it give up names in their middle, as the path labels do, so that
// "'/home/…/source/a.txt' -> '/home/…/target/a.txt'" keeps both ends of each; characters go only after that.
QString shortenedLine(const QString &line, const TextFits &fits)
{
    QStringList words = line.split(QLatin1Char(' '));
    QList<qsizetype> pathWords;
    QStringList paths;
    for (qsizetype index = 0; index < words.size(); ++index) {
        // A word with two or more slashes counts as a path, so "a/b" stays whole while
        // "'/home/a.txt'" can be shortened.
        if (words.at(index).count(QLatin1Char('/')) >= 2) {
            pathWords << index;
            paths << words.at(index);
        }
    }
    const auto withPaths = [&](const QStringList &shortened) {
        for (qsizetype index = 0; index < pathWords.size(); ++index)
            words[pathWords.at(index)] = shortened.at(index);
        return words.join(QLatin1Char(' '));
    };
    const QString shortened =
        withPaths(shortenedPaths(paths, [&](const QStringList &shown) { return fits(withPaths(shown)); }));
    if (fits(shortened))
        return shortened;
    // When shortened paths are not enough, mostThatFits picks how many characters middleCut keeps,
    // searching below the line's full length.
    return middleCut(shortened, mostThatFits(shortened.size() - 1,
                                             [&](qsizetype kept) { return fits(middleCut(shortened, kept)); }));
}

} // namespace

OutputLines cutLines(const QString &rest, const QString &chunk)
{
    OutputLines cut;
    const qsizetype lastBreak = chunk.lastIndexOf(QLatin1Char('\n'));
    if (lastBreak < 0) {
        cut.rest = rest + chunk;
        return cut;
    }
    // Only text up to the last break is split: rest "ab" and chunk "c\nd\ne" give lines "abc" and
    // "d", and rest "e".
    cut.lines = (rest + chunk.left(lastBreak)).split(QLatin1Char('\n'));
    cut.rest = chunk.mid(lastBreak + 1);
    return cut;
}

QString latestLinesThatFit(const QStringList &lines, const TextFits &fits)
{
    QString shown;
    for (qsizetype index = lines.size() - 1; index >= 0; --index) {
        const QString &line = lines.at(index);
        if (line.trimmed().isEmpty())
            continue;
        if (shown.isEmpty()) {
            shown = fits(line) ? line : shortenedLine(line, fits);
            continue;
        }
        const QString more = line + QLatin1Char('\n') + shown;
        // Lines are added from the newest back only while the whole block fits, so an older line
        // never shows above a gap.
        if (!fits(more))
            break;
        shown = more;
    }
    return shown;
}
