#pragma once

#include <QByteArray>

// How the files of a generated tree are laid out under its root.
enum class TreeLayout
{
    Flat,    // every file straight in the root
    Folders, // 100 files to a folder, folders in the root
    Nested,  // 100 files to a folder, folders grouped under ten top-level folders
    Wide,    // 100 files to a folder, folders grouped under a hundred top-level folders
    Names,   // like Folders, with long non-ASCII names for folders and files
    Camera,  // every file straight in the root, with camera-style names of 42 characters: far more than one command
             // line can carry once there are many
};

// Reads "flat", "folders", "nested", "wide", "names" or "camera"; false for anything else.
bool parseTreeLayout(const QByteArray &name, TreeLayout *layout);

// Creates root and fills it with files of fileSize bytes each. Returns false at the first failure, with errno set.
bool makeTree(const QByteArray &root, TreeLayout layout, int files, qint64 fileSize);
