/*
 * Gives each existing-files rule two translated labels: a lowercase phrase in the "ExistingFiles"
 * context and a menu title in the "Menu" context. In both switches, Replace breaks out to the
 * label that follows the switch, and any value outside the enum also gets that label.
 */
#include "merge/logic/files/existing_files.h"

#include <QCoreApplication>

QString existingFilesName(ExistingFiles rule)
{
    switch (rule) {
    case ExistingFiles::Replace:
        break;
    case ExistingFiles::ReplaceOlder:
        return QCoreApplication::translate("ExistingFiles", "replace only older files");
    case ExistingFiles::Keep:
        return QCoreApplication::translate("ExistingFiles", "keep existing files");
    }
    // Both Replace and any unlisted value reach this line.
    return QCoreApplication::translate("ExistingFiles", "replace existing files");
}

QString existingFilesRuleName(ExistingFiles rule)
{
    switch (rule) {
    case ExistingFiles::ReplaceOlder:
        return QCoreApplication::translate("Menu", "Replace Only Older Files");
    case ExistingFiles::Keep:
        return QCoreApplication::translate("Menu", "Keep Existing Files");
    case ExistingFiles::Replace:
        break;
    }
    return QCoreApplication::translate("Menu", "Replace Existing Files");
}
