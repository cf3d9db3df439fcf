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
