#pragma once

#include <QtGlobal>

#include <climits>

// The count a text's plural form goes by: plural forms go by an int, and a count beyond that is past any language's
// last form anyway.
inline int pluralCount(qint64 count)
{
    return int(qMin<qint64>(count, INT_MAX));
}
