/*
 * Drives the program's modal message dialogs through Global_Dialog and Global_Question and checks
 * their answers, keys, layout and pictures. Those calls block in exec(), so each test first queues
 * its checks with whenShown, which takes the dialog as the active modal widget, checks and answers
 * it, and only then makes the call whose result it compares. give turns each Answer into a click,
 * a key, a close event or a menu action on buttons found by object name. cleanup fails a test that
 * leaves any top-level window other than the menus.
 */
#include "core/fonts.h"
#include "core/globals.h"
#include "core/menu.h"
#include "core/pictures.h"
#include "core/text_constants.h"
#include "dialogs/dialog_height.h"
#include "dialogs/dialog_paragraph.h"
#include "dialogs/message_dialog.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <functional>

using namespace gTavolenLanguageStrings;

// The ways a test answers a dialog; give maps each one to a mouse click, a key on the focused
// widget or on a chosen button, a close event or the FileClose menu item.
enum class Answer
{
    Confirm,
    Decline,
    Cancel,
    Return,
    ReturnOnDeclining,
    ReturnOnConfirming,
    SpaceOnConfirming,
    Enter,
    Escape,
    CloseBox,
    FileClose,
    CtrlW
};

// A text looked up when the test runs, so that it comes through whichever translator is in place by then.
using Lookup = QString (*)();

// A question as the program asks it: without a second caption it has the single OK button, with a cancel caption it
// has three.
struct Question
{
    // message and first are always called; second and cancel stay null for the shorter questions,
    // and buttonsFitTheirCaptions picks Global_Dialog or Global_Question by which of them are set.
    Lookup message;
    Lookup first;
    Lookup second = nullptr;
    Lookup cancel = nullptr;
};
// Lets Question serve as a column of test data for QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(Question)

namespace {

// Finds a dialog button by object name: index 1 is the confirming button, 0 the declining one and
// 2 the cancelling one, as give uses them; the result is null if there is no such child.
QPushButton *button(gDialogWindow *dialog, int index)
{
    return dialog->findChild<QPushButton *>(QStringLiteral("PushButton3_%1").arg(index));
}

// Runs step on the dialog as soon as exec() has shown it. Should a check fail, the dialog is still closed so that
// exec() returns and the failure is reported.
void whenShown(std::function<void(gDialogWindow *)> step)
{
    // A zero-length single shot runs on the next pass of an event loop, which is the nested loop
    // of the exec() that the caller enters right after this call.
    QTimer::singleShot(0, qApp, [step] {
        auto *modal = qobject_cast<gDialogWindow *>(QApplication::activeModalWidget());
        // The QPointer notices if step deleted the dialog, so the closing below never touches a
        // freed window.
        QPointer<gDialogWindow> dialog = modal;
        // A failing QVERIFY returns from the function it is in; inside this immediately called
        // lambda, that return skips only the remaining checks and still reaches the rejection
        // below.
        [&] {
            QVERIFY(modal);
            QVERIFY(QTest::qWaitForWindowActive(modal));
            step(modal);
        }();
        // A dialog the step already answered is hidden, so only one that is still open is rejected
        // here.
        if (dialog && dialog->isVisible())
            dialog->reject();
    });
}

// Collects the captions in button order first, second, cancel, skipping unset ones: a
// single-caption question gives one entry, a pair gives two and the three-button question gives
// three.
QStringList captionsOf(const Question &question)
{
    QStringList captions{question.first()};
    for (const Lookup more : {question.second, question.cancel}) {
        if (more)
            captions << more();
    }
    return captions;
}

// Sends the key where a real key press would go, the focused widget, and falls back to the dialog
// itself when nothing inside it has focus.
void keyClickFocused(gDialogWindow *dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focus = dialog->focusWidget();
    QTest::keyClick(focus ? focus : dialog, key, modifiers);
}

// Each keyboard answer goes through the widget that has focus or is given it, so the tests see
// what the dialog's default button and focus make of Return, Enter and Space.
void give(Answer answer, gDialogWindow *dialog, Menu &menu)
{
    switch (answer) {
    case Answer::Confirm:
        QTest::mouseClick(button(dialog, 1), Qt::LeftButton);
        break;
    case Answer::Decline:
        QTest::mouseClick(button(dialog, 0), Qt::LeftButton);
        break;
    case Answer::Cancel:
        QTest::mouseClick(button(dialog, 2), Qt::LeftButton);
        break;
    case Answer::Return:
        keyClickFocused(dialog, Qt::Key_Return);
        break;
    case Answer::ReturnOnDeclining:
        // Focus is moved first so that the key arrives on this button as it would after the user
        // had tabbed there.
        button(dialog, 0)->setFocus();
        QTest::keyClick(button(dialog, 0), Qt::Key_Return);
        break;
    case Answer::ReturnOnConfirming:
        button(dialog, 1)->setFocus();
        QTest::keyClick(button(dialog, 1), Qt::Key_Return);
        break;
    case Answer::SpaceOnConfirming:
        button(dialog, 1)->setFocus();
        QTest::keyClick(button(dialog, 1), Qt::Key_Space);
        break;
    case Answer::Enter:
        keyClickFocused(dialog, Qt::Key_Enter);
        break;
    case Answer::Escape:
        keyClickFocused(dialog, Qt::Key_Escape);
        break;
    case Answer::CloseBox:
        // What the window manager's close box does: a close event.
        dialog->close();
        break;
    case Answer::FileClose:
        // The tests expect this menu action to decline a two-button dialog and to cancel a
        // three-button one.
        menu.item(QStringLiteral("FileClose"))->trigger();
        break;
    case Answer::CtrlW:
        keyClickFocused(dialog, Qt::Key_W, Qt::ControlModifier);
        break;
    }
}

} // namespace

class TestMessageDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void answers_data();
    void answers();
    void threeAnswers_data();
    void threeAnswers();
    void threeAnswersLayout();
    void riskyQuestionDeclinesByDefault_data();
    void riskyQuestionDeclinesByDefault();
    void otherKeysLeaveTheDialogOpen_data();
    void otherKeysLeaveTheDialogOpen();
    void layout_data();
    void layout();
    void measuresLineBreaksAsOneRun_data();
    void measuresLineBreaksAsOneRun();
    void everyCallStartsAfresh();
    void paragraphFollowsItsSourceWhileOpen_data();
    void paragraphFollowsItsSourceWhileOpen();
    void comesBackWhenDeactivated();
    void buttonsFitTheirCaptions_data();
    void buttonsFitTheirCaptions();
    void drawsTheIconThroughItsMask();

private:
    // The program's menus: cleanup accepts them as the only top-level widgets left between tests,
    // and give triggers their FileClose item.
    Menu m_menu;
};

void TestMessageDialog::initTestCase()
{
    // The build puts this test away from the Resources folder: the dialog must work without its icon, and the last
    // test supplies one.
    QVERIFY(!FS_GetResourcesFolder().exists());
    // No picture is loaded yet, so every test before the icon test sees the dialog without its
    // icon.
    QVERIFY(iconaction().isNull());
}

void TestMessageDialog::cleanup()
{
    // Every top-level window must be one of the menus; a dialog that was left open or never
    // deleted fails the test, and the message names its class.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        QVERIFY2(m_menu.menus().contains(qobject_cast<QMenu *>(window)), window->metaObject()->className());
}

void TestMessageDialog::answers_data()
{
    // twoButtons chooses between the Start/Cancel question and the single OK message; expected is
    // the bool that Global_Dialog should return.
    QTest::addColumn<bool>("twoButtons");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("expected");

    QTest::newRow("Start") << true << Answer::Confirm << true;
    QTest::newRow("Cancel") << true << Answer::Decline << false;
    QTest::newRow("Return") << true << Answer::Return << true;
    // Return accepts even while the declining button has focus, because in a two-button question
    // the confirming button is the default, as layout checks.
    QTest::newRow("Return on Cancel") << true << Answer::ReturnOnDeclining << true;
    QTest::newRow("Enter") << true << Answer::Enter << true;
    QTest::newRow("Escape") << true << Answer::Escape << false;
    QTest::newRow("File Close") << true << Answer::FileClose << false;
    QTest::newRow("Ctrl+W") << true << Answer::CtrlW << false;
    QTest::newRow("OK only: OK") << false << Answer::Confirm << true;
    QTest::newRow("OK only: Return") << false << Answer::Return << true;
    QTest::newRow("OK only: Enter") << false << Answer::Enter << true;
    QTest::newRow("OK only: Escape") << false << Answer::Escape << false;
    QTest::newRow("OK only: File Close") << false << Answer::FileClose << false;
}

