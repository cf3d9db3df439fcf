/*
 * Maps each existing-files rule to its translated File menu label. Replace breaks out of the
 * switch to the default label after it.
 */
#include "merge/logic/existing_files.h"

#include <QCoreApplication>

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
