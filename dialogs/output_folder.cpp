/*
 * Picks the log-file save dialog's starting folder from whether the mount program exists.
 */
#include "dialogs/output_folder.h"

#include <QFileInfo>

bool FS_GetMountAbilityStatus()
{
    return QFileInfo::exists(QStringLiteral("/sbin/mount"));
}

std::optional<QString> FS_GetOutputDefaultFolder()
{
    if (FS_GetMountAbilityStatus())
        return std::nullopt;
    return QStringLiteral("/Volumes/");
}
