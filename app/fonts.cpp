/*
 * Gives the platform's smallest readable font, as Qt's font database reports it.
 */
#include "app/fonts.h"

#include <QFontDatabase>

QFont smallSystemFont()
{
    return QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
}
