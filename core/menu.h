#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QWidget;

// The one File menu of the run. Windows with a bar of their own show it through installIn(); windows without one
// still get its shortcuts through serveWindow(). Items are found by name: "FileWebCheck", "FileClose", "FileQuit",
// "AppleAbout", and after them "FileStopMerge" and the submenu "FileExistingFiles", whose three radio items keep
// their choice for the run.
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
    // Disabled until the main window enables it for a running merge.
    QAction *stopMergeItem() const { return m_stopMerge; }
    QMenu *existingFilesMenu() const { return m_existingFiles; }
    QAction *replaceExistingFilesItem() const { return m_replaceExisting; }
    QAction *replaceOlderFilesItem() const { return m_replaceOlder; }
    QAction *keepExistingFilesItem() const { return m_keepExisting; }
    QMenu *fileMenu() const;
    // Every popup the menu owns, the File menu and its submenu: windows of their own, which live as long as it does.
    QList<QMenu *> menus() const;

    // Names the web-check item after what choosing it does next, from gPrefsDisableFutureVersionChecks.
    void showWebCheckState();

    void installIn(QMenuBar *bar);
    void serveWindow(QWidget *window);

    // Close acts on the frontmost window only if that window has bound a handler here.
    void bindFileClose(QWidget *window, std::function<void()> handler);

private:
    void createItems();
    void createMergeItems();
    QAction *addExistingFilesItem(const QString &name, const QString &text);
    void dispatchClose();

    QPointer<QMenu> m_file;
    QAction *m_webCheck = nullptr;
    QAction *m_close = nullptr;
    QAction *m_quit = nullptr;
    QAction *m_about = nullptr;
    QAction *m_stopMerge = nullptr;
    QMenu *m_existingFiles = nullptr;
    QActionGroup *m_existingFilesRule = nullptr;
    QAction *m_replaceExisting = nullptr;
    QAction *m_replaceOlder = nullptr;
    QAction *m_keepExisting = nullptr;
    QHash<QWidget *, std::function<void()>> m_closeHandlers;
};
