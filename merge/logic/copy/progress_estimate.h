#pragma once

#include <QString>

// How far a running copy is, in figures for people.
struct ProgressFigures
{
    qint64 itemsDone = 0;
    qint64 itemsTotal = -1; // -1 until the scan has counted them
    qint64 bytesDone = 0;
    qint64 bytesTotal = -1;
    int percent = -1;        // -1 while the totals are unknown
    qint64 secondsLeft = -1; // -1 until the pace has settled
};

// Turns what a running copy has done into figures that never go backwards nor past the totals. The percentage weighs
// every item as well as every byte, since creating a file costs about as much as copying a few kilobytes: a tree of
// small files moves by items, a large file by bytes. The time left comes only after a few seconds of copying, and
// again only a few seconds after a pause. Its seconds are those the copy ran, without its pauses.
class ProgressEstimate
{
public:
    void setTotals(qint64 items, qint64 bytes);
    // Seconds since the copy started, the items cp has named, and the bytes it has written into files.
    void update(double seconds, qint64 itemsDone, qint64 bytesWritten);
    // The copy paused after running this many seconds: the pace it had says little about the pace after it.
    void pause(double seconds);
    // Where the merge waits for its destination's device at its end, what the device holds counts as much as what cp
    // wrote, so that 100 % means on the device. Set at the start of the copy.
    void countDevice(bool counts) { m_countsDevice = counts; }
    // The bytes cp wrote that the device holds, as far as it is known; read at the next update().
    void setOnDevice(qint64 bytes) { m_onDevice = qMax(m_onDevice, bytes); }
    const ProgressFigures &figures() const { return m_figures; }

private:
    void estimate(double seconds);

    ProgressFigures m_figures;
    double m_fraction = 0;
    double m_pacedSince = 0;
    bool m_countsDevice = false;
    qint64 m_onDevice = 0;
};

// One line: items, percentage, bytes and time left, as far as they are known; or that the merge has started.
QString progressText(const ProgressFigures &figures);
// The same, for a paused copy.
QString pausedProgressText(const ProgressFigures &figures);

// "about 2 min left" and the like, rounded as far as such a guess deserves.
QString timeLeftText(qint64 seconds);
