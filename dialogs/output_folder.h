#pragma once

#include <QString>
#include <optional>

// Whether "/sbin/mount" exists; the program is never run.
bool FS_GetMountAbilityStatus();

// Where the log-file offer opens: "/Volumes/" on a system without "/sbin/mount", otherwise nothing, which leaves the
// choice to the save dialog.
std::optional<QString> FS_GetOutputDefaultFolder();
