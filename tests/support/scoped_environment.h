#pragma once

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

// Sets an environment variable for one scope and puts back what was there, set or not, when the scope ends.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};

// PATH with folder searched first, for one scope.
inline QByteArray pathWithFirst(const QString &folder)
{
    return QFile::encodeName(folder) + ':' + qgetenv("PATH");
}
