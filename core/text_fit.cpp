/*
 * Measures text against a box, and line counts against a font.
 */
#include "core/text_fit.h"

#include <QFontMetrics>

bool textFitsBox(const QFont &font, const QSize &box, Qt::Alignment alignment, const QString &text)
{
    const QRect needed = QFontMetrics(font).boundingRect(QRect(QPoint(), box), int(alignment) | Qt::TextWordWrap, text);
    return needed.width() <= box.width() && needed.height() <= box.height();
}

int heightOfLines(const QFont &font, int lines)
{
    const QFontMetrics metrics(font);
    // Three lines with height 16 and spacing 18 give 16 + 2×18 = 52.
    return metrics.height() + (lines - 1) * metrics.lineSpacing();
}
