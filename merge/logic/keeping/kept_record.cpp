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

constexpr char kHeader[] = "Varrel kept files 2\n";

// A record left by a program that died during its merge carries only the time it was last renewed: whatever cp wrote
// until the program's end counts as the merge's.
constexpr time_t kRenewSlackSeconds = 2;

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
    return line.mid(qsizetype(qstrlen(name)) + 1);
}

bool isAbsolute(const QByteArray &path)
{
    return path.startsWith('/') && !path.contains('\0');
}

// The header lines of a record, checked; the entries are checked by their own parser.
bool readHeader(const QByteArray &line, QByteArray *source, KeptMerge *merge, bool *ended)
{
    if (line.startsWith("source ")) {
        *source = QByteArray::fromPercentEncoding(headerField(line, "source"));
        return isAbsolute(*source);
    }
    if (line.startsWith("destination ")) {
        merge->destination = QByteArray::fromPercentEncoding(headerField(line, "destination"));
        return isAbsolute(merge->destination);
    }
    if (line.startsWith("folder ")) {
        const std::optional<FolderIdentity> folder = FolderIdentity::parsed(headerField(line, "folder"));
        if (folder)
            merge->folder = *folder;
        return folder.has_value();
    }
    const QList<QByteArray> fields = line.split(' ');
    bool seconds = false;
    bool nanoseconds = false;
    merge->ended = {time_t(fields.value(1).toLongLong(&seconds)), fields.value(2).toLong(&nanoseconds)};
    *ended = true;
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
    const QString base = QDir::isAbsolutePath(state) ? state : QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/varrel");
}

QStringList KeptRecord::abandoned()
{
    QStringList found;
    const QDir records(stateFolder());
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
    closeRecord();
    const std::optional<FolderIdentity> folder = folderIdentity(destination);
    if (!folder || !QDir().mkpath(stateFolder()))
        return false;
    QByteArray path = QFile::encodeName(stateFolder() + QStringLiteral("/merge-XXXXXX.record"));
    const int fd = ::mkostemps(path.data(), 7, O_CLOEXEC);
    if (fd < 0)
        return false;
    m_fd = fd;
    const QByteArray text = kHeader + ("source " + source.toPercentEncoding("/") + '\n') +
                            ("destination " + destination.toPercentEncoding("/") + '\n') +
                            ("folder " + folder->text() + '\n') + entries;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !writeLines(text)) {
        ::unlink(path.constData());
        closeRecord();
        return false;
    }
    m_path = QFile::decodeName(path);
    m_merge = KeptMerge{destination, *folder, entries, {}, false};
    return true;
}

bool KeptRecord::adopt(const QString &path)
{
    closeRecord();
    const int fd = openLocked(path, O_RDWR);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly)) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const QByteArray text = file.readAll();
    file.close();
    struct stat renewed;
    KeptMerge merge;
    QByteArray source;
    bool ended = false;
    bool valid = text.startsWith(kHeader) && ::fstat(fd, &renewed) == 0;
    for (const QByteArray &line : text.mid(qsizetype(sizeof kHeader) - 1).split('\n')) {
        if (!valid)
            break;
        if (line.startsWith("source ") || line.startsWith("destination ") || line.startsWith("folder ") ||
            line.startsWith("ended "))
            valid = readHeader(line, &source, &merge, &ended);
        else if (!line.isEmpty())
            merge.entries += line + '\n';
    }
    valid = valid && !merge.destination.isEmpty() && merge.folder.identity != 0 &&
            KeptEntries::parsed(merge.entries).has_value();
    if (!valid) {
        ::close(fd);
        return false;
    }
    if (!ended)
        merge.ended = {renewed.st_mtim.tv_sec + kRenewSlackSeconds, renewed.st_mtim.tv_nsec};
    merge.endedNormally = ended;
    m_fd = fd;
    m_path = path;
    m_merge = merge;
    return true;
}

void KeptRecord::remove()
{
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

void KeptRecord::append(const QByteArray &lines)
{
    if (m_fd >= 0 && writeLines(lines))
        m_merge.entries += lines;
}

void KeptRecord::markEnded()
{
    // The fine clock: a file's times come from the coarse one, or from the fine one where the system gives a change
    // just after a look at the file a finer time. Either way, what the merge wrote is never later than this.
    ::clock_gettime(CLOCK_REALTIME, &m_merge.ended);
    m_merge.endedNormally = true;
    if (m_fd >= 0)
        writeLines("ended " + QByteArray::number(qint64(m_merge.ended.tv_sec)) + ' ' +
                   QByteArray::number(qint64(m_merge.ended.tv_nsec)) + '\n');
}

bool KeptRecord::writeLines(const QByteArray &text)
{
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(m_fd, text.constData() + done, std::size_t(text.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

void KeptRecord::closeRecord()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    m_merge = KeptMerge();
}