void TestMessageDialog::answers()
{
    QFETCH(bool, twoButtons);
    QFETCH(Answer, answer);
    QFETCH(bool, expected);

    // Queued before the blocking call below; it answers the dialog, checks that it closed, and
    // compares the dialog's own result with the value Global_Dialog should return.
    whenShown([&](gDialogWindow *dialog) {
        give(answer, dialog, m_menu);
        QVERIFY2(!dialog->isVisible(), "the answer did not close the dialog");
        QCOMPARE(dialog->result() == QDialog::Accepted, expected);
    });
    const QString message = kText_CannotBeUndone();
    // Leaving out the captions gives the dialog with the single OK button.
    const bool result =
        twoButtons ? Global_Dialog(message, kCaption_Start(), kCaption_Cancel()) : Global_Dialog(message);
    QCOMPARE(result, expected);
}

void TestMessageDialog::threeAnswers_data()
{
    QTest::addColumn<Answer>("answer");
    // Accept comes only from the confirming button and Decline only from the declining one; every
    // other answer, the default Return and Enter included, gives Cancel.
    QTest::addColumn<DialogAnswer>("expected");
    QTest::newRow("Stop and Quit") << Answer::Confirm << DialogAnswer::Accept;
    QTest::newRow("Quit When Done") << Answer::Decline << DialogAnswer::Decline;
    QTest::newRow("Cancel") << Answer::Cancel << DialogAnswer::Cancel;
    QTest::newRow("Return") << Answer::Return << DialogAnswer::Cancel;
    // Return on the focused confirming button still cancels, since Cancel is the default, while
    // Space presses the focused button and accepts.
    QTest::newRow("Return on Stop and Quit") << Answer::ReturnOnConfirming << DialogAnswer::Cancel;
    QTest::newRow("Space on Stop and Quit") << Answer::SpaceOnConfirming << DialogAnswer::Accept;
    QTest::newRow("Enter") << Answer::Enter << DialogAnswer::Cancel;
    QTest::newRow("Escape") << Answer::Escape << DialogAnswer::Cancel;
    // Unlike the two-button dialog, this one has a close box, and closing it counts as Cancel.
    QTest::newRow("close box") << Answer::CloseBox << DialogAnswer::Cancel;
    QTest::newRow("File Close") << Answer::FileClose << DialogAnswer::Cancel;
    QTest::newRow("Ctrl+W") << Answer::CtrlW << DialogAnswer::Cancel;
}

void TestMessageDialog::threeAnswers()
{
    QFETCH(Answer, answer);
    QFETCH(DialogAnswer, expected);

    whenShown([&](gDialogWindow *dialog) {
        give(answer, dialog, m_menu);
        QVERIFY2(!dialog->isVisible(), "the answer did not close the dialog");
        // Only the accepting answer counts as accepted, as with two buttons.
        QCOMPARE(dialog->result() == QDialog::Accepted, expected == DialogAnswer::Accept);
    });
    // Global_Question reports which of the three buttons answered, and this is compared with the
    // row's expected value.
    QCOMPARE(Global_Question(QStringLiteral("Quit now?"), QStringLiteral("Stop and Quit"),
                             QStringLiteral("Quit When Done"), kCaption_Cancel()),
             expected);
}

void TestMessageDialog::threeAnswersLayout()
{
    const QString message = QStringLiteral("A merge is still running.");
    whenShown([&](gDialogWindow *dialog) {
        QPushButton *accepting = button(dialog, 1);
        QPushButton *declining = button(dialog, 0);
        QPushButton *cancelling = button(dialog, 2);
        QCOMPARE(accepting->text(), QStringLiteral("Stop and Quit"));
        QCOMPARE(declining->text(), QStringLiteral("Quit When Done"));
        QCOMPARE(cancelling->text(), kCaption_Cancel());
        for (const QPushButton *shown : {accepting, declining, cancelling}) {
            QVERIFY(shown->isVisible());
            QVERIFY(shown->isEnabled());
            // All three buttons share one row, 45 pixels above the bottom edge.
            QCOMPARE(shown->y(), dialog->height() - 45);
        }
        // Cancel sits beside the accepting answer, away from the declining one.
        QVERIFY(declining->x() < cancelling->x());
        QVERIFY(cancelling->x() < accepting->x());
        // Cancel is the default and starts with focus, which is why Return and Enter cancel in
        // threeAnswers.
        QVERIFY(cancelling->isDefault());
        QVERIFY(!accepting->isDefault());
        QVERIFY(!declining->isDefault());
        QCOMPARE(dialog->focusWidget(), cancelling);
        QVERIFY(dialog->windowFlags() & Qt::WindowCloseButtonHint);
        // The height comes from the message alone, by the same formula as for two buttons.
        QCOMPARE(dialog->height(), dialogHeightForWidth(measuredMessageWidth(message)));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("StaticText1"))->text(), message);

        // Tab goes from the default answer to the others.
        QTest::keyClick(cancelling, Qt::Key_Tab);
        // Tab from Cancel moves to the declining button on the left, not to the accepting button
        // beside it.
        QCOMPARE(dialog->focusWidget(), declining);
        // The step answers with Cancel, which is what the call below must return.
        give(Answer::Cancel, dialog, m_menu);
    });
    QCOMPARE(
        Global_Question(message, QStringLiteral("Stop and Quit"), QStringLiteral("Quit When Done"), kCaption_Cancel()),
        DialogAnswer::Cancel);
}

