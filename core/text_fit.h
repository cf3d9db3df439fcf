#pragma once

#include <QFont>
#include <QSize>
#include <QString>

// Whether text, wrapped at its break opportunities the way a word-wrapping label draws it, stays inside box.
bool textFitsBox(const QFont &font, const QSize &box, Qt::Alignment alignment, const QString &text);

// The height of a word-wrapped text of this many lines in font.
int heightOfLines(const QFont &font, int lines);
