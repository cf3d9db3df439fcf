#pragma once

#include <QObject>
#include <chrono>

class QWidget;
class MergeRun;

// Tells a user who looked away that a long merge has ended: when it ran longer than the minimum and the main window
// is not the active window at its end, a desktop notification (success, or the failure text) and a request for
// attention.
class DesktopNotice : public QObject
{
    Q_OBJECT

public:
    DesktopNotice(QWidget *window, MergeRun *run);

    // Ten seconds unless changed; tests set less rather than wait.
    void setMinimumDuration(std::chrono::milliseconds duration) { m_minimumDuration = duration; }

    // Sends one notification over the session bus without waiting for an answer: with no notification service the
    // bus's error reply is simply dropped. False when there is no session bus to send it on.
    static bool notify(const QString &summary, const QString &body);

private:
    void copyEnded();

    QWidget *m_window;
    MergeRun *m_run;
    std::chrono::milliseconds m_minimumDuration{std::chrono::seconds(10)};
};
