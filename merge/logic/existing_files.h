#pragma once

#include <QString>

// What a merge does with a file that the destination already holds under the same name.
enum class ExistingFiles
{
    Replace,      // overwritten, as cp does by default
    ReplaceOlder, // overwritten only when older than the source's (cp -u)
    Keep,         // never overwritten (cp -n)
};

// The rule's name as the File menu shows it.
QString existingFilesRuleName(ExistingFiles rule);
