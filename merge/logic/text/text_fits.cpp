/*
 * Shortens text for narrow room: middleCut keeps a budget of characters around "…", and
 * mostThatFits searches for the largest budget that a fit test accepts.
 */
#include "merge/logic/text/text_fits.h"

QString middleCut(const QString &text, qsizetype kept)
{
    if (kept >= text.size())
        return text;
    qsizetype front = (kept + 1) / 2;
    qsizetype back = kept - front;
    if (front > 0 && text.at(front - 1).isHighSurrogate())
        --front;
    if (back > 0 && text.at(text.size() - back).isLowSurrogate())
        --back;
    return text.left(front) + QStringLiteral("…") + text.right(back);
}

qsizetype mostThatFits(qsizetype most, const std::function<bool(qsizetype)> &fits)
{
    qsizetype low = 0;
    qsizetype high = most;
    while (low < high) {
        // Rounding up keeps the search moving: with low 0 and high 1 it tests 1, not 0 again.
        const qsizetype middle = (low + high + 1) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}
