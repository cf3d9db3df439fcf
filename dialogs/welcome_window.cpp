/*
 * Shows the welcome window: a fixed 460 by 200 content area under a menu bar, holding a text box,
 * two buttons and a banner that a repeating timer swaps every five seconds. Clicking the banner or
 * Web opens the home page. Start or the close box closes the window, which then deletes itself.
 * The banner choice is a stored function that the setter can replace.
 */
#include "dialogs/welcome_window.h"

#include "core/fonts.h"
#include "core/menu.h"
#include "core/pictures.h"
#include "core/text_constants.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using namespace gTavolenLanguageStrings;

namespace {

// The pointer is cleared when the window is deleted on close, so a closed window's pointer does
// not survive here.
QPointer<gRegisterFreewareWindow> s_welcomeWindow;

int randomBanner()
{
    // Yields 0 or 1, the two values BannerChoice allows.
    return QRandomGenerator::global()->bounded(2);
}

void openHomePage()
{
    QDesktopServices::openUrl(QUrl(kCaption_TavolenURL()));
}

} // namespace

gRegisterFreewareWindow::gRegisterFreewareWindow(QWidget *parent)
    : SecondaryWindow(parent), m_bannerChoice(&randomBanner)
{
    applySettings();
    createMenuBar();
    createControls();
    createButtons();
    bindMenuHandlers();
    // This must follow createControls, since it rewrites the text the label was built with.
    StaticText1_Open();
}

gRegisterFreewareWindow *gRegisterFreewareWindow::instance()
{
    return openOrNew(s_welcomeWindow);
}

void gRegisterFreewareWindow::setBannerChoice(BannerChoice bannerChoice)
{
    m_bannerChoice = std::move(bannerChoice);
}

void gRegisterFreewareWindow::applySettings()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kCaption_Welcome());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
}

void gRegisterFreewareWindow::createMenuBar()
{
    // The controls are laid out for a 460 x 200 content area, which the bar must not eat into.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window takes the layout's fixed size: the menu bar's height plus the 460 by 200 content.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto *bar = new QMenuBar(this);
    // Without a menu instance the bar is left empty.
    if (Menu *menu = Menu::instance())
        menu->installIn(bar);
    layout->setMenuBar(bar);
    m_content = new QWidget(this);
    m_content->setFixedSize(460, 200);
    layout->addWidget(m_content);
}

void gRegisterFreewareWindow::createControls()
{
    StaticText1 = new QLabel(kText_WelcomeFreeware(), m_content);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(10, 65, 440, 100);
    QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Size 12 counts pixels, as on a 72 dpi screen: 12 points at 96 dpi would not fit the box's five lines.
    system.setPixelSize(12);
    StaticText1->setFont(system);
    StaticText1->setAlignment(Qt::AlignCenter);
    StaticText1->setWordWrap(true);
    StaticText1->setTextFormat(Qt::PlainText);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Not single-shot, so it repeats until the window is deleted, taking the timer with it as its
    // parent.
    Timer1->setInterval(5000);
    connect(Timer1, &QTimer::timeout, this, &gRegisterFreewareWindow::Timer1_Action);
    Timer1->start();

    Canvas1 = new QLabel(m_content);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(0, 0, 460, 55);
    Canvas1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The first banner always shows until the timer first fires.
    Canvas1->setPixmap(QPixmap::fromImage(banner1()));
    // The filter turns a press on the banner into opening the home page and consumes the press.
    Canvas1->installEventFilter(this);
}

void gRegisterFreewareWindow::createButtons()
{
    const std::array<QString, 2> captions{kCaption_Web(), kCaption_Start()};
    // Buttons 210 wide at 0 and 250 span the 460-pixel content edge to edge, with a 40-pixel gap
    // between them.
    const std::array<int, 2> lefts{0, 250};
    for (int index = 0; index < 2; ++index) {
        auto *button = new QPushButton(captions[index], m_content);
        button->setObjectName(QStringLiteral("subbutton_%1").arg(index));
        button->setGeometry(lefts[index], 165, 210, 30);
        button->setFont(smallSystemFont());
        // A dialog's buttons default to taking Return while focused; here only Start answers Return.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, index] { subbutton_Action(index); });
        subbutton[index] = button;
    }
    subbutton[1]->setDefault(true);
}

void gRegisterFreewareWindow::bindMenuHandlers()
{
    bindFileClose([this] { _FileClose_Action(); }, false);
}

bool gRegisterFreewareWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Canvas1 && event->type() == QEvent::MouseButtonPress) {
        Canvas1_MouseDown();
        return true;
    }
    return SecondaryWindow::eventFilter(watched, event);
}

void gRegisterFreewareWindow::keyPressEvent(QKeyEvent *event)
{
    // No button is the cancel button, so Escape must not reject the dialog as QDialog would.
    if (event->matches(QKeySequence::Cancel))
        return;
    SecondaryWindow::keyPressEvent(event);
}

void gRegisterFreewareWindow::StaticText1_Open()
{
    // Runs once: only here does the text go through the application-name and display helpers.
    StaticText1->setText(forDisplay(withApplicationName(StaticText1->text())));
}

void gRegisterFreewareWindow::Timer1_Action()
{
    // Any value other than 0 picks the second banner, and a random choice can repeat the current
    // one.
    Canvas1->setPixmap(QPixmap::fromImage(m_bannerChoice() == 0 ? banner1() : banner2()));
}

void gRegisterFreewareWindow::Canvas1_MouseDown()
{
    openHomePage();
}

void gRegisterFreewareWindow::subbutton_Action(int index)
{
    // Index 0 is Web and 1 is Start, following the captions array.
    if (index == 0)
        openHomePage();
    else
        close();
}

void gRegisterFreewareWindow::_FileClose_Action()
{
    close();
}
