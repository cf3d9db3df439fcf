/*
 * Turns a copy's exit into a message for the user: a crash says the copy was stopped, known exit
 * codes get fixed texts, and any other code shows cp's last error line or else the number.
 */
#include "merge/shell_copy.h"

namespace {

QString withErrorLine(const QString &text, const QString &lastErrorLine)
{
    return lastErrorLine.isEmpty() ? text : text + QStringLiteral(" ") + lastErrorLine;
}

} // namespace

QString failureText(int exitCode, QProcess::ExitStatus status, const QString &lastErrorLine)
{
    // A crash ignores the exit code, which carries no meaning then, and adds the last error line
    // when there is one.
    if (status == QProcess::CrashExit)
        return withErrorLine(ShellCopy::tr("Merge failed: the copy was stopped before it finished."), lastErrorLine);
    switch (exitCode) {
    case SourceNotFolder:
        return ShellCopy::tr("Merge failed: the source folder no longer exists.");
    case DestinationNotFolder:
        return ShellCopy::tr("Merge failed: the destination is no longer a folder. Nothing was copied.");
    case SameFolder:
        return ShellCopy::tr("Merge refused: source and destination are the same folder. Nothing was copied.");
    case DestinationInsideSource:
        return ShellCopy::tr("Merge refused: the destination lies inside the source folder. Nothing was copied.");
    case NothingToCopy:
        return ShellCopy::tr("Nothing to copy: the source folder is empty (names beginning with a dot are skipped).");
    default:
        // Example: code 1 with no error line gives the text that the copy ended with status 1.
        if (lastErrorLine.isEmpty())
            return ShellCopy::tr("Merge failed: the copy ended with status %1.").arg(exitCode);
        return ShellCopy::tr("Merge failed: %1").arg(lastErrorLine);
    }
}
