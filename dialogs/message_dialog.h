#pragma once

#include "core/secondary_window.h"
#include "core/text_constants.h"

#include <array>

class DialogParagraph;
class QLabel;
class QPainter;
class QPushButton;

// Which button answered a question. Accept and Decline are QDialog's Accepted and Rejected, so that result() keeps
// meaning what it always has.
enum class DialogAnswer
{
    Decline = QDialog::Rejected,
    Accept = QDialog::Accepted,
    Cancel,
};

// One question with one, two or three buttons. PushButton3 member 1 confirms, member 0 declines and is hidden when
// there is a single button, member 2 cancels and shows only when offered. A button is 130 pixels wide unless its
// caption needs more, and the dialog 300 unless its buttons need more. Global_Dialog builds a fresh window for every
// question. QDialog::result() is Accepted only when the user confirmed.
class gDialogWindow : public SecondaryWindow
{
    Q_OBJECT

public:
    explicit gDialogWindow(QWidget *parent = nullptr);

    // Fills in the captions, the message and the height, then shows the dialog modally until it is answered.
    void Constructor(const QString &text, int windowHeight, const QString &firstCaption, const QString &secondCaption);
    // For a question whose confirming answer is the risky one: Return then declines, like Escape.
    void makeDecliningDefault();
    // Adds a third answer between the other two, which Return, Escape, the close box and File > Close then give.
    void offerCancel(const QString &caption);
    DialogAnswer answer() const { return DialogAnswer(result()); }

    // Where the close box ends, through QDialog's close event: gives what Escape gives.
    void reject() override;

    // Shows the paragraph under the message from then on, and sizes the dialog for both while it is open. The height
    // for the message alone is given, as Global_Dialog measured it.
    void followParagraph(DialogParagraph *paragraph, int messageHeight);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applySettings();
    void createControls();
    QPushButton *createButton(int index, const QRect &geometry, const QString &caption);
    int widthForButtons();
    void bindMenuHandlers();
    void keepLockedEdges();
    void showAgain();
    void finish(DialogAnswer answer);

    void Canvas1_Paint(QPainter &g);
    void PushButton3_Action(int index);
    void Event_Deactivate();
    bool Event_KeyDown(int key);
    void Event_Resized();
    bool _FileClose_Action();

    QLabel *StaticText1 = nullptr;
    QWidget *Canvas1 = nullptr;
    std::array<QPushButton *, 3> PushButton3{};
    QLabel *m_paragraphLabel = nullptr;
    int m_messageHeight = 0;
    DialogAnswer m_returnAnswer = DialogAnswer::Accept;
    DialogAnswer m_escapeAnswer = DialogAnswer::Decline;
};

// Which answer Return gives and the default button marks.
enum class DialogDefault
{
    Confirm,
    Decline,
};

// Asks with a confirming button captioned first and, unless second is the OK caption, a declining button captioned
// second; with neither, a single "OK" button. Return and the default button give the preferred answer. Blocks until
// answered; true only when the user confirmed.
bool Global_Dialog(const QString &message, const QString &first = gTavolenLanguageStrings::kCaption_OK(),
                   const QString &second = gTavolenLanguageStrings::kCaption_OK(),
                   DialogDefault preferred = DialogDefault::Confirm);

// The same question with a second paragraph under the message, which may change while the dialog is open.
bool Global_Dialog(const QString &message, const QString &first, const QString &second, DialogParagraph *paragraph);

// Asks with three answers: accept on the right, decline on the left and cancel beside accept, which is the default
// and what Escape and closing the dialog give. Blocks until answered.
DialogAnswer Global_Question(const QString &message, const QString &accept, const QString &decline,
                             const QString &cancel);
