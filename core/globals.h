#pragma once

#include <QDir>

// Program-wide state. Nothing here is stored between runs.
extern bool gPrefsDisableFutureVersionChecks; // true turns the version check off
extern bool gBackgrounder;                    // the "parm" marker was found: no startup window at launch

// <executable's folder>/../Resources, returned whether or not it exists.
QDir FS_GetResourcesFolder();
