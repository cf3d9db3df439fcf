/*
 * Builds the run's outcome after an undo or a discard of kept files. With no problems it is the
 * status note with locale-formatted counts; with any problem it becomes a failure whose error log
 * lists each problem line.
 */
#include "merge/logic/undo_report.h"

#include <QCoreApplication>
#include <QLocale>

#include <climits>

namespace {

class UndoReportText
{
    Q_DECLARE_TR_FUNCTIONS(UndoReport)
};

// Caps a line count at INT_MAX, since the plural count that tr takes is an int.
int count(qsizetype lines)
{
    return int(qMin<qsizetype>(lines, INT_MAX));
}

MergeOutcome tidied(const QString &note, const QString &failure, const QStringList &problems)
{
    MergeOutcome outcome;
    if (problems.isEmpty()) {
        outcome.note = note;
        return outcome;
    }
    // Each problem becomes one line of the log that the failure text invites the user to open.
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
                                     nullptr, count(report.problems.size())),
                  report.problems);
}

MergeOutcome discardedOutcome(qint64 removed, const QStringList &problems)
{
    return tidied(UndoReportText::tr("Kept files removed: %1.").arg(QLocale().toString(removed)),
                  UndoReportText::tr("%n kept file(s) could not be removed: click here for the list.", nullptr,
                                     count(problems.size())),
                  problems);
}
