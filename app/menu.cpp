/*
 * Builds the one shared File menu, keeps a pointer to the latest Menu for callers without one, and
 * sends Close to a handler chosen per window. Items are looked up later by object name, so the
 * names given in createItems must match those looked up in serveWindow and by callers.
 */
#include "app/menu.h"

#include "app/text_constants.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

using namespace gTavolenLanguageStrings;

namespace {

// Points at the most recently built Menu; cleared only when that same Menu is destroyed.
Menu *s_instance = nullptr;

} // namespace

Menu::Menu(QObject *parent) : QObject(parent)
{
    // Parentless on purpose: the one QMenu is shown from several windows' bars.
    m_file = new QMenu(kCaption_File());
    m_file->setObjectName(QStringLiteral("UntitledMenu2"));
    createItems();
    s_instance = this;
}

Menu::~Menu()
{
    if (s_instance == this)
        s_instance = nullptr;
    delete m_file;
}

Menu *Menu::instance()
{
    return s_instance;
}

QMenu *Menu::fileMenu() const
{
    return m_file;
}

void Menu::createItems()
{
    QAction *webCheck = m_file->addAction(kCaption_DisableWebCheck());
    webCheck->setObjectName(QStringLiteral("FileWebCheck"));

    QAction *close = m_file->addAction(kCaption_Close());
    close->setObjectName(QStringLiteral("FileClose"));
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(close, &QAction::triggered, this, &Menu::dispatchClose);

    m_file->addSeparator()->setObjectName(QStringLiteral("UntitledMenu3"));

    QAction *quit = m_file->addAction(kCaption_Quit());
    quit->setObjectName(QStringLiteral("FileQuit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);

    // Its text is set by the launch sequence, before any window shows.
    QAction *about = m_file->addAction(QString());
    about->setObjectName(QStringLiteral("AppleAbout"));
    about->setMenuRole(QAction::AboutRole);
}

QAction *Menu::item(const QString &name) const
{
    // Gives null when no action carries that name.
    return m_file->findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

void Menu::installIn(QMenuBar *bar)
{
    // Each bar gets an entry of its own: sharing one entry action between bars breaks screen readers in Qt 6.4.
    QAction *entry = bar->addAction(m_file->title());
    entry->setMenu(m_file);
}

void Menu::serveWindow(QWidget *window)
{
    // Each window needs these actions of its own for their window-wide shortcuts to fire there.
    window->addAction(item(QStringLiteral("FileClose")));
    window->addAction(item(QStringLiteral("FileQuit")));
}

void Menu::bindFileClose(QWidget *window, std::function<void()> handler)
{
    m_closeHandlers.insert(window, std::move(handler));
    // The entry is removed when its window is destroyed, so a dangling pointer can never match in
    // dispatchClose.
    connect(window, &QObject::destroyed, this, [this, window] { m_closeHandlers.remove(window); });
}

void Menu::dispatchClose()
{
    // A modal dialog wins over the active window, so Ctrl+W over a dialog reaches that dialog's
    // handler; a window with no handler makes Close do nothing.
    QWidget *front = QApplication::activeModalWidget();
    if (!front)
        front = QApplication::activeWindow();
    const auto handler = m_closeHandlers.constFind(front);
    if (handler != m_closeHandlers.constEnd())
        (*handler)();
}
