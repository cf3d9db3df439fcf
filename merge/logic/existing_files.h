#pragma once

#include <QString>

// What a merge does with a file that already exists in the destination.
enum class ExistingFiles
{
    Replace,      // cp's own way: the source's copy overwrites it
    ReplaceOlder, // cp -u: only when the source's copy is newer
    Keep,         // cp -n: never
};

// The rule in a few words, for the confirmation.
QString existingFilesName(ExistingFiles rule);

// The rule's name as the File menu shows it.
QString existingFilesRuleName(ExistingFiles rule);
