/*
 * Turns a StopOutcome into the words shown after a stopped merge: a status sentence with the bytes
 * copied, a sentence to add after a failure, and one line per file. Damaged and not-removed files
 * count together as left incomplete and take precedence over removed ones, so a sentence never
 * names both kinds.
 */
#include "merge/logic/copy/stop_report.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

namespace {

class StopReport
{
    Q_DECLARE_TR_FUNCTIONS(StopReport)

public:
    static QString text(const StopOutcome &outcome)
    {
        const QString copied = QLocale().formattedDataSize(outcome.copiedBytes);
        const qsizetype left = outcome.damaged.size() + outcome.notRemoved.size();
        // One damaged file and two removed ones read as a single file left incomplete.
        if (left == 1)
            return tr("Merge stopped: %1 copied. A file was left incomplete: click here for its name.").arg(copied);
        // The count goes through tr() as %n so a translation can pick its plural form; %1 is then
        // the size.
        if (left > 1)
            return tr("Merge stopped: %1 copied. %n files were left incomplete: click here for their names.", nullptr,
                      int(left))
                .arg(copied);
        if (outcome.removed.size() == 1)
            return tr("Merge stopped: %1 copied; the unfinished file was removed.").arg(copied);
        // A shared merge stops every cp, each inside a file of its own.
        if (outcome.removed.size() > 1)
            return tr("Merge stopped: %1 copied; the %n unfinished files were removed.", nullptr,
                      int(outcome.removed.size()))
                .arg(copied);
        return tr("Merge stopped: %1 copied.").arg(copied);
    }

    static QString unfinished(const StopOutcome &outcome)
    {
        const qsizetype left = outcome.damaged.size() + outcome.notRemoved.size();
        if (left == 1)
            return tr("A file was left incomplete: click here for its name.");
        if (left > 1)
            return tr("%n files were left incomplete: click here for their names.", nullptr, int(left));
        if (outcome.removed.size() == 1)
            return tr("The unfinished file was removed.");
        if (outcome.removed.size() > 1)
            return tr("The %n unfinished files were removed.", nullptr, int(outcome.removed.size()));
        // Empty when the stop touched no file, so withUnfinishedText() returns the failure
        // unchanged.
        return {};
    }

    static QStringList lines(const StopOutcome &outcome)
    {
        QStringList lines;
        // Damaged files first, then those not removed, then removed ones, each in its list's
        // order.
        for (const QByteArray &path : outcome.damaged)
            lines << tr("Damaged, its old content was only partly overwritten: %1").arg(QFile::decodeName(path));
        for (const QByteArray &path : outcome.notRemoved)
            lines << tr("Unfinished, and it could not be removed: %1").arg(QFile::decodeName(path));
        for (const QByteArray &path : outcome.removed)
            lines << tr("Removed, as its copy was not finished: %1").arg(QFile::decodeName(path));
        return lines;
    }
};

} // namespace

QString stoppedText(const StopOutcome &outcome)
{
    return StopReport::text(outcome);
}

QString withUnfinishedText(const QString &failure, const StopOutcome &outcome)
{
    const QString unfinished = StopReport::unfinished(outcome);
    if (unfinished.isEmpty())
        return failure;
    // The failure may end in cp's own line, which has no full stop of its own.
    static const QString sentenceEnds = QStringLiteral(".!?…");
    // A failure ending in . ! ? or … gets only a space before the added sentence; otherwise a full
    // stop closes it first: "disk full" becomes "disk full. The unfinished file was removed."
    const bool ended = failure.isEmpty() || sentenceEnds.contains(failure.back());
    return failure + (ended ? QStringLiteral(" ") : QStringLiteral(". ")) + unfinished;
}

QStringList stoppedLines(const StopOutcome &outcome)
{
    return StopReport::lines(outcome);
}
