/*
 * Turns a StopOutcome into the words shown after a stopped merge: a status sentence, a clause that
 * follows a failure's own text, and one line per touched file for the list of failures. The free
 * functions only forward to a class in an anonymous namespace, whose Q_DECLARE_TR_FUNCTIONS gives
 * tr() the StopReport context for translation.
 */
#include "merge/logic/stop_report.h"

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
        // A damaged or unremoved file outranks a removed one, so when both kinds are present only
        // the incomplete-file sentence is chosen.
        if (!outcome.damaged.isEmpty() || !outcome.notRemoved.isEmpty())
            return tr("Merge stopped: %1 copied. A file was left incomplete: click here for its name.").arg(copied);
        if (!outcome.removed.isEmpty())
            return tr("Merge stopped: %1 copied; the unfinished file was removed.").arg(copied);
        return tr("Merge stopped: %1 copied.").arg(copied);
    }

    static QString unfinished(const StopOutcome &outcome)
    {
        if (!outcome.damaged.isEmpty() || !outcome.notRemoved.isEmpty())
            return QLatin1Char(' ') + tr("A file was left incomplete: click here for its name.");
        if (!outcome.removed.isEmpty())
            return QLatin1Char(' ') + tr("The unfinished file was removed.");
        return {};
    }

    static QStringList lines(const StopOutcome &outcome)
    {
        // Damaged files come first, then those not removed, then removed ones, each path decoded
        // from the file system's bytes.
        QStringList lines;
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

QString unfinishedText(const StopOutcome &outcome)
{
    return StopReport::unfinished(outcome);
}

QStringList stoppedLines(const StopOutcome &outcome)
{
    return StopReport::lines(outcome);
}
