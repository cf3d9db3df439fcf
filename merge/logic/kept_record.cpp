/*
 * Keeps the merge's undo record as a file in the state folder, held open under an exclusive
 * non-blocking flock for as long as this object owns it. create writes a header, percent-encoded
 * source and destination lines, then the entries. renew touches the file's time during the merge,
 * and markEnded appends an "ended" line. adopt takes over a record whose lock is free, reads it
 * back, and falls back on its modification time when no "ended" line was written. close drops the
 * lock and clears all state.
 */
#include "merge/logic/kept_record.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// adopt rejects any file not starting with this, and skips it by its size less the terminating
// NUL.
constexpr char kHeader[] = "Varrel kept files 1\n";

// A record left by a program that died during its merge carries only the time it was last renewed: whatever cp wrote
// until the program's end counts as the merge's.
constexpr time_t kRenewSlackSeconds = 2;

// Loops over short writes, retrying on EINTR; any other failure or a zero-byte write gives false.
// For example, 100 bytes written as 60 then 40 succeed.
bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

// A lock already held elsewhere gives -1, the same result as a file that cannot be opened.
int openLocked(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

KeptRecord::~KeptRecord()
{
    close();
}

QString KeptRecord::stateFolder()
{
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    const QString base = QDir::isAbsolutePath(state) ? state : QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/varrel");
}

QStringList KeptRecord::abandoned()
{
    QStringList found;
    const QDir records(stateFolder());
    // QDir::Time lists the most recently modified first; the lock is taken and dropped at once, so
    // adopt must take it again.
    for (const QString &name : records.entryList({QStringLiteral("merge-*.record")}, QDir::Files, QDir::Time)) {
        const QString path = records.filePath(name);
        if (const int fd = openLocked(path, O_RDONLY); fd >= 0) {
            ::close(fd);
            found << path;
        }
    }
    return found;
}

bool KeptRecord::create(const QByteArray &source, const QByteArray &destination, const QByteArray &entries)
{
    close();
    if (!QDir().mkpath(stateFolder()))
        return false;
    QByteArray path = QFile::encodeName(stateFolder() + QStringLiteral("/merge-XXXXXX.record"));
    // The suffix length 7 covers ".record", so mkostemps fills in only the six X's.
    const int fd = ::mkostemps(path.data(), 7, O_CLOEXEC);
    if (fd < 0)
        return false;
    const QByteArray text = kHeader + ("source " + source.toPercentEncoding("/") + '\n') +
                            ("destination " + destination.toPercentEncoding("/") + '\n') + entries;
    // On failure the half-written file is unlinked, so no unheld record is left to look abandoned.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !writeAll(fd, text)) {
        ::unlink(path.constData());
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = QFile::decodeName(path);
    m_source = source;
    m_destination = destination;
    m_entries = entries;
    m_ended = {};
    return true;
}

bool KeptRecord::adopt(const QString &path)
{
    close();
    const int fd = openLocked(path, O_RDWR);
    QFile file;
    // A QFile opened on a descriptor leaves it open on close, so fd stays usable for fstat and as
    // m_fd.
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly)) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const QByteArray text = file.readAll();
    file.close();
    struct stat renewed;
    if (!text.startsWith(kHeader) || ::fstat(fd, &renewed) != 0) {
        ::close(fd);
        return false;
    }
    // With slack: a last renewal at 100.5 s gives an end of 102.5 s. An "ended" line read below
    // overrides this.
    m_ended = {renewed.st_mtim.tv_sec + kRenewSlackSeconds, renewed.st_mtim.tv_nsec};
    m_entries.clear();
    // 7 and 12 are the lengths of "source " and "destination ".
    for (const QByteArray &line : text.mid(qsizetype(sizeof kHeader) - 1).split('\n')) {
        if (line.startsWith("source "))
            m_source = QByteArray::fromPercentEncoding(line.mid(7));
        else if (line.startsWith("destination "))
            m_destination = QByteArray::fromPercentEncoding(line.mid(12));
        else if (line.startsWith("ended "))
            m_ended = {time_t(line.split(' ').value(1).toLongLong()), line.split(' ').value(2).toLong()};
        else if (!line.isEmpty())
            m_entries += line + '\n';
    }
    m_fd = fd;
    m_path = path;
    return !m_destination.isEmpty();
}

void KeptRecord::remove()
{
    if (m_fd >= 0)
        QFile::remove(m_path);
    close();
}

void KeptRecord::renew()
{
    // A null time sets both times to now; this is the time adopt reads back.
    if (m_fd >= 0)
        ::futimens(m_fd, nullptr);
}

void KeptRecord::markEnded()
{
    // The fine clock: a file's times come from the coarse one, or from the fine one where the system gives a change
    // just after a look at the file a finer time. Either way, what the merge wrote is never later than this.
    ::clock_gettime(CLOCK_REALTIME, &m_ended);
    if (m_fd >= 0)
        writeAll(m_fd, "ended " + QByteArray::number(qint64(m_ended.tv_sec)) + ' ' +
                           QByteArray::number(qint64(m_ended.tv_nsec)) + '\n');
}

void KeptRecord::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    m_source.clear();
    m_destination.clear();
    m_entries.clear();
    m_ended = {};
}
