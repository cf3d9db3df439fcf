#pragma once

#include <QString>

// The dialog is 220 pixels high with no text and grows 20 pixels for each 280-pixel line the message would fill if
// it were written on one row.
int dialogHeightForWidth(double measuredWidth);

// The message measured in the label's font as one run: line breaks are not honoured, so they add no height.
double measuredMessageWidth(const QString &message);

// Whether the whole message shows in the dialog's label at the height the dialog gives it: the estimate above can
// fall short where lines break early.
bool messageFitsDialog(const QString &message);

// Whether text wraps into at most this many lines of the dialog's label.
bool fitsDialogLines(const QString &text, int lines);

// A second paragraph under the message adds one line of room, then for each of its own lines what a message of that
// line would add, at least one line each.
int dialogHeightWithParagraph(int messageHeight, const QString &paragraph);
