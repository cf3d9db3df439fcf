#pragma once

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

// Mounts for tests, made in a mount namespace of the test's own, so that other users of the machine never see them
// and none outlives the test. Enough for this thread and the processes it starts, which is where tests use them.
// Empty when mounts can be made, else why not, for QSKIP.
inline QString enterPrivateMounts()
{
    static const QString refusal = []() -> QString {
        if (::geteuid() != 0)
            return QStringLiteral("mounting needs root");
        if (::unshare(CLONE_NEWNS) != 0)
            return QStringLiteral("no mount namespace of our own: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        // Without this, mounts made here would still reach the namespace we came from.
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("mounts not made private: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }();
    return refusal;
}

// One mount, taken away again when the scope ends, whatever way it ends, so that the temporary folder under it can
// be removed. error() is empty when the mount was made.
class ScopedMount
{
public:
    ScopedMount(const QByteArray &source, const QByteArray &target, const char *type, unsigned long flags,
                const char *options = nullptr)
        : m_target(target)
    {
        m_error = enterPrivateMounts();
        if (!m_error.isEmpty())
            return;
        if (::mount(source.constData(), target.constData(), type, flags, options) != 0)
            m_error = QStringLiteral("mount refused: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    ~ScopedMount()
    {
        if (m_error.isEmpty())
            ::umount2(m_target.constData(), MNT_DETACH);
    }
    ScopedMount(const ScopedMount &) = delete;
    ScopedMount &operator=(const ScopedMount &) = delete;

    QString error() const { return m_error; }

private:
    QByteArray m_target;
    QString m_error;
};
