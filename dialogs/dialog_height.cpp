/*
 * Estimates a message dialog's height from the message's one-row width, checks whether the text
 * really fits the label at that height, and adds room for a second paragraph. All estimates share
 * the 280-pixel line width and 20-pixel line height.
 */
#include "dialogs/dialog_height.h"

#include "core/fonts.h"
#include "core/text_constants.h"
#include "core/text_fit.h"

#include <QFontMetricsF>
#include <QStringList>
#include <cmath>

namespace {

constexpr double kLabelWidth = 280.0;
constexpr double kLineHeight = 20.0;
constexpr double kHeightWithoutText = 220.0;
// The label spans y 145 to 50 above the bottom, so it is 195 shorter than the window.
constexpr int kHeightWithoutLabel = 195;
const Qt::Alignment kLabelAlignment = Qt::AlignHCenter | Qt::AlignTop;

} // namespace

int dialogHeightForWidth(double measuredWidth)
{
    // A 600-pixel message gives ceil(2.14) = 3 lines, so 280 high; an empty one gives 0 lines, so
    // 220.
    const double lines = std::ceil(measuredWidth / kLabelWidth);
    return static_cast<int>(lines * kLineHeight + kHeightWithoutText);
}

double measuredMessageWidth(const QString &message)
{
    return QFontMetricsF(smallSystemFont()).horizontalAdvance(message);
}

bool messageFitsDialog(const QString &message)
{
    const int labelHeight = dialogHeightForWidth(measuredMessageWidth(message)) - kHeightWithoutLabel;
    return textFitsBox(smallSystemFont(), QSize(int(kLabelWidth), labelHeight), kLabelAlignment, forDisplay(message));
}

bool fitsDialogLines(const QString &text, int lines)
{
    const QFont font = smallSystemFont();
    return textFitsBox(font, QSize(int(kLabelWidth), heightOfLines(font, lines)), kLabelAlignment, text);
}

int dialogHeightWithParagraph(int messageHeight, const QString &paragraph)
{
    int height = messageHeight + int(kLineHeight);
    const QStringList lines = paragraph.split(QLatin1Char('\n'));
    // Empty lines still add 20 through the minimum, and so does an empty paragraph, which splits
    // into one empty line.
    for (const QString &line : lines)
        height += qMax(int(kLineHeight), dialogHeightForWidth(measuredMessageWidth(line)) - int(kHeightWithoutText));
    return height;
}
