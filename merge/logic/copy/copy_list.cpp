#include "merge/logic/copy/copy_list.h"

#include "merge/logic/files/file_identity.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

QString temporaryName(const char *name)
{
    return QDir::temp().filePath(QLatin1String(name) + QStringLiteral("-XXXXXX"));
}

// cp -v names a copy as "'S' -> 'D'" or, for an odd name, "$'S' -> ...": a quoted word comes first. Its other lines
// ("removed 'D'") need no look.
bool mayNameCopy(const QString &line)
{
    return line.startsWith(QLatin1Char('\'')) || line.startsWith(QLatin1Char('$'));
}

// Which file is at path, and when it last changed: nothing when there is none.
std::pair<quint64, timespec> fileAt(const QByteArray &path)
{
    struct stat status;
    if (::lstat(path.constData(), &status) != 0)
        return {0, {}};
    return {fileIdentity(status.st_dev, status.st_ino), status.st_ctim};
}

} // namespace

CopyList::CopyList() : m_file(temporaryName("varrel-copies"))
{}

void CopyList::addLines(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (!mayNameCopy(line))
            continue;
        if (!m_file.isOpen() && !m_file.open()) {
            ++m_lost;
            continue;
        }
        // cp writes a line break inside a name as an escape: each line is one whole line in the file too.
        const QByteArray bytes = line.toUtf8() + '\n';
        if (m_file.write(bytes) == bytes.size())
            ++m_lines;
        else
            ++m_lost;
    }
}

bool CopyList::finish()
{
    return (!m_file.isOpen() || m_file.flush()) && m_lost == 0;
}

CopyPairs::CopyPairs() : m_file(temporaryName("varrel-copy-again"))
{}

bool CopyPairs::add(const QByteArray &source, const QByteArray &destination, qint64 size)
{
    if (!m_file.isOpen() && !m_file.open())
        return false;
    const QByteArray bytes = source + '\0' + destination + '\0';
    if (m_file.write(bytes) != bytes.size())
        return false;
    ++m_count;
    m_bytes += size;
    const auto [identity, changed] = fileAt(destination);
    m_pairs.append({source, destination, size, identity, changed});
    return true;
}

std::shared_ptr<CopyPairs> CopyPairs::unchanged(QList<QByteArray> *changed) const
{
    auto pairs = std::make_shared<CopyPairs>();
    for (const Pair &pair : m_pairs) {
        const auto [identity, now] = fileAt(pair.destination);
        if (identity == pair.identity && now.tv_sec == pair.changed.tv_sec && now.tv_nsec == pair.changed.tv_nsec)
            pairs->add(pair.source, pair.destination, pair.size);
        else
            *changed << pair.destination;
    }
    pairs->finish();
    return pairs;
}

QList<QByteArray> CopyPairs::destinations() const
{
    QList<QByteArray> paths;
    for (const Pair &pair : m_pairs)
        paths << pair.destination;
    return paths;
}

bool CopyPairs::finish()
{
    return !m_file.isOpen() || m_file.flush();
}

CopyCommand copyAgainCommand(const QString &pairsFile, bool keepTimes, const QString &shell)
{
    static const QString script = [] {
        QFile file(QStringLiteral(":/merge/copy_again.sh"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return {shell,
            {QStringLiteral("-c"), script, QStringLiteral("sh"), escapedPathArgument(QFile::encodeName(pairsFile)),
             keepTimes ? keepTimesOption() : QString()}};
}
