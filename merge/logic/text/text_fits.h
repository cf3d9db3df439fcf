#pragma once

#include <QString>
#include <functional>

// Says whether a text, as it would be shown, fits the room it is given. Built from the font and box of the widget
// that shows it, so that the text logic itself needs no fonts.
using TextFits = std::function<bool(const QString &shown)>;

// The first and last characters of text, kept in all, with "…" between them; a surrogate pair is never split.
QString middleCut(const QString &text, qsizetype kept);

// The largest count from 0 to most that fits accepts, for a fits that takes smaller counts whenever it takes a larger.
qsizetype mostThatFits(qsizetype most, const std::function<bool(qsizetype)> &fits);