void TestMessageDialog::riskyQuestionDeclinesByDefault_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("expected");
    // A risky question made with DialogDefault::Decline: only clicking the confirming button
    // returns true.
    QTest::newRow("Stop") << Answer::Confirm << true;
    QTest::newRow("Continue") << Answer::Decline << false;
    QTest::newRow("Return") << Answer::Return << false;
    QTest::newRow("Enter") << Answer::Enter << false;
    QTest::newRow("Escape") << Answer::Escape << false;
    QTest::newRow("File Close") << Answer::FileClose << false;
}

void TestMessageDialog::riskyQuestionDeclinesByDefault()
{
    QFETCH(Answer, answer);
    QFETCH(bool, expected);

    whenShown([&](gDialogWindow *dialog) {
        // The declining button, index 0, is the default and has focus, so Return and Enter
        // decline.
        QVERIFY(button(dialog, 0)->isDefault());
        QVERIFY(!button(dialog, 1)->isDefault());
        QCOMPARE(dialog->focusWidget(), button(dialog, 0));
        give(answer, dialog, m_menu);
        QVERIFY2(!dialog->isVisible(), "the answer did not close the dialog");
    });
    QCOMPARE(Global_Dialog(QStringLiteral("Stop the merge?"), QStringLiteral("Stop"), QStringLiteral("Continue"),
                           DialogDefault::Decline),
             expected);
}

void TestMessageDialog::otherKeysLeaveTheDialogOpen_data()
{
    // Each row carries a key code and its text separately, so the test shows that the dialog
    // reacts to the key code and not to the characters.
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");

    QTest::newRow("a") << int(Qt::Key_A) << Qt::KeyboardModifiers() << QStringLiteral("a");
    // Control chords carry the same characters as Return, Enter and Escape.
    QTest::newRow("Ctrl+M") << int(Qt::Key_M) << Qt::KeyboardModifiers(Qt::ControlModifier) << QStringLiteral("\r");
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << Qt::KeyboardModifiers(Qt::ControlModifier) << QStringLiteral("\x03");
    QTest::newRow("Ctrl+[") << int(Qt::Key_BracketLeft) << Qt::KeyboardModifiers(Qt::ControlModifier)
                            << QStringLiteral("\x1b");
}

void TestMessageDialog::otherKeysLeaveTheDialogOpen()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);

    whenShown([&](gDialogWindow *dialog) {
        // The event is sent straight to the dialog rather than through QTest, so its text is
        // exactly the row's.
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(dialog, &press);
        QVERIFY(dialog->isVisible());
        // An unaccepted event means the dialog ignored the key instead of consuming it.
        QVERIFY2(!press.isAccepted(), "the dialog claimed the key");
        // Confirming afterwards lets exec() return, and the check below then expects true.
        QTest::mouseClick(button(dialog, 1), Qt::LeftButton);
    });
    QVERIFY(Global_Dialog(kText_CannotBeUndone(), kCaption_Start(), kCaption_Cancel()));
}

void TestMessageDialog::layout_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("first");
    // A second caption equal to kCaption_OK marks the single-button dialog, and layout tells the
    // two kinds apart by that.
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("height");

    const QString confirmation = kText_CannotBeUndone();
    QTest::newRow("merge confirmation") << confirmation << kCaption_Start() << kCaption_Cancel()
                                        << dialogHeightForWidth(measuredMessageWidth(confirmation));
    QTest::newRow("OK only") << QStringLiteral("Done.") << kCaption_OK() << kCaption_OK()
                             << dialogHeightForWidth(measuredMessageWidth(QStringLiteral("Done.")));
    QTest::newRow("first caption alone") << QStringLiteral("Go on?") << kCaption_Start() << kCaption_OK()
                                         << dialogHeightForWidth(measuredMessageWidth(QStringLiteral("Go on?")));
    // An empty message needs no line, so the dialog keeps the base height of 220 and the label is
    // 220 - 195 = 25 pixels tall.
    QTest::newRow("empty message") << QString() << kCaption_Start() << kCaption_Cancel() << 220;
    const QString longMessage = QStringLiteral("A rather long question. ").repeated(12);
    QTest::newRow("long message") << longMessage << kCaption_Start() << kCaption_Cancel()
                                  << dialogHeightForWidth(measuredMessageWidth(longMessage));
}

