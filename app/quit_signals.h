#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C in a terminal, a terminal closed) reach the event loop as received(),
// rather than ending the program where it stands. The handler only writes a byte into a pipe that the loop watches.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

signals:
    void received();

private:
    void take();

    QSocketNotifier *m_notifier = nullptr;
};
