/*
 * Builds the fixed-size new-version window and ties it to the web-check preference. instance keeps
 * the window in a static QPointer, which empties once the window, deleted on close, is gone. The
 * checkbox reloads from the preference on each activation and writes it on each toggle, so OK and
 * Cancel differ only in opening the home page. Through finished, every way of closing reaches
 * Event_Close, which renames the menu item.
 */
#include "update/new_version_window.h"

#include "core/build_info.h"
#include "core/fonts.h"
#include "core/globals.h"
#include "core/menu.h"
#include "core/text_constants.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

using namespace gTavolenLanguageStrings;

ETPhoneHomeWindow *ETPhoneHomeWindow::instance()
{
    static QPointer<ETPhoneHomeWindow> window;
    return openOrNew(window);
}

// connectControls and orderTabs both use the controls that createControls makes, so the order of
// these calls matters.
ETPhoneHomeWindow::ETPhoneHomeWindow(QWidget *parent) : SecondaryWindow(parent)
{
    applySettings();
    createControls();
    orderTabs();
    connectControls();
    bindMenuHandlers();
}

void ETPhoneHomeWindow::applySettings()
{
    // Deleting on close empties the QPointer held in instance.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kCaption_NewVersion());
    // Only the title and close button hints are set, so no minimize or maximize buttons appear.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(360, 150);
}

void ETPhoneHomeWindow::createControls()
{
    StaticText1 = new QLabel(forDisplay(kText_NewVersion()), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(10, 10, 340, 60);
    StaticText1->setTextFormat(Qt::PlainText);
    StaticText1->setWordWrap(true);
    StaticText1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    StaticText1->setAutoFillBackground(true);
    QPalette palette = StaticText1->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    StaticText1->setPalette(palette);

    CheckBox1 = new QCheckBox(kText_DisableFutureChecksForNewVersions(), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(10, 70, 340, 20);
    CheckBox1->setToolTip(kText_CheckboxDisableFutureChecks());

    PushButton1 = new QPushButton(kCaption_OK(), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(185, 100, 165, 35);
    // Return always means OK, whichever button has the focus.
    PushButton1->setAutoDefault(false);
    PushButton1->setDefault(true);

    PushButton2 = new QPushButton(kCaption_Cancel(), this);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setGeometry(10, 100, 165, 35);
    // Cancel must not become the default when it has the focus either, or Return on it would
    // cancel.
    PushButton2->setAutoDefault(false);

    // smallSystemFont() marks only its family as set, so a control would keep its default size: claim every property.
    QFont font = smallSystemFont();
    font.setResolveMask(QFont::AllPropertiesResolved);
    for (QWidget *control : std::initializer_list<QWidget *>{StaticText1, CheckBox1, PushButton1, PushButton2})
        control->setFont(font);
}

void ETPhoneHomeWindow::orderTabs()
{
    // Tab goes from the box to OK to Cancel, opposite to the buttons' left-to-right placement.
    QWidget::setTabOrder(CheckBox1, PushButton1);
    QWidget::setTabOrder(PushButton1, PushButton2);
}

void ETPhoneHomeWindow::connectControls()
{
    // toggled also fires when Event_Activate changes the box, but then it only writes the same
    // value back to the preference.
    connect(CheckBox1, &QCheckBox::toggled, this, &ETPhoneHomeWindow::CheckBox1_Action);
    connect(PushButton1, &QPushButton::clicked, this, &ETPhoneHomeWindow::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &ETPhoneHomeWindow::PushButton2_Action);
    // Escape, the close button, close() and done() all end here, though only close() sends a close event.
    connect(this, &QDialog::finished, this, &ETPhoneHomeWindow::Event_Close);
}

void ETPhoneHomeWindow::bindMenuHandlers()
{
    bindFileClose([this] { _FileClose_Action(); }, true);
}

bool ETPhoneHomeWindow::event(QEvent *event)
{
    // Each activation, including the first after show or exec, reloads the box from the preference
    // before the base class handles the event.
    if (event->type() == QEvent::WindowActivate)
        Event_Activate();
    return SecondaryWindow::event(event);
}

void ETPhoneHomeWindow::Event_Activate()
{
    CheckBox1->setChecked(gPrefsDisableFutureVersionChecks);
}

void ETPhoneHomeWindow::Event_Close()
{
    if (Menu *menu = Menu::instance())
        menu->showWebCheckState();
}

void ETPhoneHomeWindow::CheckBox1_Action(bool checked)
{
    // Written at once rather than on OK, so Cancel and every other closing way keep the choice.
    gPrefsDisableFutureVersionChecks = checked;
}

void ETPhoneHomeWindow::PushButton1_Action()
{
    // The link opens before closing; close then ends the modal loop and, through finished, renames
    // the item.
    QDesktopServices::openUrl(QUrl(QStringLiteral(VARREL_HOME_URL)));
    close();
}

void ETPhoneHomeWindow::PushButton2_Action()
{
    close();
}

bool ETPhoneHomeWindow::_FileClose_Action()
{
    close();
    return false;
}
