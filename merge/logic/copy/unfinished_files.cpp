/*
 * Finds and clears away what cp was writing when a copy failed or stopped. pathsNamedBelow() picks
 * quoted paths under a folder out of an error line; unfinishedAmong() keeps those that are regular
 * files changed since the copy began and, with a source folder, sized unlike their source;
 * settleUnfinished() unlinks files the merge made and reports ones that were there before.
 * removeLinks() unlinks given symbolic links under the destination.
 */
#include "merge/logic/copy/unfinished_files.h"

#include "merge/logic/copy/cp_lines.h"
#include "merge/logic/files/file_identity.h"
#include "merge/logic/files/file_time.h"

#include <QSet>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool changedSince(const struct stat &status, const timespec &began)
{
    return !isLater(began, status.st_ctim);
}

QByteArray absolute(const QByteArray &path)
{
    QByteArray made = path;
    if (!made.startsWith('/')) {
        char here[PATH_MAX];
        // A relative path gets the current folder before it; if getcwd fails it stays relative.
        made.prepend(::getcwd(here, sizeof here) ? QByteArray(here) + '/' : QByteArray());
    }
    // Trailing slashes go but / itself stays: /a/b// becomes /a/b.
    while (made.size() > 1 && made.endsWith('/'))
        made.chop(1);
    return made;
}

QByteArray below(const QByteArray &folder)
{
    return folder.endsWith('/') ? folder : folder + '/';
}

} // namespace

CopyFolders copyFolders(const QByteArray &source, const QByteArray &destination)
{
    return {absolute(source), absolute(destination)};
}

QList<QByteArray> pathsNamedBelow(QStringView line, const QByteArray &folder)
{
    const QByteArray prefix = below(folder);
    QList<QByteArray> paths;
    // A quote inside the translated words may start a word that is no name; the next quote is tried then.
    for (qsizetype at = 0; at < line.size(); ++at) {
        const QChar c = line[at];
        if (c != u'\'' && c != u'"' && c != u'$')
            continue;
        const ShellWord word = unquoteShellWord(line, at);
        // A word must start with folder/ and go on after it, so the folder itself is skipped; an
        // empty folder makes the prefix /, which any absolute path passes.
        if (word.end < 0 || !word.bytes.startsWith(prefix) || word.bytes.size() == prefix.size())
            continue;
        paths << word.bytes;
        // The search resumes just past the word, so quotes inside a name are not tried again.
        at = word.end - 1;
    }
    return paths;
}

QList<UnfinishedFile> unfinishedAmong(const QList<QByteArray> &named, const CopyFolders &folders, const timespec &began)
{
    QList<UnfinishedFile> files;
    QSet<quint64> seen;
    const QByteArray destination = below(folders.destination);
    for (const QByteArray &path : named) {
        struct stat status;
        if (::lstat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode) || !changedSince(status, began))
            continue;
        if (!folders.source.isEmpty()) {
            struct stat source;
            // The same relative path under the source: with destination /d and source /s, /d/x/f
            // pairs with /s/x/f.
            const QByteArray sourcePath = below(folders.source) + path.mid(destination.size());
            // An equal size is taken as a finished copy; a path outside the destination or without
            // a regular source file is skipped too.
            if (!path.startsWith(destination) || ::lstat(sourcePath.constData(), &source) != 0 ||
                !S_ISREG(source.st_mode) || source.st_size == status.st_size)
                continue;
        }
        // A file named twice, as by a failed write and then by its close, counts once.
        const quint64 identity = fileIdentity(status.st_dev, status.st_ino);
        if (!seen.contains(identity)) {
            seen.insert(identity);
            files << UnfinishedFile{path, status.st_dev, status.st_ino, qint64(status.st_size)};
        }
    }
    return files;
}

StopOutcome settleUnfinished(const QList<UnfinishedFile> &files, const ExistedBefore &existedBefore, bool keptAside)
{
    StopOutcome outcome;
    for (const UnfinishedFile &file : files) {
        struct stat status;
        if (::lstat(file.path.constData(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        // With a known inode, a path that now holds another file is left alone; inode 0 means only
        // the name is known.
        if (file.inode != 0 && (status.st_dev != file.device || status.st_ino != file.inode))
            continue;
        // A file that existed before is never unlinked: without keptAside it is reported as
        // damaged, with keptAside not at all.
        if (existedBefore && existedBefore(status.st_dev, status.st_ino)) {
            if (!keptAside)
                outcome.damaged << file.path;
        } else if (::unlink(file.path.constData()) == 0) {
            outcome.removed << file.path;
            // copiedBytes starts at 0 here, so it ends as minus the sizes of the files removed.
            outcome.copiedBytes -= file.size;
        } else {
            outcome.notRemoved << file.path;
        }
    }
    return outcome;
}

int removeLinks(const QByteArray &destination, const QList<QByteArray> &links)
{
    int removed = 0;
    for (const QByteArray &link : links) {
        const QByteArray path = destination + '/' + link;
        struct stat status;
        // lstat does not follow the link, so only a path that is still a link itself is unlinked;
        // anything else stays.
        if (::lstat(path.constData(), &status) == 0 && S_ISLNK(status.st_mode) && ::unlink(path.constData()) == 0)
            ++removed;
    }
    return removed;
}
