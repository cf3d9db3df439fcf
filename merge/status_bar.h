#pragma once

#include <QFrame>
#include <QStringList>
#include <QTimer>

class QLabel;
class QProgressBar;

// The black bar across the bottom of the main window: one line of status text, which is cp's latest output during a
// merge, and a thin progress bar above it. A press on it, or Return while it has the focus, emits pressed().
class StatusBar : public QFrame
{
    Q_OBJECT

public:
    explicit StatusBar(QWidget *parent);

    void showStatus(const QString &text);
    // cp can print thousands of lines a second: they are kept and shown ten times a second, as often as anyone can
    // read them.
    void addOutput(const QStringList &lines);
    // A failure is shown with a hint that a press lists it in full; an empty failure shows "Idle ...".
    void showOutcome(const QString &failure);

    // The status line and the bar at the start of a copy, and when it pauses or goes on.
    void startProgress(int percent, const QString &text);
    void showProgress(int percent, const QString &text);
    void hideProgress();

signals:
    void pressed();

private:
    void createProgressBar();
    void showLatestOutput();

    QLabel *Label3 = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QStringList m_recentOutput; // the latest whole lines of the running copy
    QTimer m_outputRefresh;
};

// The status bar's text between merges.
QString idleText();
