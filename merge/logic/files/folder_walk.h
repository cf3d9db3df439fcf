#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// What makes a folder the same folder later: its device and inode, and its birth time where the file system keeps
// one, so that another stick mounted at the same place, whose root may have the same numbers, is told apart.
struct FolderIdentity
{
    quint64 identity = 0;
    qint64 bornSeconds = 0; // 0 and 0 where the file system keeps no birth time
    qint64 bornNanoseconds = 0;

    bool operator==(const FolderIdentity &other) const
    {
        return identity == other.identity && bornSeconds == other.bornSeconds &&
               bornNanoseconds == other.bornNanoseconds;
    }
    bool operator!=(const FolderIdentity &other) const { return !(*this == other); }
    QByteArray text() const;
    static std::optional<FolderIdentity> parsed(const QByteArray &text);
};

std::optional<FolderIdentity> folderIdentity(int folder);
std::optional<FolderIdentity> folderIdentity(const QByteArray &path);
// Whether path is a folder with nothing in it.
bool isEmptyFolder(const QByteArray &path);
// Whether path is a folder holding something that the shell's "*" names: an entry not starting with a dot.
bool hasVisibleEntries(const QByteArray &path);
// Whether path holds a folder, or an entry whose kind its listing does not tell; hidden ones too. Reads the whole
// listing of a folder without one; false where it cannot be read.
bool mayHoldAFolder(const QByteArray &path);

// The folder at path, opened as a descriptor, if it is the folder with this identity; -1 otherwise. A link given as
// the path is followed: the user may have chosen one.
int openSameFolder(const QByteArray &path, const FolderIdentity &identity);

// Opens the folders on the way to entries below a root descriptor, one name at a time and never through a link, so
// that what is reached is inside the root however the tree changed. The folders of the latest path stay open for the
// next, which is mostly a neighbour.
class FolderWalk
{
public:
    explicit FolderWalk(int root) : m_root(root) {}
    ~FolderWalk();
    FolderWalk(const FolderWalk &) = delete;
    FolderWalk &operator=(const FolderWalk &) = delete;

    // The folder that holds path ("a/b/c": the folder a/b), or -1 with errno set: ENOENT when a folder on the way is
    // gone, ENOTDIR or ELOOP when one is no folder or is a link now.
    int parentOf(const QByteArray &path);
    static QByteArray nameOf(const QByteArray &path) { return path.mid(path.lastIndexOf('/') + 1); }

private:
    void closeFrom(qsizetype depth);

    int m_root;
    // The folder the latest path was in, open as the last of m_folders.
    QByteArray m_parent;
    bool m_open = false;
    QList<QByteArray> m_names;
    QList<int> m_folders;
};
