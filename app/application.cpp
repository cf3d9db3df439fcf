#include "app/application.h"

#include "app/commands.h"
#include "app/launch.h"
#include "app/quit_signals.h"
#include "app/translations.h"
#include "core/build_info.h"
#include "core/menu.h"
#include "merge/main_window.h"
#include "merge/merge_menu.h"
#include "merge/merge_run.h"

#include <QAction>
#include <QDialog>
#include <QMainWindow>
#include <QTimer>

App::App(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral(VARREL_APPLICATION_NAME));
    installTranslators(*this);
    setApplicationVersion(QStringLiteral(VARREL_VERSION));
    // The startup window may be the only window for a while; the program ends with the main window instead.
    setQuitOnLastWindowClosed(false);
    m_menu = new Menu(this);
    // Merge's items are in the menu from the start, in every window that shows it.
    MergeMenu::of(m_menu);
    bindMenuHandlers();
    connect(new QuitSignals(this), &QuitSignals::received, this, &App::quitOnSignal);
    QTimer::singleShot(0, this, &App::Event_Open);
}

App::~App()
{
    // Our windows go before the menu they show; Qt's own helper windows are left to Qt.
    const QWidgetList windows = topLevelWidgets();
    for (const QPointer<QWidget> window : windows) {
        if (qobject_cast<QDialog *>(window) || qobject_cast<QMainWindow *>(window))
            delete window;
    }
    delete m_menu;
}

void App::bindMenuHandlers()
{
    connect(m_menu->aboutItem(), &QAction::triggered, this, &App::_AppleAbout_Action);
    connect(m_menu->webCheckItem(), &QAction::triggered, this, &App::_FileWebCheck_Action);
    connect(m_menu->quitItem(), &QAction::triggered, this, &App::quitRequested);
}

void App::Event_Open()
{
    m_opening = true;
    Global_Initialise();
    m_opening = false;
    if (Global_LaunchStopped()) {
        quit();
        return;
    }
    m_mainWindow = Window1::instance();
    m_mainWindow->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_mainWindow, &QObject::destroyed, this, &QCoreApplication::quit);
    m_mainWindow->show();
    m_mainWindow->offerAbandonedMerge();
}

bool App::_AppleAbout_Action()
{
    Global_ShowAbout();
    return false;
}

bool App::_FileWebCheck_Action()
{
    Global_ToggleWebCheck();
    return false;
}

void App::quitRequested()
{
    if (m_opening) {
        Global_StopLaunch();
        return;
    }
    // An open question counts as declined; the main window closes once that modal loop has unwound.
    if (QWidget *modal = activeModalWidget())
        modal->close();
    // The main window decides: it waits for a running copy before it closes, and its closing ends the program.
    QTimer::singleShot(0, this, [this] {
        if (m_mainWindow)
            m_mainWindow->close();
        else
            quit();
    });
}

// Asked to end from outside, the program does as Stop and Quit does, without asking: a merge under way is stopped,
// its unfinished file cleaned up, and the program ends once the last cp has.
void App::quitOnSignal()
{
    MergeRun *run = m_mainWindow ? m_mainWindow->run() : nullptr;
    if (!run || !run->isCopying()) {
        quit();
        return;
    }
    connect(run, &MergeRun::stateChanged, this, [this](MergeRun::State state) {
        if (state == MergeRun::State::Ended)
            quit();
    });
    run->stop();
}
