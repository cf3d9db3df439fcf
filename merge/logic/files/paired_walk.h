#pragma once

#include <QByteArray>

#include <cstddef>
#include <dirent.h>
#include <sys/types.h>
#include <vector>

// A folder as the system knows it, to recognise it when opened again by another way.
struct FolderInode
{
    dev_t device = 0;
    ino_t inode = 0;
};

// Walks a source tree and, alongside, the same folders in a destination tree, one level open above another. Each open
// level holds up to two descriptors. Deeper trees close their shallowest levels and, coming back up, open each again
// through ".." of the level below: a few opens per folder however deep the tree, and few descriptors taken from a
// program that has other uses for them.
class PairedWalk
{
public:
    // The roots may be links to folders. pathLength is the source's path as cp gets it.
    PairedWalk(const QByteArray &source, const QByteArray &destination, std::size_t pathLength);
    ~PairedWalk();
    PairedWalk(const PairedWalk &) = delete;
    PairedWalk &operator=(const PairedWalk &) = delete;

    // False when the source could not be opened.
    bool started() const { return m_started; }
    bool finished() const { return m_levels.empty(); }
    // The next name in the deepest level, or null when that level was done, and left, or could not be opened again.
    const char *next();

    // Of the deepest level: its folder, the destination's folder of the same name (-1 when there is none), the
    // length of its path as cp gets it, and whether it is the top.
    int sourceFolder() const { return ::dirfd(m_levels.back().dir); }
    int destinationFolder() const { return m_levels.back().destination; }
    std::size_t pathLength() const { return m_levels.back().pathLength; }
    bool atTop() const { return m_levels.size() == 1; }
    std::size_t depth() const { return m_levels.size() - 1; }
    // Enters the named folder of the deepest level, and its namesake in the destination where exists; false when it
    // cannot be entered.
    bool descend(const char *name, bool exists, std::size_t pathLength);
    // The name's path below the top, as in the destination.
    QByteArray relativePath(const char *name) const;
    // Folders that went missing while the walk was out of them.
    int lostFolders() const { return m_lost; }

private:
    struct Level
    {
        DIR *dir = nullptr;   // null while closed
        int destination = -1; // -1 while closed, or when the destination has no such folder
        bool inDestination = false;
        QByteArray name;
        long position = -1;         // where to go on once reopened
        std::size_t pathLength = 0; // of the folder's path as cp gets it
        FolderInode source;
        FolderInode destinationFolder; // empty when there was none to open
    };

    bool push(int folder, int destination, bool inDestination, const char *name, std::size_t pathLength);
    void leave();
    bool reopen(Level &level, int folder, int destination);
    bool reopenByName(std::size_t index);
    int openFolder(int at, const char *name);
    bool closeOldest();
    void close(Level &level);

    std::vector<Level> m_levels;
    QByteArray m_source;
    QByteArray m_destination;
    std::size_t m_open = 0;
    bool m_started = false;
    int m_lost = 0;
};
