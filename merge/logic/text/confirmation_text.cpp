/*
 * Builds the question asked before a merge with its source and destination paths, letting
 * shownPaths shorten both until each path and the whole message fit.
 */
#include "merge/logic/text/confirmation_text.h"

#include "merge/logic/text/shown_path.h"

#include <QCoreApplication>

namespace {

QString withFolders(const QString &question, const QStringList &paths)
{
    QString text = question;
    // The question's own line break ends it; a translation without one still gets its own line.
    if (!text.endsWith(QLatin1Char('\r')) && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\r');
    return text + QCoreApplication::translate("Window1", "Everything in “%1” will be copied into “%2”.")
                      .arg(paths.at(0), paths.at(1));
}

} // namespace

QString confirmationText(const QString &question, const QByteArray &source, const QByteArray &destination,
                         const TextFits &pathFits, const TextFits &messageFits)
{
    // The test lays out the full message with the candidate paths, so shortening stops only once
    // the question and the folders line fit together.
    const QStringList paths = shownPaths({source, destination}, [&](const QStringList &shown) {
        return pathFits(shown.at(0)) && pathFits(shown.at(1)) && messageFits(withFolders(question, shown));
    });
    return withFolders(question, paths);
}
