#pragma once

#include "core/menu.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

// What every widget test starts with: the File menu that the windows install, and a check at the end that the test
// left no top-level window behind.
class GuiFixture
{
public:
    GuiFixture() : m_menu(new Menu) {}
    ~GuiFixture() { delete m_menu; }
    GuiFixture(const GuiFixture &) = delete;
    GuiFixture &operator=(const GuiFixture &) = delete;

    Menu *menu() const { return m_menu; }

    // Call from the test's cleanup, after deleting its windows.
    static bool noWindowLeft()
    {
        return QTest::qWaitFor([] { return QApplication::topLevelWidgets().isEmpty(); });
    }

private:
    Menu *m_menu;
};

// A drag of urls onto target as a person makes it: refused at drag-enter unless the target accepts, then dropped.
// True when the drop was taken.
inline bool dropUrls(QWidget *target, const QList<QUrl> &urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}
