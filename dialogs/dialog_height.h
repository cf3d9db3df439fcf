#pragma once

#include <QString>

// The dialog is 220 pixels high with no text and grows 20 pixels for each 280-pixel line the message would fill if
// it were written on one row.
int dialogHeightForWidth(double measuredWidth);

// The message measured in the label's font as one run: line breaks are not honoured, so they add no height.
double measuredMessageWidth(const QString &message);
