#pragma once

#include "support/scoped_environment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <utility>
#include <vector>

// The German desktop, for the processes a test starts: de_DE.UTF-8 made by localedef from the locales package into a
// folder of the test's own and found through LOCPATH, so that no locale of the machine is needed or changed, with
// LANGUAGE=de as a German desktop sets it. error() is empty when it is in place, else why not, for QSKIP.
class GermanLocale
{
public:
    GermanLocale()
    {
        if (!m_folder.isValid()) {
            m_error = QStringLiteral("no temporary folder for the locale");
            return;
        }
        QProcess make;
        make.start(QStringLiteral("localedef"),
                   {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                    m_folder.filePath(QStringLiteral("de_DE.UTF-8"))});
        if (!make.waitForFinished(120000) || make.exitStatus() != QProcess::NormalExit || make.exitCode() != 0) {
            m_error =
                QStringLiteral("localedef could not make de_DE.UTF-8 (the locales package brings its sources): ") +
                QString::fromLocal8Bit(make.readAllStandardError()).trimmed() + make.errorString();
            return;
        }
        if (!QFile::exists(QStringLiteral("/usr/share/locale/de/LC_MESSAGES/coreutils.mo"))) {
            m_error = QStringLiteral("cp has no German messages on this machine");
            return;
        }
        const QByteArray folder = QFile::encodeName(m_folder.path());
        for (const auto &[name, value] : {std::pair<const char *, QByteArray>{"LOCPATH", folder},
                                          {"LANG", "de_DE.UTF-8"},
                                          {"LANGUAGE", "de"},
                                          {"LC_ALL", ""},
                                          {"LC_MESSAGES", ""}})
            m_environment.push_back(std::make_unique<ScopedEnvironment>(name, value));
    }

    QString error() const { return m_error; }

private:
    QTemporaryDir m_folder;
    QString m_error;
    std::vector<std::unique_ptr<ScopedEnvironment>> m_environment;
};
