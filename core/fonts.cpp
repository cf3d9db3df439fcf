#include "core/fonts.h"

#include <QFontDatabase>

QFont smallSystemFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    // Mark every property as set, or setFont() would keep the parent's size and only take the family.
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}
