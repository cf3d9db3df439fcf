#include "dialogs/message_dialog.h"

#include "core/build_info.h"
#include "core/fonts.h"
#include "core/pictures.h"
#include "core/text_constants.h"
#include "dialogs/dialog_height.h"
#include "dialogs/dialog_paragraph.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

using namespace gTavolenLanguageStrings;

namespace {

constexpr int kDialogWidth = 300;
constexpr int kEdgeMargin = 10;
constexpr int kButtonWidth = 130;
constexpr int kButtonGap = 20;

} // namespace

gDialogWindow::gDialogWindow(QWidget *parent) : SecondaryWindow(parent)
{
    applySettings();
    createControls();
    bindMenuHandlers();
}

void gDialogWindow::applySettings()
{
    setWindowTitle(QStringLiteral(VARREL_APPLICATION_NAME));
    // No close box: the dialog ends only with an answer, unless it offers to cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(kDialogWidth, 220);

    useWhiteBackdrop();
}

void gDialogWindow::createControls()
{
    StaticText1 = new QLabel(this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(10, 145, 280, 25);
    StaticText1->setFont(smallSystemFont());
    StaticText1->setTextFormat(Qt::PlainText);
    StaticText1->setWordWrap(true);
    StaticText1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    StaticText1->setAutoFillBackground(true);

    Canvas1 = new QWidget(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(86, 9, 128, 128);
    Canvas1->setAutoFillBackground(true);
    Canvas1->setFocusPolicy(Qt::NoFocus);
    Canvas1->installEventFilter(this);

    QPushButton *confirming = createButton(1, QRect(160, 175, kButtonWidth, 30), kCaption_OK());
    QPushButton *declining = createButton(0, QRect(kEdgeMargin, 175, kButtonWidth, 30), kCaption_Cancel());
    QPushButton *cancelling = createButton(2, QRect(kEdgeMargin, 175, kButtonWidth, 30), kCaption_Cancel());
    cancelling->setEnabled(false);
    cancelling->setVisible(false);
    confirming->setDefault(true);
    setTabOrder(confirming, cancelling);
    setTabOrder(cancelling, declining);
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
    PushButton3[index] = button;
    return button;
}

void gDialogWindow::bindMenuHandlers()
{
    // The dialog blocks every other window, so Ctrl+W and Ctrl+Q must live on the dialog itself.
    bindFileClose([this] { _FileClose_Action(); }, true);
}

void gDialogWindow::Constructor(const QString &text, int windowHeight, const QString &firstCaption,
                                const QString &secondCaption)
{
    QPushButton *declining = PushButton3[0];
    const bool twoButtons = secondCaption != kCaption_OK();
    declining->setEnabled(twoButtons);
    declining->setVisible(twoButtons);
    if (twoButtons)
        declining->setText(secondCaption);
    PushButton3[1]->setText(firstCaption);
    StaticText1->setText(forDisplay(text));
    setFixedSize(widthForButtons(), windowHeight);
    exec();
}

int gDialogWindow::widthForButtons()
{
    // A caption that does not fit widens its button towards the middle, and the dialog once the buttons meet.
    int needed = 2 * kEdgeMargin - kButtonGap;
    for (QPushButton *button : PushButton3) {
        if (!button->isVisibleTo(this))
            continue;
        button->resize(qMax(kButtonWidth, button->sizeHint().width()), button->height());
        needed += button->width() + kButtonGap;
    }
    return qMax(kDialogWidth, needed);
}

void gDialogWindow::followParagraph(DialogParagraph *paragraph, int messageHeight)
{
    m_messageHeight = messageHeight;
    m_paragraphLabel = new QLabel(paragraph->text(), this);
    m_paragraphLabel->setObjectName(QStringLiteral("Paragraph"));
    m_paragraphLabel->setFont(smallSystemFont());
    m_paragraphLabel->setTextFormat(Qt::PlainText);
    m_paragraphLabel->setWordWrap(true);
    m_paragraphLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    keepLockedEdges();
    connect(paragraph, &DialogParagraph::changed, this, [this](const QString &text) {
        m_paragraphLabel->setText(text);
        setFixedSize(width(), dialogHeightWithParagraph(m_messageHeight, text));
    });
}

void gDialogWindow::makeDecliningDefault()
{
    m_returnAnswer = DialogAnswer::Decline;
    PushButton3[1]->setDefault(false);
    PushButton3[0]->setDefault(true);
    PushButton3[0]->setFocus();
}

void gDialogWindow::offerCancel(const QString &caption)
{
    QPushButton *cancelling = PushButton3[2];
    cancelling->setText(caption);
    cancelling->setEnabled(true);
    cancelling->setVisible(true);
    PushButton3[1]->setDefault(false);
    cancelling->setDefault(true);
    cancelling->setFocus();
    m_returnAnswer = DialogAnswer::Cancel;
    m_escapeAnswer = DialogAnswer::Cancel;
    // A question that can be called off may be closed like any window.
    setWindowFlag(Qt::WindowCloseButtonHint);
}

void gDialogWindow::reject()
{
    finish(m_escapeAnswer);
}

void gDialogWindow::finish(DialogAnswer answer)
{
    done(int(answer));
}

bool gDialogWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowDeactivate)
        Event_Deactivate();
    return SecondaryWindow::event(event);
}