void TestMessageDialog::layout()
{
    QFETCH(QString, message);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, height);
    // Whenever the second caption is OK, layout expects the declining button to be hidden and
    // disabled.
    const bool twoButtons = second != kCaption_OK();

    whenShown([&](gDialogWindow *dialog) {
        // The dialog is 300 pixels wide and exactly as tall as the height formula gives, and a
        // minimum equal to its maximum keeps it from being resized.
        QCOMPARE(dialog->size(), QSize(300, height));
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Varrel"));
        // Two-button and single-button dialogs have no close box, unlike the three-button
        // question.
        QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);

        auto *label = dialog->findChild<QLabel *>(QStringLiteral("StaticText1"));
        QVERIFY(label);
        // The label starts below the 128-pixel canvas and ends above the buttons: for a height of
        // 240 it spans y 145 to 190, and the buttons start at 195.
        QCOMPARE(label->geometry(), QRect(10, 145, 280, height - 195));
        QCOMPARE(label->text(), forDisplay(message));
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(label->wordWrap());
        QVERIFY(label->alignment() & Qt::AlignHCenter);
        QCOMPARE(label->font(), smallSystemFont());

        auto *canvas = dialog->findChild<QWidget *>(QStringLiteral("Canvas1"));
        QVERIFY(canvas);
        // The 128-pixel canvas is centred: 86 + 128 + 86 = 300.
        QCOMPARE(canvas->geometry(), QRect(86, 9, 128, 128));

        QPushButton *confirming = button(dialog, 1);
        // Buttons of 130 by 30 sit 10 pixels from each side with 20 between them, at x 10 to 140
        // and 160 to 290 in a 300-pixel dialog.
        QCOMPARE(confirming->geometry(), QRect(160, height - 45, 130, 30));
        QCOMPARE(confirming->text(), first);
        QVERIFY(confirming->isVisible());
        QVERIFY(confirming->isDefault());
        QCOMPARE(confirming->font(), smallSystemFont());
        QPushButton *declining = button(dialog, 0);
        QCOMPARE(declining->isVisible(), twoButtons);
        QCOMPARE(declining->isEnabled(), twoButtons);
        if (twoButtons) {
            QCOMPARE(declining->geometry(), QRect(10, height - 45, 130, 30));
            QCOMPARE(declining->text(), second);
        }

        // Without its icon the canvas shows the white background.
        const QImage shot = dialog->grab().toImage();
        // (5, 5) lies outside the canvas and (150, 73) inside it, so both the dialog and the empty
        // canvas paint white.
        QCOMPARE(shot.pixelColor(5, 5), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(150, 73), QColor(Qt::white));
    });
    // The result is not checked; whenShown rejects the dialog once the checks are done.
    Global_Dialog(message, first, second);
}

void TestMessageDialog::measuresLineBreaksAsOneRun_data()
{
    QTest::addColumn<QString>("lineBreak");
    QTest::newRow("carriage return") << QStringLiteral("\r");
    QTest::newRow("line feed") << QStringLiteral("\n");
}

void TestMessageDialog::measuresLineBreaksAsOneRun()
{
    QFETCH(QString, lineBreak);
    const QString firstLine = QStringLiteral("This cannot be undone.");
    const QString secondLine = QStringLiteral("Are you sure?");
    // A line break must not reset the measured width: the broken text measures at least as wide as
    // both lines run together, so the height formula counts the break within one run.
    const double broken = measuredMessageWidth(firstLine + lineBreak + secondLine);
    QVERIFY(broken >= measuredMessageWidth(firstLine + secondLine));
    QVERIFY(broken > measuredMessageWidth(firstLine));
}

