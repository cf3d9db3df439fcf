#include "merge/logic/text/check_report.h"

#include "merge/logic/text/plural_count.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QStringList>

// Builds the words shown during and after the check that compares copies with their sources: the
// status sentences, a progress line, and one line per faulty copy. Counts go through pluralCount
// into %Ln so a translation can pick its plural forms, while %L1 adds the locale's digit grouping.
QString checkText(const CopyCheckResult &result)
{
    QStringList sentences;
    // A stopped check reports how far it got instead of a verdict, but the problem sentences below
    // are still added: stopped after 40 of 100 with 2 differing gives both sentences.
    if (result.stopped)
        sentences << CopyCheck::tr("Check stopped: %L1 of %L2 copies compared.").arg(result.compared).arg(result.files);
    else if (!result.hasProblems())
        sentences << (result.files == 0
                          ? CopyCheck::tr("No file was copied, so there was nothing to check.")
                          : CopyCheck::tr("All %Ln copies match their source.", nullptr, pluralCount(result.matching)));
    if (result.differing > 0)
        sentences << CopyCheck::tr("%Ln copies differ from their source.", nullptr, pluralCount(result.differing));
    if (result.unreadable > 0)
        sentences << CopyCheck::tr("%Ln files could not be read for the check.", nullptr,
                                   pluralCount(result.unreadable));
    if (result.changed > 0)
        sentences << CopyCheck::tr("%Ln files changed in the source during the merge.", nullptr,
                                   pluralCount(result.changed));
    if (result.listLost)
        sentences << CopyCheck::tr("Not every copy could be checked: the temporary folder is full or cannot be "
                                   "written.");
    return sentences.join(QLatin1Char(' '));
}

QString checkProgressText(const ProgressFigures &f)
{
    // A negative total means the total is not known yet, so only the bare phrase is shown.
    if (f.itemsTotal < 0)
        return CopyCheck::tr("Checking the copies ...");
    QStringList parts;
    parts << CopyCheck::tr("Checking: %L1 of %L2 files").arg(f.itemsDone).arg(f.itemsTotal)
          << CopyCheck::tr("%1%").arg(QLocale().toString(qMax(0, f.percent)))
          << CopyCheck::tr("%1 of %2")
                 .arg(QLocale().formattedDataSize(f.bytesDone), QLocale().formattedDataSize(f.bytesTotal));
    // A negative time left means no estimate, and that part is left out.
    if (f.secondsLeft >= 0)
        parts << timeLeftText(f.secondsLeft);
    return parts.join(QStringLiteral(" · "));
}

QString problemLine(CopyVerdict verdict, const QByteArray &source, const QByteArray &destination, const QString &reason)
{
    // Each verdict names the side its problem concerns: the copy for Differs and an unreadable
    // copy, the source for Changed and an unreadable source.
    switch (verdict) {
    case CopyVerdict::Differs:
        return CopyCheck::tr("Differs from its source: %1").arg(QFile::decodeName(destination));
    case CopyVerdict::Changed:
        return CopyCheck::tr("Changed in the source during the merge: %1").arg(QFile::decodeName(source));
    case CopyVerdict::DestinationUnreadable:
        return CopyCheck::tr("Could not be read for the check (%1): %2").arg(reason, QFile::decodeName(destination));
    case CopyVerdict::SourceUnreadable:
        return CopyCheck::tr("Its source could not be read for the check (%1): %2")
            .arg(reason, QFile::decodeName(source));
    default:
        return {};
    }
}
