#include "dialogs/dialog_height.h"

#include "core/fonts.h"

#include <QFontMetricsF>
#include <cmath>

namespace {

constexpr double kLabelWidth = 280.0;
constexpr double kLineHeight = 20.0;
constexpr double kHeightWithoutText = 220.0;

} // namespace

int dialogHeightForWidth(double measuredWidth)
{
    const double lines = std::ceil(measuredWidth / kLabelWidth);
    return static_cast<int>(lines * kLineHeight + kHeightWithoutText);
}

double measuredMessageWidth(const QString &message)
{
    return QFontMetricsF(smallSystemFont()).horizontalAdvance(message);
}
