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
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kCaption_NewVersion());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(360, 150);
}

void ETPhoneHomeWindow::createControls()
{
    m_staticText1 = new QLabel(forDisplay(kText_NewVersion()), this);
    m_staticText1->setObjectName(QStringLiteral("StaticText1"));
    m_staticText1->setGeometry(10, 10, 340, 60);
    m_staticText1->setTextFormat(Qt::PlainText);
    m_staticText1->setWordWrap(true);
    m_staticText1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_staticText1->setAutoFillBackground(true);
    QPalette palette = m_staticText1->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    m_staticText1->setPalette(palette);

    m_checkBox1 = new QCheckBox(kText_DisableFutureChecksForNewVersions(), this);
    m_checkBox1->setObjectName(QStringLiteral("CheckBox1"));
    m_checkBox1->setGeometry(10, 70, 340, 20);
    m_checkBox1->setToolTip(kText_CheckboxDisableFutureChecks());

    m_pushButton1 = new QPushButton(kCaption_OK(), this);
    m_pushButton1->setObjectName(QStringLiteral("PushButton1"));
    m_pushButton1->setGeometry(185, 100, 165, 35);
    // Return always means OK, whichever button has the focus.
    m_pushButton1->setAutoDefault(false);
    m_pushButton1->setDefault(true);

    m_pushButton2 = new QPushButton(kCaption_Cancel(), this);
    m_pushButton2->setObjectName(QStringLiteral("PushButton2"));
    m_pushButton2->setGeometry(10, 100, 165, 35);
    m_pushButton2->setAutoDefault(false);

    // smallSystemFont() marks only its family as set, so a control would keep its default size: claim every property.
    QFont font = smallSystemFont();
    font.setResolveMask(QFont::AllPropertiesResolved);
    for (QWidget *control : std::initializer_list<QWidget *>{m_staticText1, m_checkBox1, m_pushButton1, m_pushButton2})
        control->setFont(font);
}

void ETPhoneHomeWindow::orderTabs()
{
    QWidget::setTabOrder(m_checkBox1, m_pushButton1);
    QWidget::setTabOrder(m_pushButton1, m_pushButton2);
}

void ETPhoneHomeWindow::connectControls()
{
    connect(m_checkBox1, &QCheckBox::toggled, this, &ETPhoneHomeWindow::CheckBox1_Action);
    connect(m_pushButton1, &QPushButton::clicked, this, &ETPhoneHomeWindow::PushButton1_Action);
    connect(m_pushButton2, &QPushButton::clicked, this, &ETPhoneHomeWindow::PushButton2_Action);
    // Escape, the close button, close() and done() all end here, though only close() sends a close event.
    connect(this, &QDialog::finished, this, &ETPhoneHomeWindow::Event_Close);
}

void ETPhoneHomeWindow::bindMenuHandlers()
{
    bindFileClose([this] { _FileClose_Action(); }, true);
}

bool ETPhoneHomeWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        Event_Activate();
    return SecondaryWindow::event(event);
}

void ETPhoneHomeWindow::Event_Activate()
{
    m_checkBox1->setChecked(gPrefsDisableFutureVersionChecks);
}

void ETPhoneHomeWindow::Event_Close()
{
    if (Menu *menu = Menu::instance())
        menu->showWebCheckState();
}

void ETPhoneHomeWindow::CheckBox1_Action(bool checked)
{
    gPrefsDisableFutureVersionChecks = checked;
}

void ETPhoneHomeWindow::PushButton1_Action()
{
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
