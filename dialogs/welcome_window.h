#pragma once

#include "core/secondary_window.h"

#include <array>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

// Greets the user at every launch, says the program is freeware and advertises the maker's other software with a
// banner that changes every five seconds. Web opens the maker's home page; Start closes the window.
class gRegisterFreewareWindow : public SecondaryWindow
{
    Q_OBJECT

public:
    // Returns 0 for the first banner, 1 for the second.
    using BannerChoice = std::function<int()>;

    explicit gRegisterFreewareWindow(QWidget *parent = nullptr);

    // The open window, or a newly built one; a closed window is never handed back.
    static gRegisterFreewareWindow *instance();

    void setBannerChoice(BannerChoice bannerChoice);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applySettings();
    void createMenuBar();
    void createControls();
    void createButtons();
    void bindMenuHandlers();

    void StaticText1_Open();
    void Timer1_Action();
    void Canvas1_MouseDown();
    void subbutton_Action(int index);
    void _FileClose_Action();

    QWidget *m_content = nullptr;
    QLabel *StaticText1 = nullptr;
    QTimer *Timer1 = nullptr;
    QLabel *Canvas1 = nullptr;
    std::array<QPushButton *, 2> subbutton{};

    BannerChoice m_bannerChoice;
};
