#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>

#include <algorithm>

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

// Whether every process of the group is stopped or ended. A shell that started a command with vfork waits in D until
// the child has run exec; a child stopped before that holds its shell there, and the pair is as frozen as can be.
inline bool processGroupFrozen(pid_t group)
{
    QHash<QByteArray, QByteArray> stateOf;
    QList<std::pair<QByteArray, QByteArray>> parentOf;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields.at(2).toInt() == group) {
            stateOf.insert(entry.toLatin1(), fields.at(0));
            parentOf.append({entry.toLatin1(), fields.at(1)});
        }
    }
    const auto heldByStoppedChild = [&](const QByteArray &pid) {
        return std::any_of(parentOf.cbegin(), parentOf.cend(),
                           [&](const auto &child) { return child.second == pid && stateOf.value(child.first) == "T"; });
    };
    return !stateOf.isEmpty() && std::all_of(stateOf.keyBegin(), stateOf.keyEnd(), [&](const QByteArray &pid) {
        const QByteArray state = stateOf.value(pid);
        return state == "T" || state == "Z" || (state == "D" && heldByStoppedChild(pid));
    });
}
