/*
 * Marks the dialog closed on finished or an accepted close event, and ties it to the shared File
 * menu's Close.
 */
#include "core/secondary_window.h"

#include "core/menu.h"

#include <QCloseEvent>

SecondaryWindow::SecondaryWindow(QWidget *parent) : QDialog(parent)
{
    // Escape, the close box, close() and done() all end here, though only close() sends a close event.
    connect(this, &QDialog::finished, this, [this] { m_closed = true; });
}

void SecondaryWindow::closeEvent(QCloseEvent *event)
{
    // The base handler decides acceptance first, so only an accepted event marks the window
    // closed.
    QDialog::closeEvent(event);
    if (event->isAccepted())
        m_closed = true;
}

void SecondaryWindow::useWhiteBackdrop()
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    setAutoFillBackground(true);
}

void SecondaryWindow::bindFileClose(std::function<void()> handler, bool ownShortcuts)
{
    Menu *menu = Menu::instance();
    // Before the menu exists, no handler is bound and Close does nothing for this window.
    if (!menu)
        return;
    if (ownShortcuts)
        menu->serveWindow(this);
    menu->bindFileClose(this, std::move(handler));
}
