/*
 * Reads the File menu's existing-file items: Replace Older wins over Keep when both are checked,
 * and Replace is the fallback.
 */
#include "merge/existing_files_choice.h"

#include "core/menu.h"

#include <QAction>

ExistingFiles chosenExistingFiles()
{
    const Menu *menu = Menu::instance();
    if (!menu)
        return ExistingFiles::Replace;
    if (menu->replaceOlderFilesItem()->isChecked())
        return ExistingFiles::ReplaceOlder;
    if (menu->keepExistingFilesItem()->isChecked())
        return ExistingFiles::Keep;
    return ExistingFiles::Replace;
}
