#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <algorithm>

#include <sys/types.h>

// A process of a group, as /proc says: its id, its state ("S", "T", "Z", ...) and its parent's id.
struct GroupProcess
{
    QByteArray pid;
    QByteArray state;
    QByteArray parent;
};

// The processes of a group, read apart from the program's own reader. Ended processes stay as "Z" until their new
// parent collects them, which in some containers never happens.
inline QList<GroupProcess> processGroup(pid_t group)
{
    QList<GroupProcess> processes;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields.at(2).toInt() == group)
            processes.append({entry.toLatin1(), fields.at(0), fields.at(1)});
    }
    return processes;
}

inline QList<QByteArray> processGroupStates(pid_t group)
{
    QList<QByteArray> states;
    for (const GroupProcess &process : processGroup(group))
        states << process.state;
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
    const QList<GroupProcess> processes = processGroup(group);
    const auto heldByStoppedChild = [&processes](const QByteArray &pid) {
        return std::any_of(processes.cbegin(), processes.cend(),
                           [&pid](const GroupProcess &child) { return child.parent == pid && child.state == "T"; });
    };
    return !processes.isEmpty() && std::all_of(processes.cbegin(), processes.cend(), [&](const GroupProcess &process) {
        return process.state == "T" || process.state == "Z" ||
               (process.state == "D" && heldByStoppedChild(process.pid));
    });
}
