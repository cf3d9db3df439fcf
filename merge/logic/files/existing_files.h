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

// What cp is told besides the folders: the rule for existing files, whether it keeps each file it replaces (so that
// the merge can be undone), and whether it keeps each entry's modification and access times.
struct CopyOptions
{
    // Implicit, so that a rule alone stands for the options of a plain merge.
    CopyOptions(ExistingFiles existing = ExistingFiles::Replace, bool keep = false, bool times = false)
        : rule(existing), keepReplaced(keep), keepTimes(times)
    {}

    ExistingFiles rule;
    bool keepReplaced;
    bool keepTimes;
};