void TestMessageDialog::everyCallStartsAfresh()
{
    // Keeps the first dialog so that, after the call returns, the test can check it was deleted
    // once answered.
    QPointer<gDialogWindow> previous;
    whenShown([&](gDialogWindow *dialog) {
        previous = dialog;
        // A new dialog starts with result 0, not with the Accepted of the previous one.
        QVERIFY(!dialog->result());
        QTest::mouseClick(button(dialog, 1), Qt::LeftButton);
    });
    QVERIFY(Global_Dialog(kText_CannotBeUndone(), kCaption_Start(), kCaption_Cancel()));
    QVERIFY2(previous.isNull(), "the answered dialog was not deleted");

    whenShown([&](gDialogWindow *dialog) {
        QVERIFY(!dialog->result());
        // With one caption, the declining button of the previous two-button call must not come
        // back.
        QVERIFY(!button(dialog, 0)->isVisible());
        QCOMPARE(button(dialog, 1)->text(), kCaption_OK());
        m_menu.item(QStringLiteral("FileClose"))->trigger();
    });
    QVERIFY(!Global_Dialog(QStringLiteral("Next question.")));
}

void TestMessageDialog::paragraphFollowsItsSourceWhileOpen_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("expected");
    QTest::newRow("Start") << Answer::Confirm << true;
    QTest::newRow("Escape") << Answer::Escape << false;
}

void TestMessageDialog::paragraphFollowsItsSourceWhileOpen()
{
    QFETCH(Answer, answer);
    QFETCH(bool, expected);
    const QString message = kText_CannotBeUndone();
    // The height the dialog would have for this message without a paragraph.
    const int messageHeight = dialogHeightForWidth(measuredMessageWidth(message));
    const QString longLine = QStringLiteral("Several words that need more than one line of the label. ").repeated(3);
    // Three lines once shown: a short one, the long line that wraps to two or more, and another
    // short one.
    const QString later = QStringLiteral("First.\n") + longLine + QStringLiteral("\nLast.");
    // setText inside the step below changes the paragraph while exec() is running, and the dialog
    // must resize to match.
    DialogParagraph paragraph;
    paragraph.setText(QStringLiteral("Counting ..."));

    whenShown([&](gDialogWindow *dialog) {
        // The message in its own box as it always is; the paragraph below it, with a line of room and one of its own.
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("StaticText1"));
        auto *below = dialog->findChild<QLabel *>(QStringLiteral("Paragraph"));
        QVERIFY(below);
        QCOMPARE(label->text(), forDisplay(message));
        QCOMPARE(below->text(), QStringLiteral("Counting ..."));
        // A one-line paragraph adds 40 pixels: 20 for its line and 20 of room.
        QCOMPARE(dialog->height(), messageHeight + 40);
        QCOMPARE(label->geometry(), QRect(10, 145, 280, messageHeight - 195));
        // The paragraph starts 50 pixels above the bottom of the message-only height and is 40
        // tall, so it ends 5 pixels above the buttons, which now sit at height - 45.
        QCOMPARE(below->geometry(), QRect(10, messageHeight - 50, 280, 40));

        paragraph.setText(later);
        // The extra height that the long line alone would add to an empty dialog, 20 per wrapped
        // line; at least 40 means that it wraps.
        const int longLines = dialogHeightForWidth(measuredMessageWidth(longLine)) - 220;
        QVERIFY(longLines >= 40);
        // 20 of room, 20 each for First. and Last., plus the long line's own lines: with two
        // wrapped lines this is messageHeight + 100.
        const int height = messageHeight + 20 + 20 + longLines + 20;
        QCOMPARE(dialogHeightWithParagraph(messageHeight, later), height);
        QCOMPARE(dialog->size(), QSize(300, height));
        QCOMPARE(label->text(), forDisplay(message));
        QCOMPARE(label->geometry(), QRect(10, 145, 280, messageHeight - 195));
        QCOMPARE(below->text(), later);
        // The paragraph keeps its top and grows by as much as the dialog does.
        QCOMPARE(below->geometry(), QRect(10, messageHeight - 50, 280, height - messageHeight));
        QVERIFY(below->heightForWidth(280) <= below->height());
        QCOMPARE(button(dialog, 1)->geometry(), QRect(160, height - 45, 130, 30));
        QCOMPARE(button(dialog, 0)->geometry(), QRect(10, height - 45, 130, 30));
        QCOMPARE(button(dialog, 1)->text(), kCaption_Start());
        QCOMPARE(button(dialog, 0)->text(), kCaption_Cancel());
        give(answer, dialog, m_menu);
    });
    // The paragraph is passed by address, and the dialog keeps up with its later changes while it
    // is open.
    QCOMPARE(Global_Dialog(message, kCaption_Start(), kCaption_Cancel(), &paragraph), expected);
}

