#pragma once

#include "merge/logic/existing_files.h"

// The rule for existing files that the File menu holds for this run; the default where there is no menu.
ExistingFiles chosenExistingFiles();
