#pragma once

#include <QApplication>
#include <QPointer>

class Menu;
class Window1;

// The application object: builds the File menu, runs the launch sequence once the event loop starts, then shows
// the main window. Closing the main window ends the program, after any running copy.
class App : public QApplication
{
    Q_OBJECT

public:
    App(int &argc, char **argv);
    ~App() override;

private:
    void bindMenuHandlers();

    void Event_Open();
    bool _AppleAbout_Action();
    bool _FileWebCheck_Action();
    void quitRequested();
    void quitOnSignal();

    Menu *m_menu = nullptr;
    QPointer<Window1> m_mainWindow;
    bool m_opening = false;
};
