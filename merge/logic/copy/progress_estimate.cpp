/*
 * Keeps the figures of a running copy and phrases them for the status line. update() raises the
 * done counts, clips them to the totals once known and calls estimate(), which turns items and
 * bytes into one amount of work; pause() restarts the wait before a time left is shown. The text
 * functions read only the figures.
 */
#include "merge/logic/copy/progress_estimate.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <cmath>

namespace {

class CopyProgress
{
    Q_DECLARE_TR_FUNCTIONS(CopyProgress)
};

// Example: 10 items and 1 MiB make 10 × 16384 + 1048576 = 1212416 of work; 5 items done and no
// bytes give 81920 of it, 6 %.
constexpr double kBytesPerItem = 16 * 1024;
constexpr double kSettleSeconds = 3;

QString size(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes);
}

bool nothingDone(const ProgressFigures &f)
{
    return f.itemsDone == 0 && f.bytesDone == 0 && f.percent <= 0;
}

} // namespace

void ProgressEstimate::setTotals(qint64 items, qint64 bytes)
{
    m_figures.itemsTotal = items;
    m_figures.bytesTotal = bytes;
}

void ProgressEstimate::update(double seconds, qint64 itemsDone, qint64 bytesWritten)
{
    ProgressFigures &f = m_figures;
    // The larger of old and new, so a smaller count reported later never lowers the figures.
    f.itemsDone = qMax(f.itemsDone, itemsDone);
    f.bytesDone = qMax(f.bytesDone, bytesWritten);
    // Until setTotals() gives totals, percent and time left stay -1.
    if (f.itemsTotal < 0)
        return;
    f.itemsDone = qMin(f.itemsDone, f.itemsTotal);
    f.bytesDone = qMin(f.bytesDone, f.bytesTotal);
    estimate(seconds);
}

void ProgressEstimate::estimate(double seconds)
{
    ProgressFigures &f = m_figures;
    double work = double(f.bytesTotal) + double(f.itemsTotal) * kBytesPerItem;
    double done = double(f.bytesDone) + double(f.itemsDone) * kBytesPerItem;
    // Counting the device doubles the bytes of work: bytes written and bytes the device holds each
    // count, the latter never more than what was written.
    if (m_countsDevice) {
        work += double(f.bytesTotal);
        done += double(qMin(m_onDevice, f.bytesDone));
    }
    // m_fraction only rises, so the percentage never drops when the counts shift; with no work it
    // stays 0.
    m_fraction = qMax(m_fraction, work > 0 ? qBound(0.0, done / work, 1.0) : 0.0);
    f.percent = int(std::floor(m_fraction * 100));
    // The average pace so far: steadier than the latest one, which jumps between small files and large ones.
    if (seconds - m_pacedSince >= kSettleSeconds && m_fraction > 0)
        f.secondsLeft = qint64(std::llround(seconds * (1 - m_fraction) / m_fraction));
}

void ProgressEstimate::pause(double seconds)
{
    m_pacedSince = seconds;
    m_figures.secondsLeft = -1;
}

QString progressText(const ProgressFigures &f)
{
    if (nothingDone(f))
        return CopyProgress::tr("Merge started ...");
    QStringList parts;
    // Without totals only counts are shown, as no share of the whole is known.
    if (f.itemsTotal < 0) {
        parts << CopyProgress::tr("%L1 items so far").arg(f.itemsDone) << size(f.bytesDone);
        return parts.join(QStringLiteral(" · "));
    }
    parts << CopyProgress::tr("%L1 of %L2 items").arg(f.itemsDone).arg(f.itemsTotal)
          << CopyProgress::tr("%1%").arg(QLocale().toString(f.percent))
          << CopyProgress::tr("%1 of %2").arg(size(f.bytesDone), size(f.bytesTotal));
    if (f.secondsLeft >= 0)
        parts << timeLeftText(f.secondsLeft);
    return parts.join(QStringLiteral(" · "));
}

QString pausedProgressText(const ProgressFigures &f)
{
    const QString paused = CopyProgress::tr("Paused");
    return nothingDone(f) ? paused : paused + QStringLiteral(" · ") + progressText(f);
}

QString timeLeftText(qint64 seconds)
{
    if (seconds < 60)
        return CopyProgress::tr("about %L1 s left").arg(qMax<qint64>(5, (seconds + 2) / 5 * 5));
    // To the nearest minute: 89 s gives 1 min, 90 s gives 2; 3599 s gives 60 minutes and so 1 h 0
    // min.
    const qint64 minutes = (seconds + 30) / 60;
    if (minutes < 60)
        return CopyProgress::tr("about %L1 min left").arg(minutes);
    return CopyProgress::tr("about %L1 h %L2 min left").arg(minutes / 60).arg(minutes % 60);
}
