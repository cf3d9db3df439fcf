#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <sys/types.h>

// The states of the processes of a group ("S", "T", "Z", ...), read apart from the program's own reader. Ended
// processes stay as "Z" until their new parent collects them, which in some containers never happens.
inline QList<QByteArray> processGroupStates(pid_t group)
{
    QList<QByteArray> states;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields.at(2).toInt() == group)
            states << fields.at(0);
    }
    return states;
}

// Whether any process of the group still runs.
inline bool processGroupRuns(pid_t group)
{
    const QList<QByteArray> states = processGroupStates(group);
    return std::any_of(states.cbegin(), states.cend(), [](const QByteArray &state) { return state != "Z"; });
}
