#include "core/globals.h"

#include <QCoreApplication>
#include <QFileInfo>

bool gPrefsDisableFutureVersionChecks = false;
bool gBackgrounder = false;

QDir FS_GetResourcesFolder()
{
    // applicationFilePath() is the resolved executable, so a symbolic link on the PATH still finds the real tree.
    QDir folder = QFileInfo(QCoreApplication::applicationFilePath()).dir();
    folder.cdUp();
    return QDir(folder.filePath(QStringLiteral("Resources")));
}