void TestMessageDialog::comesBackWhenDeactivated()
{
    whenShown([](gDialogWindow *dialog) {
        // A window of the dialog's own is not blocked by it, so it can take the activation away.
        QWidget other(dialog, Qt::Window);
        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(!dialog->isActiveWindow());
        // QTRY_VERIFY keeps processing events until the dialog has taken the activation back, or
        // times out.
        QTRY_VERIFY(dialog->isActiveWindow());
        QTest::mouseClick(button(dialog, 1), Qt::LeftButton);
    });
    QVERIFY(Global_Dialog(QStringLiteral("Stay in front.")));
}

void TestMessageDialog::buttonsFitTheirCaptions_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<Question>("question");

    // Every question the program asks, with the texts of the code that asks it.
    const Lookup quitting = [] {
        return QCoreApplication::translate(
            "CloseDuringMerge", "A merge is still running. Stop it and quit now, or quit once the copy has finished?");
    };
    const Lookup stopAndQuit = [] { return QCoreApplication::translate("CloseDuringMerge", "Stop and Quit"); };
    const Lookup quitWhenDone = [] { return QCoreApplication::translate("CloseDuringMerge", "Quit When Done"); };
    // The lambdas capture nothing, so they convert to Lookup function pointers, and each text is
    // translated under the context of the code that asks the question.
    const QList<std::pair<const char *, Question>> questions{
        {"merge confirmation", {kText_CannotBeUndone, kCaption_Start, kCaption_Cancel}},
        {"stop the merge",
         {[] {
              return QCoreApplication::translate("StopMerge",
                                                 "Stop the merge? What has been copied stays; the file being copied "
                                                 "is removed, or named if it replaced one.");
          },
          [] { return QCoreApplication::translate("StopMerge", "Stop"); },
          [] { return QCoreApplication::translate("StopMerge", "Continue"); }}},
        {"quit during a merge", {quitting, stopAndQuit, quitWhenDone}},
        {"quit during a merge, or cancel", {quitting, stopAndQuit, quitWhenDone, kCaption_Cancel}},
        {"error list not saved",
         {[] { return QCoreApplication::translate("ErrorListWindow", "The list could not be saved in %1: %2"); },
          kCaption_OK}},
    };
    // Each question gives an English row and a German row.
    for (const auto &[name, question] : questions) {
        QTest::addRow("%s in English", name) << false << question;
        QTest::addRow("%s in German", name) << true << question;
    }
}

