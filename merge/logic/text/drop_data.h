#pragma once

#include <QByteArray>

class QMimeData;

// Follows symbolic links, as a person dropping a link to a folder expects.
bool isFolder(const QByteArray &path);

// The first folder a drag carries, as the file system's bytes, or empty when its first item is not a local folder.
QByteArray folderFromMimeData(const QMimeData *mime);
