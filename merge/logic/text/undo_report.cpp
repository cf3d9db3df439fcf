/*
 * Turns an undo or discard report into the run's outcome, and words the question asked before an
 * undo. tidied picks one of three endings: a refusal fails with the first problem as its reason,
 * no problems gives the success note, and any other report fails with a text that leads to an
 * error log holding every problem line.
 */
#include "merge/logic/text/undo_report.h"

#include "merge/logic/text/plural_count.h"

#include <QCoreApplication>
#include <QLocale>

namespace {

// Holds only the translation context, so its strings are looked up under UndoReport.
class UndoReportText
{
    Q_DECLARE_TR_FUNCTIONS(UndoReport)
};

MergeOutcome tidied(const QString &note, const QString &failure, const UndoReport &report)
{
    const QStringList &problems = report.problems;
    MergeOutcome outcome;
    if (report.refused) {
        outcome.ending = MergeOutcome::Ending::Failed;
        // value(0) gives an empty string when a refused report lists no problem.
        outcome.failure = problems.value(0);
        return outcome;
    }
    if (problems.isEmpty()) {
        outcome.note = note;
        return outcome;
    }
    auto errors = std::make_shared<ErrorLog>();
    for (const QString &line : problems)
        errors->addLine(line);
    outcome.ending = MergeOutcome::Ending::Failed;
    outcome.failure = failure;
    outcome.errors = errors;
    return outcome;
}

} // namespace

MergeOutcome undoneOutcome(const UndoReport &report)
{
    const QLocale locale;
    return tidied(UndoReportText::tr("Merge undone. Items removed: %1. Kept files put back: %2.")
                      .arg(locale.toString(report.removed), locale.toString(report.restored)),
                  UndoReportText::tr("Merge undone, except for %n item(s) left as they were: click here for the list.",
                                     nullptr, pluralCount(report.problems.size())),
                  report);
}

MergeOutcome discardedOutcome(const UndoReport &report)
{
    return tidied(UndoReportText::tr("Kept files removed: %1.").arg(QLocale().toString(report.removed)),
                  UndoReportText::tr("%n kept file(s) could not be removed: click here for the list.", nullptr,
                                     pluralCount(report.problems.size())),
                  report);
}

QString undoQuestion(const QString &destination, const KeptCounts &counts)
{
    // The two halves are counted separately, so each gets its own plural form before they are
    // joined into one question.
    const QString made =
        UndoReportText::tr("The %n item(s) it made will be removed", nullptr, pluralCount(counts.made));
    const QString replaced = UndoReportText::tr("%n replaced file(s) put back.", nullptr, pluralCount(counts.replaced));
    return UndoReportText::tr("Undo the merge into “%1”? %2 and %3").arg(destination, made, replaced);
}