bool gDialogWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Canvas1 && event->type() == QEvent::Paint) {
        QPainter g(Canvas1);
        Canvas1_Paint(g);
        return true;
    }
    return SecondaryWindow::eventFilter(watched, event);
}

void gDialogWindow::keyPressEvent(QKeyEvent *event)
{
    // QDialog's own Return and Escape handling is bypassed so that every key answers as Event_KeyDown decides.
    if (!Event_KeyDown(event->key()))
        event->ignore();
}

void gDialogWindow::resizeEvent(QResizeEvent *event)
{
    SecondaryWindow::resizeEvent(event);
    keepLockedEdges();
    Event_Resized();
}

void gDialogWindow::keepLockedEdges()
{
    // The label keeps its distance to all four edges, each button to the bottom edge and to its own side. A paragraph
    // takes the room below the box that the message alone would have.
    const int messageBottom = m_paragraphLabel ? m_messageHeight - 50 : height() - 50;
    StaticText1->setGeometry(10, 145, width() - 20, messageBottom - 145);
    if (m_paragraphLabel)
        m_paragraphLabel->setGeometry(10, messageBottom, width() - 20, height() - 50 - messageBottom);
    PushButton3[0]->move(kEdgeMargin, height() - 45);
    // From the right edge leftwards: confirming, then cancelling when it shows.
    int left = width() - kEdgeMargin + kButtonGap;
    for (QPushButton *button : {PushButton3[1], PushButton3[2]}) {
        if (!button->isVisibleTo(this))
            continue;
        left -= kButtonGap + button->width();
        button->move(left, height() - 45);
    }
}

void gDialogWindow::Canvas1_Paint(QPainter &g)
{
    // Built on every paint: a picture that was missing may load later.
    const QImage picture = maskedPicture(iconaction(), iconactionmask());
    if (picture.isNull())
        return;
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    g.drawImage(Canvas1->rect(), picture);
}

void gDialogWindow::PushButton3_Action(int index)
{
    static constexpr std::array<DialogAnswer, 3> answers{DialogAnswer::Decline, DialogAnswer::Accept,
                                                         DialogAnswer::Cancel};
    finish(answers[index]);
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

bool gDialogWindow::Event_KeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        finish(m_returnAnswer);
    else if (key == Qt::Key_Escape)
        finish(m_escapeAnswer);
    return false;
}

void gDialogWindow::Event_Resized()
{
    Canvas1->move(static_cast<int>(width() / 2.0 - Canvas1->width() / 2.0), Canvas1->y());
}

bool gDialogWindow::_FileClose_Action()
{
    finish(m_escapeAnswer);
    return false;
}
