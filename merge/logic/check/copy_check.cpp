#include "merge/logic/check/copy_check.h"

#include "merge/logic/copy/copy_list.h"
#include "merge/logic/copy/cp_lines.h"
#include "merge/logic/files/file_time.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Large reads keep the device streaming through a large file; small files need only one.
constexpr qint64 kBlock = 1 << 20;
// How far ahead of the comparison a large file is asked for: the device then always has reads queued, where the
// kernel's own read-ahead waits for each read. Measured here on 512 MiB, from the device: 0.5 to 0.7 s against 1.5 s.
constexpr qint64 kAhead = 8 * kBlock;
// How often the first pass looks at a stop.
constexpr qint64 kStopEvery = 256;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

class Descriptor
{
public:
    // Not through a link, which cp copies as a link; without waiting at a fifo that someone put in a file's place.
    explicit Descriptor(const QByteArray &path)
        : m_fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY))
    {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// A source whose content or status changed after the copy started may differ from its copy without any fault. The
// status-change time moves with every write and every change of the modification time, and nobody can set it; the
// modification time says nothing here: a kept one may lie in the future, from a camera whose clock ran ahead.
bool changedSince(int fd, const timespec &since)
{
    struct stat now
    {
    };
    return ::fstat(fd, &now) == 0 && isLater(now.st_ctim, since);
}

// Reads up to size bytes from offset; fewer only at the end of the file.
qint64 readAt(int fd, char *into, qint64 size, qint64 offset)
{
    qint64 got = 0;
    while (got < size) {
        const ssize_t read = ::pread(fd, into + got, size_t(size - got), offset + got);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return -1;
        if (read == 0)
            break;
        got += read;
    }
    return got;
}

// Hands what the merge wrote to the device and drops it from memory, so that reading the copy reads the device. On
// a file system without a device behind it (tmpfs) the pages are the file, and stay.
void dropWrittenPages(int fd)
{
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

CopyVerdict compareContents(int source, int destination, qint64 size, std::vector<char> &buffer,
                            CheckProgress &progress, QString &reason)
{
    buffer.resize(size_t(2 * kBlock));
    char *const fromSource = buffer.data();
    char *const fromCopy = buffer.data() + kBlock;
    for (qint64 offset = 0; offset < size;) {
        if (progress.stop.load(std::memory_order_relaxed))
            return CopyVerdict::Stopped;
        const qint64 wanted = qMin(kBlock, size - offset);
        if (size > kAhead) {
            ::posix_fadvise(source, offset + kAhead, kBlock, POSIX_FADV_WILLNEED);
            ::posix_fadvise(destination, offset + kAhead, kBlock, POSIX_FADV_WILLNEED);
        }
        const qint64 original = readAt(source, fromSource, wanted, offset);
        if (original < 0) {
            reason = systemReason(errno);
            return CopyVerdict::SourceUnreadable;
        }
        const qint64 copy = readAt(destination, fromCopy, wanted, offset);
        if (copy < 0) {
            reason = systemReason(errno);
            return CopyVerdict::DestinationUnreadable;
        }
        if (original != wanted || copy != wanted || std::memcmp(fromSource, fromCopy, size_t(wanted)) != 0)
            return CopyVerdict::Differs;
        offset += wanted;
        progress.bytesDone.fetch_add(wanted, std::memory_order_relaxed);
    }
    return CopyVerdict::Same;
}

} // namespace

qint64 CopyCheckResult::toCopyAgain() const
{
    return again ? again->count() : 0;
}

ComparedCopy compareCopy(const QByteArray &source, const QByteArray &destination, const timespec &since,
                         std::vector<char> &buffer, CheckProgress &progress)
{
    ComparedCopy compared;
    const Descriptor original(source);
    struct stat sourceStatus
    {
    };
    if (original.fd() < 0 || ::fstat(original.fd(), &sourceStatus) != 0) {
        if (errno == ELOOP)
            return {CopyVerdict::NotAFile, {}, 0};
        return {CopyVerdict::SourceUnreadable, systemReason(errno), 0};
    }
    if (!S_ISREG(sourceStatus.st_mode))
        return {CopyVerdict::NotAFile, {}, 0};
    compared.size = sourceStatus.st_size;
    const Descriptor copy(destination);
    struct stat copyStatus
    {
    };
    if ((copy.fd() < 0 && errno != ELOOP) || (copy.fd() >= 0 && ::fstat(copy.fd(), &copyStatus) != 0)) {
        compared.verdict = CopyVerdict::DestinationUnreadable;
        compared.reason = systemReason(errno);
        return compared;
    }
    // A link put in the copy's place is not followed: it leads to another file.
    if (copy.fd() < 0 || !S_ISREG(copyStatus.st_mode)) {
        compared.verdict = CopyVerdict::DestinationUnreadable;
        compared.reason = CopyCheck::tr("no longer a file");
        return compared;
    }
    dropWrittenPages(copy.fd());
    if (sourceStatus.st_size > kBlock) {
        ::posix_fadvise(original.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
        ::posix_fadvise(copy.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    const qint64 before = progress.bytesDone.load(std::memory_order_relaxed);
    compared.verdict =
        sourceStatus.st_size != copyStatus.st_size
            ? CopyVerdict::Differs
            : compareContents(original.fd(), copy.fd(), sourceStatus.st_size, buffer, progress, compared.reason);
    if (compared.verdict == CopyVerdict::Differs && changedSince(original.fd(), since))
        compared.verdict = CopyVerdict::Changed;
    // A file given up on half-way still counts whole, so that the bytes reach their total with the files.
    if (compared.verdict != CopyVerdict::Stopped)
        progress.bytesDone.fetch_add(compared.size - (progress.bytesDone.load(std::memory_order_relaxed) - before),
                                     std::memory_order_relaxed);
    return compared;
}

namespace {

// The copies that cp named in the list, one after the other; read again from the start for each pass.
class ListedCopies
{
public:
    explicit ListedCopies(const QString &listFile) : m_file(listFile) {}
    bool open() { return m_file.open(QIODevice::ReadOnly); }
    bool rewind() { return m_file.seek(0); }
    // The next copy cp named, false at the end. Lines of folders are copies as well; whose source is a regular file
    // is not told here.
    bool next(CpLine &copy)
    {
        while (!m_file.atEnd()) {
            QByteArray line = m_file.readLine();
            if (line.endsWith('\n'))
                line.chop(1);
            copy = parseCpLine(QString::fromUtf8(line));
            if (copy.kind == CpLineKind::Copied)
                return true;
        }
        return false;
    }
    bool failed() const { return m_file.error() != QFileDevice::NoError; }

private:
    QFile m_file;
};

bool isRegularFile(const QByteArray &path, qint64 &size)
{
    struct stat status
    {
    };
    if (::lstat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    size = status.st_size;
    return true;
}

} // namespace

CopyCheckResult checkCopies(const QString &listFile, const timespec &since, CheckProgress &progress,
                            const CheckedCopy &noted, std::shared_ptr<CopyPairs> again)
{
    CopyCheckResult result;
    result.again = std::move(again);
    ListedCopies listed(listFile);
    if (!listed.open()) {
        result.listLost = true;
        progress.bytesTotal = 0;
        progress.filesTotal = 0;
        return result;
    }
    // First the totals, for the progress: a look at each source, no more.
    CpLine copy;
    qint64 bytes = 0;
    for (qint64 seen = 0; listed.next(copy); ++seen) {
        if (seen % kStopEvery == 0 && progress.stop)
            break;
        qint64 size = 0;
        if (isRegularFile(copy.source, size)) {
            ++result.files;
            bytes += size;
        }
    }
    // Bytes first: a reader that sees the count of files finds the bytes too.
    progress.bytesTotal = bytes;
    progress.filesTotal = result.files;

    std::vector<char> buffer;
    if (!listed.rewind())
        result.listLost = true;
    while (!progress.stop && listed.next(copy)) {
        const ComparedCopy compared = compareCopy(copy.source, copy.destination, since, buffer, progress);
        switch (compared.verdict) {
        case CopyVerdict::NotAFile:
        case CopyVerdict::Stopped:
            continue;
        case CopyVerdict::Same:
            ++result.matching;
            break;
        case CopyVerdict::Changed:
            ++result.changed;
            break;
        case CopyVerdict::Differs:
            ++result.differing;
            break;
        case CopyVerdict::SourceUnreadable:
        case CopyVerdict::DestinationUnreadable:
            ++result.unreadable;
            break;
        }
        if (compared.verdict != CopyVerdict::Same)
            noted(compared, copy.source, copy.destination);
        if (compared.verdict != CopyVerdict::Same && compared.verdict != CopyVerdict::Changed && result.again)
            result.again->add(copy.source, copy.destination, compared.size);
        ++result.compared;
        progress.filesDone.fetch_add(1, std::memory_order_relaxed);
    }
    result.stopped = progress.stop;
    result.listLost = result.listLost || listed.failed();
    if (result.again)
        result.listLost = !result.again->finish() || result.listLost;
    return result;
}
