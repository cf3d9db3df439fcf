/*
 * Creates, adopts and finishes the file that records a merge whose replaced files are kept. create
 * writes the header lines (source, destination, the destination's folder identity) and then
 * appends the scan's entries. adopt reads an abandoned record back one line at a time and rebuilds
 * its KeptMerge only if every line passes its check. markEnded appends a single ended line. An
 * exclusive non-blocking flock on the open descriptor marks a record as owned, and closing the
 * descriptor in closeRecord drops that lock.
 */
#include "merge/logic/keeping/kept_record.h"

#include "merge/logic/keeping/kept_entries.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 3: the copy's end writes its lines in the order of the scan's.
constexpr char kHeader[] = "Varrel kept files 3\n";

// A record left by a program that died during its merge carries only the time it was last renewed: whatever cp wrote
// until the program's end counts as the merge's.
constexpr time_t kRenewSlackSeconds = 2;

// A lock that is already held fails at once instead of waiting, so -1 means the file is missing,
// unreadable or held by a running program.
int openLocked(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QByteArray headerField(const QByteArray &line, const char *name)
{
    // Skips the name and the space after it: "folder X" gives "X".
    return line.mid(qsizetype(qstrlen(name)) + 1);
}

bool isAbsolute(const QByteArray &path)
{
    return path.startsWith('/') && !path.contains('\0');
}

bool isHeader(QByteArrayView line)
{
    return line.startsWith("source ") || line.startsWith("destination ") || line.startsWith("folder ");
}

// A header line, checked.
bool readHeader(QByteArrayView view, QByteArray *source, KeptMerge *merge)
{
    const QByteArray line = view.toByteArray();
    // Only lines that isHeader accepts reach this function, so a line that is neither source nor
    // destination is the folder line. A repeated header line overwrites the earlier one.
    if (line.startsWith("source ")) {
        *source = QByteArray::fromPercentEncoding(headerField(line, "source"));
        return isAbsolute(*source);
    }
    if (line.startsWith("destination ")) {
        merge->destination = QByteArray::fromPercentEncoding(headerField(line, "destination"));
        return isAbsolute(merge->destination);
    }
    const std::optional<FolderIdentity> folder = FolderIdentity::parsed(headerField(line, "folder"));
    if (folder)
        merge->folder = *folder;
    return folder.has_value();
}

bool readEnded(QByteArrayView line, KeptMerge *merge)
{
    const QList<QByteArray> fields = line.toByteArray().split(' ');
    bool seconds = false;
    bool nanoseconds = false;
    merge->ended = {time_t(fields.value(1).toLongLong(&seconds)), fields.value(2).toLong(&nanoseconds)};
    // Accepts exactly "ended SEC NSEC"; a missing field reads as empty and fails its conversion.
    return fields.size() == 3 && seconds && nanoseconds;
}

} // namespace

KeptRecord::~KeptRecord()
{
    closeRecord();
}

QString KeptRecord::stateFolder()
{
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative or unset XDG_STATE_HOME is passed over in favour of ~/.local/state.
    const QString base = QDir::isAbsolutePath(state) ? state : QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/varrel");
}

QStringList KeptRecord::abandoned()
{
    QStringList found;
    const QDir records(stateFolder());
    // Sorted by modification time, newest first; renew is what keeps that time fresh.
    for (const QString &name : records.entryList({QStringLiteral("merge-*.record")}, QDir::Files, QDir::Time)) {
        const QString path = records.filePath(name);
        // The lock here is only a probe: closing the descriptor at once releases it, and adopt
        // locks the file again.
        if (const int fd = openLocked(path, O_RDONLY); fd >= 0) {
            ::close(fd);
            found << path;
        }
    }
    return found;
}

