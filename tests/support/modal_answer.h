#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

// Clicks the named button of the next modal window once it is up, the way a person answers a question. The answer
// belongs to the scope that made it: once that scope ends it can no longer answer a later test's window.
class ModalAnswer
{
public:
    explicit ModalAnswer(const QString &buttonName)
    {
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this, buttonName] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (auto *button = modal->findChild<QAbstractButton *>(buttonName)) {
                m_poll.stop();
                button->click();
            }
        });
        m_poll.start(10);
    }
    ModalAnswer(const ModalAnswer &) = delete;
    ModalAnswer &operator=(const ModalAnswer &) = delete;

    bool answered() const { return !m_poll.isActive(); }

private:
    QTimer m_poll;
};

// Closes every modal window as it comes up, while it lives: the launch's windows, the way an impatient person would.
class ModalCloser
{
public:
    ModalCloser()
    {
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        m_poll.start(20);
    }
    ModalCloser(const ModalCloser &) = delete;
    ModalCloser &operator=(const ModalCloser &) = delete;

    void stop() { m_poll.stop(); }

private:
    QTimer m_poll;
};
