#pragma once

#include "merge/launcher_entry.h"
#include "merge/logic/copy_watch.h"
#include "merge/logic/progress_estimate.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class ShellCopy;

// Follows a running copy a few times a second, never once per line of output: items from cp's lines, bytes from
// what its processes have written (inside a large file too), the time left, and the same progress for the desktop.
class CopyProgress : public QObject
{
    Q_OBJECT

public:
    explicit CopyProgress(ShellCopy *shell, QObject *parent = nullptr);

    // The copy has just started; the totals may come later, when the scan ends.
    void start();
    void setTotals(qint64 items, qint64 bytes);
    void stop();
    bool isActive() const { return m_timer.isActive(); }

    const ProgressFigures &figures() const { return m_estimate.figures(); }
    QString text() const { return progressText(figures()); }

signals:
    void changed();

private:
    void poll();

    ShellCopy *m_shell;
    QTimer m_timer;
    QElapsedTimer m_clock;
    ProgressEstimate m_estimate;
    CopyWatch m_watch;
    LauncherEntry m_launcherEntry;
};