bool KeptRecord::create(const QByteArray &source, const QByteArray &destination, LineSpill &entries)
{
    closeRecord();
    const std::optional<FolderIdentity> folder = folderIdentity(destination);
    if (!folder || !entries.flush() || !QDir().mkpath(stateFolder()))
        return false;
    QByteArray path = QFile::encodeName(stateFolder() + QStringLiteral("/merge-XXXXXX.record"));
    // The 7 is the length of ".record", the suffix that mkostemps leaves after the XXXXXX it fills
    // in. O_APPEND makes every later write to the descriptor land at the end of the file.
    const int fd = ::mkostemps(path.data(), 7, O_CLOEXEC | O_APPEND);
    if (fd < 0)
        return false;
    // Stored before the lock is taken so that closeRecord closes it on any failure below; the file
    // is then unlinked, so no half-written record is left.
    m_fd = fd;
    const QByteArray header = kHeader + ("source " + source.toPercentEncoding("/") + '\n') +
                              ("destination " + destination.toPercentEncoding("/") + '\n') +
                              ("folder " + folder->text() + '\n');
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !writeAll(fd, header) || !appendFile(fd, entries.fd())) {
        ::unlink(path.constData());
        closeRecord();
        return false;
    }
    m_path = QFile::decodeName(path);
    // The entries start right after the header; -1 means there is no ended line yet.
    m_merge = KeptMerge{destination, *folder, fd, qint64(header.size()), -1, {}, false};
    return true;
}

bool KeptRecord::adopt(const QString &path)
{
    closeRecord();
    const int fd = openLocked(path, O_RDWR | O_APPEND);
    struct stat renewed;
    if (fd < 0 || ::fstat(fd, &renewed) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    // Header lines, then entries, then at most one line of the copy's end, then Copy Again's entries; every line
    // checked, a line at a time.
    KeptMerge merge;
    merge.record = fd;
    QByteArray source;
    LineReader lines(fd, 0);
    QByteArrayView line;
    // The first line must match the header exactly, version included.
    bool valid = lines.next(&line) && line == QByteArrayView(kHeader).chopped(1);
    bool inEntries = false;
    while (valid && lines.next(&line)) {
        // Header lines count only before the first entry. A header line after that is read as an
        // entry and fails.
        if (isHeader(line) && !inEntries) {
            valid = readHeader(line, &source, &merge);
            continue;
        }
        if (!inEntries) {
            inEntries = true;
            merge.entriesFrom = lines.offset();
        }
        if (line.startsWith("ended ")) {
            // A second ended line makes the whole record invalid.
            valid = merge.endedAt < 0 && readEnded(line, &merge);
            merge.endedAt = lines.offset();
        } else {
            valid = KeptEntries::parsedLine(line).has_value();
        }
    }
    if (!inEntries)
        merge.entriesFrom = renewed.st_size;
    // The destination and folder lines are required; a source line is checked only when present.
    valid = valid && !merge.destination.isEmpty() && merge.folder.identity != 0;
    if (!valid) {
        ::close(fd);
        return false;
    }
    merge.endedNormally = merge.endedAt >= 0;
    if (!merge.endedNormally)
        merge.ended = {renewed.st_mtim.tv_sec + kRenewSlackSeconds, renewed.st_mtim.tv_nsec};
    m_fd = fd;
    m_path = path;
    m_merge = merge;
    return true;
}

void KeptRecord::remove()
{
    // The file is removed by name while the lock is still held, and only then is the descriptor
    // closed.
    if (m_fd >= 0)
        QFile::remove(m_path);
    closeRecord();
}

void KeptRecord::release()
{
    closeRecord();
}

void KeptRecord::renew()
{
    if (m_fd >= 0)
        ::futimens(m_fd, nullptr);
}

void KeptRecord::markEnded()
{
    // The fine clock: a file's times come from the coarse one, or from the fine one where the system gives a change
    // just after a look at the file a finer time. Either way, what the merge wrote is never later than this.
    ::clock_gettime(CLOCK_REALTIME, &m_merge.ended);
    m_merge.endedNormally = true;
    struct stat status;
    if (m_fd < 0 || ::fstat(m_fd, &status) != 0)
        return;
    // With O_APPEND, the size before the write is where the ended line starts. If fstat fails,
    // ended is still set in memory, but no line is written and endedAt stays -1.
    m_merge.endedAt = status.st_size;
    writeAll(m_fd, "ended " + QByteArray::number(qint64(m_merge.ended.tv_sec)) + ' ' +
                       QByteArray::number(qint64(m_merge.ended.tv_nsec)) + '\n');
}

void KeptRecord::closeRecord()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    // Resets to a default KeptMerge, so merge().record reads -1 once nothing is held.
    m_merge = KeptMerge();
}