// Also run at twice the scale (see CMakeLists.txt), where text is measured with other rounding.
void TestMessageDialog::buttonsFitTheirCaptions()
{
    QFETCH(bool, german);
    QFETCH(Question, question);
    // Confirms that the run really has the scale factor it was started with, 1 by default, so the
    // scaled run measures at that scale.
    QCOMPARE(qApp->devicePixelRatio(), qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble());
    // The English captions are read before any translator is installed, to compare the German ones
    // against.
    const QStringList english = captionsOf(question);
    QTranslator translator;
    if (german) {
        QVERIFY(translator.load(QStringLiteral(VARREL_BUILT_TRANSLATIONS "/varrel_de.qm")));
        // Only German rows install the translator, and captions looked up after this point come
        // through it.
        QCoreApplication::installTranslator(&translator);
    }
    const QStringList captions = captionsOf(question);
    // A caption the German file does not know would be tested in English only.
    for (qsizetype i = 0; german && i < captions.size(); ++i)
        QVERIFY2(captions.at(i) != english.at(i) || english.at(i) == kCaption_OK(), qPrintable(english.at(i)));

    whenShown([&](gDialogWindow *dialog) {
        // The dialog always has three buttons; those it does not need are hidden, so only the
        // visible ones are checked.
        QList<QPushButton *> shown = dialog->findChildren<QPushButton *>();
        QCOMPARE(shown.size(), 3);
        shown.removeIf([](const QPushButton *b) { return !b->isVisible(); });
        // Three are visible when there is a cancel caption, otherwise one per caption: one for OK
        // alone and two for a pair.
        QCOMPARE(shown.size(), question.cancel ? 3 : captions.size());
        // Sorted from left to right, so that neighbouring buttons can be checked for their gap.
        std::sort(shown.begin(), shown.end(),
                  [](const QPushButton *a, const QPushButton *b) { return a->x() < b->x(); });
        for (const QPushButton *b : std::as_const(shown)) {
            QVERIFY2(captions.contains(b->text()), qPrintable(b->text()));
            // A button at least as wide as its size hint shows its whole caption.
            QVERIFY2(
                b->sizeHint().width() <= b->width(),
                qPrintable(QStringLiteral("%1: %2 > %3").arg(b->text()).arg(b->sizeHint().width()).arg(b->width())));
            QVERIFY(dialog->rect().contains(b->geometry()));
        }
        // Where every caption fits the usual button, the dialog is laid out as it always was; otherwise the buttons
        // keep the margins and the gap between them.
        const int top = dialog->height() - 45;
        // True when every caption fits the usual 130-pixel button.
        const bool usualButtons = std::all_of(shown.cbegin(), shown.cend(),
                                              [](const QPushButton *b) { return b->sizeHint().width() <= 130; });
        // Only then, and only with one or two buttons, must the dialog keep its 300-pixel width
        // and the usual button places.
        if (usualButtons && !question.cancel) {
            QCOMPARE(dialog->width(), 300);
            QCOMPARE(button(dialog, 1)->geometry(), QRect(160, top, 130, 30));
            QCOMPARE(button(dialog, 0)->geometry(), QRect(10, top, 130, 30));
        }
        QCOMPARE(shown.constLast(), button(dialog, 1));
        // QRect::right() is x + width - 1, so a right edge of width - 11 leaves a 10-pixel margin:
        // 160 + 130 - 1 = 289 = 300 - 11.
        QCOMPARE(shown.constLast()->geometry().right(), dialog->width() - 11);
        if (question.second) {
            QCOMPARE(shown.constFirst(), button(dialog, 0));
            QCOMPARE(shown.constFirst()->x(), 10);
        }
        // More than 20 between one right() and the next x means a gap of at least 20 pixels: 160 -
        // 139 = 21 for the usual buttons.
        for (qsizetype i = 1; i < shown.size(); ++i)
            QVERIFY(shown.at(i)->x() - shown.at(i - 1)->geometry().right() > 20);
        // Every row confirms, so each call below must return its accepting answer.
        QTest::mouseClick(button(dialog, 1), Qt::LeftButton);
    });
    const QString message = question.message();
    // The call matches the question's shape: three captions go to Global_Question, two to
    // Global_Dialog, and the single OK needs none.
    if (question.cancel)
        QCOMPARE(Global_Question(message, captions.at(0), captions.at(1), captions.at(2)), DialogAnswer::Accept);
    else if (question.second)
        QVERIFY(Global_Dialog(message, captions.at(0), captions.at(1)));
    else
        QVERIFY(Global_Dialog(message));
}

void TestMessageDialog::drawsTheIconThroughItsMask()
{
    // Runs last: once loaded, the pictures stay for the rest of the run.
    QDir resources = FS_GetResourcesFolder();
    // Creates the resources folder that initTestCase found missing; the scope guard removes it
    // again however the test ends.
    QVERIFY(QDir().mkpath(resources.path()));
    const auto removeResources = qScopeGuard([&] { resources.removeRecursively(); });
    // A red icon whose mask is white over its left half only.
    QImage icon(64, 64, QImage::Format_RGB32);
    icon.fill(Qt::red);
    QImage mask(64, 64, QImage::Format_RGB32);
    mask.fill(Qt::black);
    QPainter(&mask).fillRect(0, 0, 32, 64, Qt::white);
    // Lossless pictures under the expected names: the loader goes by content.
    QVERIFY(icon.save(resources.filePath(QStringLiteral("iconaction.jpg")), "PNG"));
    QVERIFY(mask.save(resources.filePath(QStringLiteral("iconactionmask.jpg")), "PNG"));

    whenShown([](gDialogWindow *dialog) {
        const QImage shot = dialog->findChild<QWidget *>(QStringLiteral("Canvas1"))->grab().toImage();
        QCOMPARE(shot.size(), QSize(128, 128));
        QCOMPARE(shot.pixelColor(4, 4), QColor(Qt::red));
        // (40, 120) lies outside a 64-pixel square, so the icon fills the whole 128-pixel canvas;
        // the white at (88, 8) and (124, 124) is the half that the mask's black leaves as
        // background.
        QCOMPARE(shot.pixelColor(40, 120), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(88, 8), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(124, 124), QColor(Qt::white));
        QTest::mouseClick(button(dialog, 1), Qt::LeftButton);
    });
    // The single OK dialog, confirmed by the click, returns true.
    QVERIFY(Global_Dialog(QStringLiteral("With its icon.")));
}

QTEST_MAIN(TestMessageDialog)
#include "tst_message_dialog.moc"
