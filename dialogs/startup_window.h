#pragma once

#include "core/secondary_window.h"

#include <functional>

class QLabel;
class QTimer;

// The splash window, which also serves as the About box. It closes itself 3 s after it is built, or at a key or a
// click. Holding Control and Shift while it opens brings up a log-file save dialog a second later; nothing is written.
class gStartupWindow : public SecondaryWindow
{
    Q_OBJECT

public:
    using KeyboardState = std::function<Qt::KeyboardModifiers()>;
    // Returns the file the user named, or empty when the dialog was cancelled.
    using SaveDialog = std::function<QString(QWidget *parent, const QString &initialFolder)>;

    explicit gStartupWindow(QWidget *parent = nullptr);

    // The open window, or a newly built one; a closed window is never handed back.
    static gStartupWindow *instance();

    // Both are asked when the window is first shown, so set them before showing it.
    void setKeyboardState(KeyboardState keyboardState);
    void setSaveDialog(SaveDialog saveDialog);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void applySettings();
    void createControls();
    void createTimers();
    void bindMenuHandlers();

    void Event_Open();
    void Timer1_Action();
    void Timer2_Action();
    void _FileClose_Action();

    QLabel *Canvas1 = nullptr;
    QLabel *StaticText1 = nullptr;
    QLabel *StaticText2 = nullptr;
    QLabel *StaticText3 = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *Timer2 = nullptr;

    KeyboardState m_keyboardState;
    SaveDialog m_saveDialog;
    bool m_opened = false;
    bool m_offerOpen = false;
    bool m_closeAfterOffer = false;
};
