#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs "sh -n" and "shellcheck -s sh" on a script file; empty when both pass, else what the first that failed said.
inline QString shellCheckFailure(const QString &script)
{
    for (const QStringList &check :
         {QStringList{QStringLiteral("sh"), QStringLiteral("-n"), script},
          QStringList{QStringLiteral("shellcheck"), QStringLiteral("-s"), QStringLiteral("sh"), script}}) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(check.first(), check.mid(1));
        if (!process.waitForFinished(30000))
            return check.first() + QStringLiteral(" did not run");
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return check.first() + QStringLiteral(": ") + QString::fromUtf8(process.readAll());
    }
    return {};
}
