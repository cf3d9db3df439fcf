#pragma once

#include "support/private_mount.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// A small ext4 file system on a loop device whose writes the cgroup v1 blkio controller holds to a slow pace, mounted
// in the test's own mount namespace (enterPrivateMounts() first, before any thread starts). What a merge writes into
// it stays in memory and reaches the device only slowly: a flush of a few seconds for a few megabytes. Everything it
// sets up, the throttle first, is taken back when it goes, however the test ended. error() says why none could be
// made, for QSKIP.
class SlowDevice
{
public:
    SlowDevice(qint64 imageBytes, qint64 bytesPerSecond) { m_error = make(imageBytes, bytesPerSecond); }
    ~SlowDevice()
    {
        if (m_throttled)
            throttle(0);
        if (m_mounted) {
            // What the kernel still holds goes out at full pace now, before the file system goes.
            if (const int fd = ::open(m_mountPoint.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
                ::syncfs(fd);
                ::close(fd);
            }
            ::umount2(m_mountPoint.constData(), 0);
        }
        if (!m_loop.isEmpty())
            run(QStringLiteral("losetup"), {QStringLiteral("-d"), QFile::decodeName(m_loop)});
    }
    SlowDevice(const SlowDevice &) = delete;
    SlowDevice &operator=(const SlowDevice &) = delete;

    QString error() const { return m_error; }
    QByteArray mountPoint() const { return m_mountPoint; }
    dev_t device() const { return m_device; }
    // What the device has written since it was set up, from its own counter.
    qint64 bytesWritten() const
    {
        QFile stat(QStringLiteral("/sys/dev/block/%1:%2/stat").arg(major(m_device)).arg(minor(m_device)));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
        return fields.size() > 6 ? fields.at(6).toLongLong() * 512 - m_writtenAtStart : -1;
    }

private:
    static constexpr const char *kThrottle = "/sys/fs/cgroup/blkio/blkio.throttle.write_bps_device";

    QString make(qint64 imageBytes, qint64 bytesPerSecond)
    {
        if (::geteuid() != 0)
            return QStringLiteral("a loop device needs root");
        if (::access(kThrottle, W_OK) != 0)
            return QStringLiteral("no cgroup v1 blkio controller to slow a device down (%1)")
                .arg(QLatin1String(kThrottle));
        if (const QString refusal = enterPrivateMounts(); !refusal.isEmpty())
            return refusal;
        if (!m_folder.isValid())
            return QStringLiteral("no temporary folder");
        const QString image = m_folder.filePath(QStringLiteral("image"));
        m_mountPoint = QFile::encodeName(m_folder.filePath(QStringLiteral("mounted")));
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(imageBytes) || ::mkdir(m_mountPoint.constData(), 0755))
            return QStringLiteral("no image file");
        file.close();
        // Every table written now, so that the kernel does not fill them in later through the throttle.
        if (const QString failed =
                run(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-E"),
                                                  QStringLiteral("lazy_itable_init=0,lazy_journal_init=0"), image});
            !failed.isEmpty())
            return failed;
        QString loop;
        if (const QString failed =
                run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image}, &loop);
            !failed.isEmpty())
            return failed;
        m_loop = loop.trimmed().toLocal8Bit();
        struct stat status
        {
        };
        if (::stat(m_loop.constData(), &status) != 0 || !S_ISBLK(status.st_mode))
            return QStringLiteral("no loop device");
        m_device = status.st_rdev;
        if (::mount(m_loop.constData(), m_mountPoint.constData(), "ext4", 0, nullptr) != 0)
            return QStringLiteral("mount refused: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        m_mounted = true;
        if (!throttle(bytesPerSecond))
            return QStringLiteral("the blkio controller refused a throttle");
        m_throttled = true;
        m_writtenAtStart = 0;
        m_writtenAtStart = bytesWritten();
        return {};
    }

    bool throttle(qint64 bytesPerSecond) const
    {
        QFile file{QLatin1String(kThrottle)};
        return file.open(QIODevice::WriteOnly) && file.write(QStringLiteral("%1:%2 %3\n")
                                                                 .arg(major(m_device))
                                                                 .arg(minor(m_device))
                                                                 .arg(bytesPerSecond)
                                                                 .toLatin1()) > 0;
    }

    // Runs a system tool from sbin as well as PATH; empty when it succeeded, else why not.
    static QString run(const QString &tool, const QStringList &arguments, QString *output = nullptr)
    {
        const QString program =
            QStandardPaths::findExecutable(tool).isEmpty()
                ? QStandardPaths::findExecutable(tool, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                : QStandardPaths::findExecutable(tool);
        if (program.isEmpty())
            return QStringLiteral("%1 not found").arg(tool);
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return QStringLiteral("%1 failed: %2").arg(tool, QString::fromLocal8Bit(process.readAllStandardError()));
        if (output)
            *output = QString::fromLocal8Bit(process.readAllStandardOutput());
        return {};
    }

    QTemporaryDir m_folder;
    QByteArray m_mountPoint;
    QByteArray m_loop;
    dev_t m_device = 0;
    qint64 m_writtenAtStart = 0;
    bool m_mounted = false;
    bool m_throttled = false;
    QString m_error;
};
