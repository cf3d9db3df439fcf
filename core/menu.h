#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// The one File menu of the run. Windows with a bar of their own show it through installIn(); windows without one
// still get its shortcuts through serveWindow(). Items are found by name: "FileWebCheck", "FileClose", "FileQuit",
// "AppleAbout". Floors above add items of their own after those, through addSection().
class Menu : public QObject
{
    Q_OBJECT

public:
    explicit Menu(QObject *parent = nullptr);
    ~Menu() override;

    // The menu made at start-up, or null before that.
    static Menu *instance();

    QAction *item(const QString &name) const;
    QAction *webCheckItem() const { return m_webCheck; }
    QAction *closeItem() const { return m_close; }
    QAction *quitItem() const { return m_quit; }
    QAction *aboutItem() const { return m_about; }
    QMenu *fileMenu() const;
    // Every popup the menu owns, the File menu and its submenus: windows of their own, which live as long as it does.
    QList<QMenu *> menus() const;

    // A place below the standing items for a floor above: a separator named separatorName, then whatever the caller
    // adds to the File menu. Submenus made with addSubmenu() count among menus().
    void addSection(const QString &separatorName);
    QMenu *addSubmenu(const QString &title, const QString &name);

    // Names the web-check item after what choosing it does next, from gPrefsDisableFutureVersionChecks.
    void showWebCheckState();

    void installIn(QMenuBar *bar);
    void serveWindow(QWidget *window);

    // Close acts on the frontmost window only if that window has bound a handler here.
    void bindFileClose(QWidget *window, std::function<void()> handler);

private:
    void createItems();
    void dispatchClose();

    QPointer<QMenu> m_file;
    QAction *m_webCheck = nullptr;
    QAction *m_close = nullptr;
    QAction *m_quit = nullptr;
    QAction *m_about = nullptr;
    QList<QMenu *> m_submenus;
    QHash<QWidget *, std::function<void()>> m_closeHandlers;
};
