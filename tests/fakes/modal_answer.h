#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTimer>

// Clicks the named button of the next modal window once it is up, the way a person answers a question.
inline void clickInNextModal(const QString &buttonName)
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, buttonName] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto *button = modal->findChild<QAbstractButton *>(buttonName))
            button->click();
        poll->deleteLater();
    });
    poll->start(10);
}
