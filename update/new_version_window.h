#pragma once

#include "core/secondary_window.h"

class QCheckBox;
class QLabel;
class QPushButton;

// Tells that a newer version is out and offers the home page. Shown only modally, by ETPhoneHome.
class ETPhoneHomeWindow : public SecondaryWindow
{
    Q_OBJECT

public:
    // The open window, or a new one when none is open. A closed window is never handed back.
    static ETPhoneHomeWindow *instance();

protected:
    bool event(QEvent *event) override;

private:
    friend class SecondaryWindow;
    explicit ETPhoneHomeWindow(QWidget *parent = nullptr);

    void applySettings();
    void createControls();
    void orderTabs();
    void connectControls();
    void bindMenuHandlers();

    void Event_Activate();
    void Event_Close();
    void CheckBox1_Action(bool checked);
    void PushButton1_Action();
    void PushButton2_Action();
    bool _FileClose_Action();

    QLabel *StaticText1 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *PushButton1 = nullptr;
    QPushButton *PushButton2 = nullptr;
};
