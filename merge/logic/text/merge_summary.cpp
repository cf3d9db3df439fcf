/*
 * Writes the confirmation's second paragraph from the scan counts: what will be copied, whether
 * times are kept, what meets existing destination files under the chosen rule, and what will fail.
 * Each helper adds a sentence only for the counts above zero, apart from the replaced line, and
 * mergeSummaryText joins them with line breaks in that order. MergeSummary has no members; it only
 * gives tr() its translation context.
 */
#include "merge/logic/text/merge_summary.h"

#include "merge/logic/text/plural_count.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

namespace {

class MergeSummary
{
    Q_DECLARE_TR_FUNCTIONS(MergeSummary)
};

QString size(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes);
}

QString whatIsCopied(const ScanCounts &scan)
{
    // With no items the parts list would be empty, so a separate sentence stands instead of "To
    // copy: .".
    if (scan.items() == 0)
        return MergeSummary::tr("Nothing to copy.");
    QStringList parts;
    // Only kinds with a nonzero count get a part: 3 files and 1 link with no folders give two
    // parts joined by a comma, the files' part carrying their total size.
    if (scan.files > 0)
        parts << MergeSummary::tr("%Ln file(s)", nullptr, pluralCount(scan.files)) + QStringLiteral(" (") +
                     size(scan.bytes) + QLatin1Char(')');
    if (scan.folders > 0)
        parts << MergeSummary::tr("%Ln new folder(s)", nullptr, pluralCount(scan.folders));
    if (scan.links > 0)
        parts << MergeSummary::tr("%Ln link(s)", nullptr, pluralCount(scan.links));
    return MergeSummary::tr("To copy: %1.").arg(parts.join(QStringLiteral(", ")));
}

QStringList whatIsReplaced(const ScanCounts &scan, const CopyOptions &options)
{
    const ExistingFiles rule = options.rule;
    QStringList lines;
    // The replaced count always gives a line, so the paragraph says outright when nothing will be
    // replaced.
    if (scan.replaced > 0)
        lines << MergeSummary::tr("%Ln file(s) in the destination will be replaced.", nullptr,
                                  pluralCount(scan.replaced));
    else
        lines << MergeSummary::tr("No file in the destination will be replaced.");
    if (scan.linksReplaced > 0)
        lines << MergeSummary::tr("%Ln link(s) in the destination will be replaced, not what they point to.", nullptr,
                                  pluralCount(scan.linksReplaced));
    // cp would open them for writing. Without kept files they are removed before it starts; with them, cp renames them.
    if (scan.specialsReplaced > 0 && !options.keepReplaced)
        lines << MergeSummary::tr("Warning: pipes, sockets or device files where source files land: %L1. cp would wait "
                                  "on a pipe or write into a device, so they are removed before it starts.")
                     .arg(scan.specialsReplaced);
    else if (scan.specialsReplaced > 0)
        lines << MergeSummary::tr("Warning: pipes, sockets or device files where source files land: %L1. They are set "
                                  "aside with the replaced files, and Undo Merge puts them back.")
                     .arg(scan.specialsReplaced);
    // Under Replace nothing is left as it is, so the rule line and its count of kept files appear
    // only for the other rules.
    if (rule != ExistingFiles::Replace)
        lines << MergeSummary::tr("Rule: %1 (%Ln file(s) left as they are).", nullptr, pluralCount(scan.kept))
                     .arg(existingFilesName(rule));
    // The same-file and quarter-hour lines appear only under ReplaceOlder, where times decide,
    // even if the scan counted them under another rule.
    if (rule == ExistingFiles::ReplaceOlder && scan.same > 0)
        lines << MergeSummary::tr("%Ln file(s) are the same on both sides (same size and time) and will be left.",
                                  nullptr, pluralCount(scan.same));
    if (rule == ExistingFiles::ReplaceOlder && scan.offByHours > 0)
        lines << MergeSummary::tr(
            "%Ln file(s) to copy have the size of their copy, whose time reads older by whole quarter hours: FAT keeps "
            "local time, so after a change of time zone or of summer time kept times read so, and such files are "
            "copied again.",
            nullptr, pluralCount(scan.offByHours));
    if (scan.newerInDestination > 0)
        lines << MergeSummary::tr("Warning: %Ln newer file(s) in the destination will be overwritten by older ones.",
                                  nullptr, pluralCount(scan.newerInDestination));
    return lines;
}

QStringList whatGoesWrong(const ScanCounts &scan)
{
    QStringList lines;
    if (scan.clashes > 0)
        lines << MergeSummary::tr("%Ln item(s) will be refused: a folder and a file share the name.", nullptr,
                                  pluralCount(scan.clashes));
    if (scan.danglingLinks > 0)
        lines << MergeSummary::tr("%Ln link(s) in the destination lead nowhere: cp will refuse to write through them.",
                                  nullptr, pluralCount(scan.danglingLinks));
    if (scan.unreadableFolders > 0)
        lines << MergeSummary::tr("%Ln folder(s) cannot be read.", nullptr, pluralCount(scan.unreadableFolders));
    if (scan.unreadableFiles > 0)
        lines << MergeSummary::tr("%Ln file(s) cannot be read and will not be copied.", nullptr,
                                  pluralCount(scan.unreadableFiles));
    if (scan.tooDeep > 0)
        lines << MergeSummary::tr("%Ln item(s) lie too deep for cp and will not be copied: their paths are too long.",
                                  nullptr, pluralCount(scan.tooDeep));
    // fits() decides; the line gives both the needed and the free space in the locale's units.
    if (!scan.fits())
        lines << MergeSummary::tr("Not enough space: %1 needed, %2 free.")
                     .arg(size(scan.spaceNeeded), size(scan.spaceFree));
    return lines;
}

} // namespace

QString countingText(qint64 itemsSoFar)
{
    // Zero or less shows no count, as the scan has seen nothing yet.
    if (itemsSoFar <= 0)
        return MergeSummary::tr("Counting what the merge will copy ...");
    return MergeSummary::tr("Counting what the merge will copy ... %L1 so far").arg(itemsSoFar);
}

QString mergeSummaryText(const ScanCounts &scan, const CopyOptions &options)
{
    QStringList lines{whatIsCopied(scan)};
    // The times line sits right after what is copied and before the lines on replacement and
    // failure.
    if (options.keepTimes)
        lines << MergeSummary::tr(
            "Times are kept: each file, link and folder copied, and each folder merged into, gets "
            "the modification and access times of its source.");
    return (lines + whatIsReplaced(scan, options) + whatGoesWrong(scan)).join(QLatin1Char('\n'));
}
