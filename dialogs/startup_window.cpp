/*
 * Shows a splash window that closes itself after three seconds, or at any key that is not a
 * modifier, or at a click. When Control and Shift are held at first show, it also offers a
 * log-file save dialog. The keyboard query and the save dialog are stored functions that the
 * setters can replace before showing. While the offer's modal dialog runs, closing is postponed
 * through two flags and retried once the dialog returns, because the window deletes itself on
 * close.
 */
#include "dialogs/startup_window.h"

#include "core/build_info.h"
#include "core/fonts.h"
#include "core/pictures.h"
#include "core/text_constants.h"
#include "dialogs/output_folder.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

using namespace gTavolenLanguageStrings;

namespace {

// QPointer clears itself when the window is deleted on close, so no dangling window survives here.
QPointer<gStartupWindow> s_startupWindow;

QString askForLogFile(QWidget *parent, const QString &initialFolder)
{
    QFileDialog dialog(parent);
    // A platform dialog could not be told apart from the rest of the desktop, nor driven by our tests.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setLabelText(QFileDialog::Accept, kCaption_Save());
    dialog.setLabelText(QFileDialog::Reject, kCaption_Cancel());
    dialog.setMimeTypeFilters({QStringLiteral("text/plain")});
    if (!initialFolder.isEmpty())
        dialog.setDirectory(initialFolder);
    dialog.selectFile(QStringLiteral("Varrel Logs"));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) yields an empty string if nothing was selected, matching the cancelled case.
    return dialog.selectedFiles().value(0);
}

// Catches a modifier pressed alone, which arrives as its own key event.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return true;
    default:
        return false;
    }
}

} // namespace

// The defaults query the real keyboard and show the real dialog; the setters may swap both.
gStartupWindow::gStartupWindow(QWidget *parent)
    : SecondaryWindow(parent), m_keyboardState(&QGuiApplication::queryKeyboardModifiers), m_saveDialog(&askForLogFile)
{
    applySettings();
    createControls();
    createTimers();
    bindMenuHandlers();
}

gStartupWindow *gStartupWindow::instance()
{
    return openOrNew(s_startupWindow);
}

void gStartupWindow::setKeyboardState(KeyboardState keyboardState)
{
    m_keyboardState = std::move(keyboardState);
}

void gStartupWindow::setSaveDialog(SaveDialog saveDialog)
{
    m_saveDialog = std::move(saveDialog);
}

void gStartupWindow::applySettings()
{
    // Closing deletes the window, which is why closeEvent must hold off while the offer runs.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral(VARREL_APPLICATION_NAME));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(600, 250);
    useWhiteBackdrop();
}

void gStartupWindow::createControls()
{
    Canvas1 = new QLabel(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(236, 36, 128, 128);
    // Natural size from the top-left corner; whatever lies beyond the canvas is cut off.
    Canvas1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Canvas1->setPixmap(QPixmap::fromImage(maskedPicture(buttonicon(), buttoniconmask())));

    const auto addLabel = [this](const char *name, int top, const QString &text) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        // Each label spans the full window width, so centring puts its text in the middle of the
        // 600-pixel window.
        label->setGeometry(0, top, 600, 20);
        label->setFont(smallSystemFont());
        label->setAlignment(Qt::AlignCenter);
        label->setTextFormat(Qt::PlainText);
        return label;
    };
    StaticText1 = addLabel("StaticText1", 168, QStringLiteral(VARREL_APPLICATION_NAME));
    QFont bold = StaticText1->font();
    bold.setBold(true);
    StaticText1->setFont(bold);
    StaticText2 = addLabel("StaticText2", 183, QStringLiteral(VARREL_VERSION));
    // This text is set again in Event_Open, from the same source.
    StaticText3 = addLabel("StaticText3", 220, kText_TavolenCopyright());
}

void gStartupWindow::createTimers()
{
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // It counts from construction, not from showing, and fires once.
    Timer1->setSingleShot(true);
    Timer1->setInterval(3000);
    connect(Timer1, &QTimer::timeout, this, &gStartupWindow::Timer1_Action);
    Timer1->start();

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setSingleShot(true);
    Timer2->setInterval(1000);
    // Left stopped here; Event_Open starts it only for Control plus Shift.
    connect(Timer2, &QTimer::timeout, this, &gStartupWindow::Timer2_Action);
}

void gStartupWindow::bindMenuHandlers()
{
    bindFileClose([this] { _FileClose_Action(); }, true);
}

void gStartupWindow::showEvent(QShowEvent *event)
{
    SecondaryWindow::showEvent(event);
    // Show events repeat after minimising, but the modifier check runs only on the first.
    if (m_opened)
        return;
    m_opened = true;
    Event_Open();
}

void gStartupWindow::closeEvent(QCloseEvent *event)
{
    // The save dialog runs inside Timer2_Action and is our child: closing now would take it away mid-answer and
    // could delete this window under that call.
    if (m_offerOpen) {
        m_closeAfterOffer = true;
        event->ignore();
        return;
    }
    SecondaryWindow::closeEvent(event);
}

void gStartupWindow::keyPressEvent(QKeyEvent *event)
{
    // Control and Shift alone are what the user holds for the log-file offer; they are not a key press that closes.
    if (isModifierKey(event->key())) {
        event->ignore();
        return;
    }
    close();
}

void gStartupWindow::mousePressEvent(QMouseEvent *)
{
    close();
}

void gStartupWindow::Event_Open()
{
    // Both modifiers are read at the moment of first show, not from key events.
    if (m_keyboardState().testFlag(Qt::ControlModifier) && m_keyboardState().testFlag(Qt::ShiftModifier))
        Timer2->start();
    StaticText3->setText(kText_TavolenCopyright());
}

void gStartupWindow::Timer1_Action()
{
    close();
}

void gStartupWindow::Timer2_Action()
{
    // Timer1 or a click can try to close the window during the modal dialog's event loop; this
    // flag turns that attempt into a later close.
    m_offerOpen = true;
    // The answer is deliberately unused: the program keeps no log.
    m_saveDialog(this, FS_GetOutputDefaultFolder().value_or(QString()));
    m_offerOpen = false;
    // Replays a close that was refused while the dialog was open.
    if (m_closeAfterOffer)
        close();
}

void gStartupWindow::_FileClose_Action()
{
    close();
}
