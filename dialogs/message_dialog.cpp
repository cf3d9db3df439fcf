#include "dialogs/message_dialog.h"

#include "app/fonts.h"
#include "app/menu.h"
#include "app/pictures.h"
#include "app/text_constants.h"
#include "dialogs/dialog_height.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

using namespace gTavolenLanguageStrings;

namespace {

const QChar kReturn(13);
const QChar kEnter(3);
const QChar kEscape(27);

// The key as one character, with Enter told apart from Return.
QString keyAsCharacter(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Return:
        return kReturn;
    case Qt::Key_Enter:
        return kEnter;
    case Qt::Key_Escape:
        return kEscape;
    default:
        break;
    }
    // Chords such as Ctrl+C carry control characters that would otherwise read as Enter or Escape.
    const QString text = event.text();
    return text.size() == 1 && text.at(0).isPrint() ? text : QString();
}

} // namespace

gDialogWindow::gDialogWindow(QWidget *parent) : QDialog(parent)
{
    applySettings();
    createControls();
    bindMenuHandlers();
}

void gDialogWindow::applySettings()
{
    setWindowTitle(QStringLiteral("Varrel"));
    // No close box: the dialog ends only with an answer.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(300, 220);

    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    setAutoFillBackground(true);
}

void gDialogWindow::createControls()
{
    m_staticText1 = new QLabel(this);
    m_staticText1->setObjectName(QStringLiteral("StaticText1"));
    m_staticText1->setGeometry(10, 145, 280, 25);
    m_staticText1->setFont(smallSystemFont());
    m_staticText1->setTextFormat(Qt::PlainText);
    m_staticText1->setWordWrap(true);
    m_staticText1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_staticText1->setAutoFillBackground(true);

    m_canvas1 = new QWidget(this);
    m_canvas1->setObjectName(QStringLiteral("Canvas1"));
    m_canvas1->setGeometry(86, 9, 128, 128);
    m_canvas1->setAutoFillBackground(true);
    m_canvas1->setFocusPolicy(Qt::NoFocus);
    m_canvas1->installEventFilter(this);

    QPushButton *confirming = createButton(1, QRect(160, 175, 130, 30), kCaption_OK());
    QPushButton *declining = createButton(0, QRect(10, 175, 130, 30), kCaption_Cancel());
    confirming->setDefault(true);
    setTabOrder(confirming, declining);
}

QPushButton *gDialogWindow::createButton(int index, const QRect &geometry, const QString &caption)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(QStringLiteral("PushButton3_%1").arg(index));
    button->setGeometry(geometry);
    button->setFont(smallSystemFont());
    // A focused button must not take over Return: Return confirms whichever button has the focus.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, index] { PushButton3_Action(index); });
    m_pushButton3[index] = button;
    return button;
}

void gDialogWindow::bindMenuHandlers()
{
    Menu *menu = Menu::instance();
    if (!menu)
        return;
    // The dialog blocks every other window, so Ctrl+W and Ctrl+Q must live on the dialog itself.
    menu->serveWindow(this);
    menu->bindFileClose(this, [this] { _FileClose_Action(); });
}

void gDialogWindow::Constructor(const QString &text, int windowHeight, const QString &firstCaption,
                                const QString &secondCaption)
{
    QPushButton *declining = m_pushButton3[0];
    const bool twoButtons = secondCaption != kCaption_OK();
    declining->setEnabled(twoButtons);
    declining->setVisible(twoButtons);
    if (twoButtons)
        declining->setText(secondCaption);
    m_pushButton3[1]->setText(firstCaption);
    m_staticText1->setText(forDisplay(text));
    setFixedSize(width(), windowHeight);
    exec();
}

void gDialogWindow::finish()
{
    // QDialog's own result code then says the same as result().
    done(m_result ? Accepted : Rejected);
}

bool gDialogWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowDeactivate)
        Event_Deactivate();
    return QDialog::event(event);
}

bool gDialogWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_canvas1 && event->type() == QEvent::Paint) {
        QPainter g(m_canvas1);
        Canvas1_Paint(g);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void gDialogWindow::keyPressEvent(QKeyEvent *event)
{
    // QDialog's own Return and Escape handling is bypassed so that every key answers as Event_KeyDown decides.
    if (!Event_KeyDown(keyAsCharacter(*event)))
        event->ignore();
}

void gDialogWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    keepLockedEdges();
    Event_Resized();
}

void gDialogWindow::keepLockedEdges()
{
    // The label keeps its distance to all four edges, the buttons to the bottom edge only.
    m_staticText1->setGeometry(10, 145, width() - 20, height() - 195);
    for (QPushButton *button : m_pushButton3)
        button->move(button->x(), height() - 45);
}

void gDialogWindow::Canvas1_Paint(QPainter &g)
{
    // Built on every paint: a picture that was missing may load later.
    const QImage picture = maskedPicture(iconaction(), iconactionmask());
    if (picture.isNull())
        return;
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    g.drawImage(m_canvas1->rect(), picture);
}

void gDialogWindow::PushButton3_Action(int index)
{
    m_result = index == 1;
    finish();
}

void gDialogWindow::Event_Deactivate()
{
    // Deferred, so as not to fight the switch that is taking the activation away.
    QTimer::singleShot(0, this, &gDialogWindow::showAgain);
}

void gDialogWindow::showAgain()
{
    if (!isVisible())
        return;
    raise();
    activateWindow();
}

bool gDialogWindow::Event_KeyDown(const QString &key)
{
    if (key == kReturn || key == kEnter) {
        m_result = true;
        finish();
    } else if (key == kEscape) {
        m_result = false;
        finish();
    }
    return false;
}

void gDialogWindow::Event_Resized()
{
    m_canvas1->move(static_cast<int>(width() / 2.0 - m_canvas1->width() / 2.0), m_canvas1->y());
}

bool gDialogWindow::_FileClose_Action()
{
    finish();
    return false;
}

bool Global_Dialog(const QString &message)
{
    return Global_Dialog(message, kCaption_OK(), kCaption_OK());
}

bool Global_Dialog(const QString &message, const QString &first, const QString &second)
{
    const int windowHeight = dialogHeightForWidth(measuredMessageWidth(message));
    gDialogWindow window;
    window.Constructor(message, windowHeight, first, second);
    return window.result();
}
