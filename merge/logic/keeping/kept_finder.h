#pragma once

#include "merge/logic/files/folder_walk.h"

#include <QByteArray>
#include <QHash>
#include <QList>

// Finds the file that cp kept for a path: the name cp reported, if the file there is still the one it kept, or else
// among the "name.~N~" beside the path the one that is the file the scan saw there, by its identity. cp numbers on
// from the highest number there, so the numbers are tried in turn; a folder is read only where one is missing, and
// only once.
class KeptFinder
{
public:
    struct Found
    {
        QByteArray name; // in parent (the open folder of path); empty when there is none
        quint64 identity = 0;
    };
    Found kept(int parent, const QByteArray &path, quint64 identity, const QByteArray &reported = {},
               quint64 reportedIdentity = 0);

private:
    QByteArray probed(int parent, const QByteArray &name, quint64 identity) const;
    QHash<quint64, QList<QByteArray>> keptIn(int parent) const;

    QHash<QByteArray, QHash<quint64, QList<QByteArray>>> m_folders;
};

// "name.~N~": the names cp gives the files it keeps.
bool isKeptName(const QByteArray &name);
