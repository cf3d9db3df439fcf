#pragma once

#include "merge/logic/copy/copy_command.h"

// Whether a merge must be refused before anything is copied: SameFolder, DestinationInsideSource (where cp would
// copy the tree into itself) or CopySucceeded when neither. Folders are compared by their canonical paths, so
// symbolic links do not hide a clash, and then by device and inode, so bind mounts do not either; a folder that
// cannot be resolved is left for the copy to report.
CopyExit folderClash(const QByteArray &source, const QByteArray &destination);

// The judgement by two canonical paths alone, as text.
CopyExit canonicalClash(const QByteArray &source, const QByteArray &destination);

// The path with every symbolic link, "." and ".." resolved, or empty when it cannot be resolved.
QByteArray canonicalPath(const QByteArray &path);
