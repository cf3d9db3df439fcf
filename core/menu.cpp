#include "core/menu.h"

#include "core/globals.h"
#include "core/text_constants.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

using namespace gTavolenLanguageStrings;

namespace {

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

QList<QMenu *> Menu::menus() const
{
    return QList<QMenu *>{m_file} + m_submenus;
}

void Menu::createItems()
{
    m_webCheck = m_file->addAction(QString());
    m_webCheck->setObjectName(QStringLiteral("FileWebCheck"));
    showWebCheckState();

    m_close = m_file->addAction(kCaption_Close());
    m_close->setObjectName(QStringLiteral("FileClose"));
    m_close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(m_close, &QAction::triggered, this, &Menu::dispatchClose);

    m_file->addSeparator()->setObjectName(QStringLiteral("UntitledMenu3"));

    m_quit = m_file->addAction(kCaption_Quit());
    m_quit->setObjectName(QStringLiteral("FileQuit"));
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quit->setMenuRole(QAction::QuitRole);

    // Its text is set by the launch sequence, before any window shows.
    m_about = m_file->addAction(QString());
    m_about->setObjectName(QStringLiteral("AppleAbout"));
    m_about->setMenuRole(QAction::AboutRole);
}

void Menu::addSection(const QString &separatorName)
{
    m_file->addSeparator()->setObjectName(separatorName);
}

QMenu *Menu::addSubmenu(const QString &title, const QString &name)
{
    QMenu *submenu = m_file->addMenu(title);
    submenu->menuAction()->setObjectName(name);
    m_submenus << submenu;
    return submenu;
}

void Menu::showWebCheckState()
{
    m_webCheck->setText(gPrefsDisableFutureVersionChecks ? kCaption_EnableWebCheck() : kCaption_DisableWebCheck());
}

QAction *Menu::item(const QString &name) const
{
    return m_file->findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

void Menu::installIn(QMenuBar *bar)
{
    // Each bar gets an entry of its own: sharing one entry action between bars breaks screen readers in Qt 6.4. The
    // entry, not kCaption_File, carries the Alt key's letter; screen readers leave the marker out of its name.
    //: The File menu in the menu bar: the letter after & opens it with Alt.
    QAction *entry = bar->addAction(tr("&File"));
    entry->setMenu(m_file);
    // F10 opens the menu bar in the desktops' own programs; Qt leaves it to the program.
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), bar->window());
    connect(f10, &QShortcut::activated, bar, [bar, entry] { bar->setActiveAction(entry); });
}

void Menu::serveWindow(QWidget *window)
{
    window->addAction(m_close);
    window->addAction(m_quit);
}

void Menu::bindFileClose(QWidget *window, std::function<void()> handler)
{
    m_closeHandlers.insert(window, std::move(handler));
    connect(window, &QObject::destroyed, this, [this, window] { m_closeHandlers.remove(window); });
}

void Menu::dispatchClose()
{
    QWidget *front = QApplication::activeModalWidget();
    if (!front)
        front = QApplication::activeWindow();
    const auto handler = m_closeHandlers.constFind(front);
    if (handler != m_closeHandlers.constEnd())
        (*handler)();
}
