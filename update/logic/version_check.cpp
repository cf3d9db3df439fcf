#include "update/logic/version_check.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

const QString kMarker = QStringLiteral("Current Version:");
const QChar kBetaSeparator = QLatin1Char('b');

// The decimal number the text begins with, 0 when it begins with none. Leading blanks are skipped so that a file
// written "Current Version: 1.1" reads as 1.1; signs and exponents are not numbers here.
double leadingNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[ \\t]*([0-9]+(\\.[0-9]*)?|\\.[0-9]+)"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
}

// The k-th piece (from 1) of the text cut at each "b", empty when there are fewer pieces.
QString betaPiece(const QString &text, int k)
{
    const QStringList pieces = text.split(kBetaSeparator);
    return k <= pieces.size() ? pieces.at(k - 1) : QString();
}

} // namespace

std::optional<QString> announcedVersion(const QString &body)
{
    const QStringList pieces = body.split(kMarker);
    if (pieces.size() != 2)
        return std::nullopt;
    return pieces.at(1);
}

bool isNewerVersion(const QString &announced, const QString &own)
{
    if (announced == own)
        return false;
    const double announcedBase = leadingNumber(betaPiece(announced, 1));
    const double announcedBeta = leadingNumber(betaPiece(announced, 2));
    const double ownBase = leadingNumber(betaPiece(own, 1));
    const double ownBeta = leadingNumber(betaPiece(own, 2));
    if (ownBase < announcedBase)
        return true;
    if (ownBeta < announcedBeta)
        return true;
    return !own.contains(kBetaSeparator) && announced.contains(kBetaSeparator);
}
