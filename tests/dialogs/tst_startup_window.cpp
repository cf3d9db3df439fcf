/*
 * Tests the startup window that gStartupWindow::instance() hands out: its fixed layout, the ways
 * it closes, the accessor's reuse of an open window, and the log-file offer that a held
 * Control+Shift arms. buildWindow replaces the keyboard read and the save dialog with lambdas, so
 * a test can choose the held modifiers and count offers in m_offers without a real dialog. Timer1
 * closes the window after 3 s and Timer2 makes the offer after 1 s; the tests fire or shorten them
 * instead of waiting. cleanup deletes any leftover top-level window and fails the test if there
 * was one.
 */
#include "core/fonts.h"
#include "core/globals.h"
#include "core/menu.h"
#include "core/pictures.h"
#include "core/text_constants.h"
#include "dialogs/output_folder.h"
#include "dialogs/startup_window.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Ways of closing the window, or in one case of trying to; act performs each of them.
enum class Way
{
    Timer,
    Key,
    ModifierKey,
    ClickWindow,
    ClickLabel,
    ClickCanvas,
    FileClose,
    CloseBox,
};

// Finds one of the window's timers, Timer1 or Timer2, by object name.
QTimer *timer(QWidget *window, const char *name)
{
    return window->findChild<QTimer *>(QLatin1String(name));
}

// A window counts as closed once it is hidden or already deleted, so the checks need not know
// whether deletion has happened yet.
bool closed(const QPointer<gStartupWindow> &window)
{
    return window.isNull() || !window->isVisible();
}

// The icon and mask file names in the resources folder; initTestCase removes them and provideIcon
// writes them.
const QStringList iconFiles{QStringLiteral("buttonicon.jpg"), QStringLiteral("buttoniconmask.jpg")};

// Grabs just the canvas area, 128 pixels square at 236, 36, in the format the expected images use
// so that they compare pixel by pixel.
QImage shownIcon(QWidget *window)
{
    return window->grab(QRect(236, 36, 128, 128)).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

Q_DECLARE_METATYPE(Way)

class TestStartupWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    // First: a picture, once loaded, is kept for the rest of the run.
    void missingIconIsHarmless();
    void canvasShowsMaskedIconAtNaturalSize();
    void settings();
    void closes_data();
    void closes();
    void accessorHandsBackOnlyAnOpenWindow_data();
    void accessorHandsBackOnlyAnOpenWindow();
    void offerArmedOnlyWithControlAndShift_data();
    void offerArmedOnlyWithControlAndShift();
    void offerSuggestsLogNameAndWritesNothing_data();
    void offerSuggestsLogNameAndWritesNothing();
    void closingWaitsForAnOpenOffer_data();
    void closingWaitsForAnOpenOffer();
    void mountProbe();

private:
    void provideIcon();
    // A window whose keyboard reads as given and whose offer only counts; the real services stay out of the way.
    gStartupWindow *buildWindow(Qt::KeyboardModifiers held = {});
    void act(gStartupWindow *window, Way way);
    void whenSaveDialogShows(std::function<void(QFileDialog *)> answer);

    Menu m_menu;
    // Counts calls to the replacement save dialog; buildWindow resets it.
    int m_offers = 0;
};

gStartupWindow *TestStartupWindow::buildWindow(Qt::KeyboardModifiers held)
{
    m_offers = 0;
    // instance() hands back the open window if there is one; cleanup leaves none, so each test
    // gets a new window here.
    gStartupWindow *window = gStartupWindow::instance();
    window->setKeyboardState([held] { return held; });
    // The replacement only counts the call and returns an empty file name.
    window->setSaveDialog([this](QWidget *, const QString &) {
        ++m_offers;
        return QString();
    });
    return window;
}

void TestStartupWindow::act(gStartupWindow *window, Way way)
{
    switch (way) {
    case Way::Timer: {
        // The 3 s interval is checked once; here it falls due at once instead of being waited out.
        QTimer *timer1 = timer(window, "Timer1");
        QVERIFY(timer1->isActive());
        QCOMPARE(timer1->interval(), 3000);
        // Invoking the signal by name runs whatever the window connected to it, while the timer
        // itself keeps running.
        QMetaObject::invokeMethod(timer1, "timeout");
        break;
    }
    case Way::Key:
        QTest::keyClick(window, Qt::Key_A);
        break;
    case Way::ModifierKey:
        // A modifier key on its own is the one way that must leave the window open.
        QTest::keyClick(window, Qt::Key_Shift);
        break;
    case Way::ClickWindow:
        // (20, 20) lies on the window's background, away from the canvas and the labels.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(20, 20));
        break;
    case Way::ClickLabel:
        QTest::mouseClick(window->findChild<QLabel *>(QStringLiteral("StaticText1")), Qt::LeftButton);
        break;
    case Way::ClickCanvas:
        QTest::mouseClick(window->findChild<QLabel *>(QStringLiteral("Canvas1")), Qt::LeftButton);
        break;
    case Way::FileClose:
        m_menu.item(QStringLiteral("FileClose"))->trigger();
        break;
    case Way::CloseBox:
        window->close();
        break;
    }
}

// The offer's dialog runs in a nested event loop that opens a second after the window, so poll for it.
void TestStartupWindow::whenSaveDialogShows(std::function<void(QFileDialog *)> answer)
{
    // Parented to the test object so that it cannot outlive it.
    auto *poll = new QTimer(this);
    poll->setInterval(20);
    connect(poll, &QTimer::timeout, this, [poll, answer] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before answering, so the answer runs only once, for the first modal file dialog
        // found.
        poll->stop();
        poll->deleteLater();
        answer(dialog);
    });
    poll->start();
}

// The test runs away from the build's pictures and draws an icon of its own once it wants one: larger than the
// canvas, opaque only in its left half.
void TestStartupWindow::provideIcon()
{
    const QDir resources = FS_GetResourcesFolder();
    QVERIFY(resources.mkpath(QStringLiteral(".")));
    // A 160-pixel icon, larger than the 128-pixel canvas, dark blue with a red square in its
    // bottom right corner.
    QImage icon(160, 160, QImage::Format_RGB32);
    icon.fill(Qt::darkBlue);
    QPainter(&icon).fillRect(100, 100, 60, 60, Qt::red);
    QImage mask(160, 160, QImage::Format_RGB32);
    mask.fill(Qt::black);
    // The mask is white over the left 80 pixels only.
    QPainter(&mask).fillRect(0, 0, 80, 160, Qt::white);
    // canvasShowsMaskedIconAtNaturalSize builds its expected image from the same loaded files, so
    // the loss of JPG compression does not affect the comparison.
    QVERIFY(icon.save(resources.filePath(iconFiles.first()), "JPG"));
    QVERIFY(mask.save(resources.filePath(iconFiles.last()), "JPG"));
}

void TestStartupWindow::initTestCase()
{
    // Removes any icon files and the resources folder so that the run starts without pictures, and
    // fails if the folder still exists.
    QDir resources = FS_GetResourcesFolder();
    for (const QString &file : iconFiles)
        resources.remove(file);
    // rmdir succeeds only on an empty folder, so any other file left in it makes the check below
    // fail.
    resources.rmdir(resources.absolutePath());
    QVERIFY2(!resources.exists(), qPrintable(resources.absolutePath()));
}

void TestStartupWindow::cleanupTestCase()
{
    // Leaves the resources folder as the run found it.
    initTestCase();
}

void TestStartupWindow::cleanup()
{
    // Windows that were closed with deferred deletion are deleted first, so only windows still
    // alive count as leftovers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QWidget *> leftovers;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!m_menu.menus().contains(qobject_cast<QMenu *>(widget)))
            leftovers << widget;
    }
    // Leftovers are deleted before the check, so a failing test does not disturb the next one.
    qDeleteAll(leftovers);
    QVERIFY(leftovers.isEmpty());
}

void TestStartupWindow::settings()
{
    gStartupWindow *window = buildWindow();
    QCOMPARE(window->windowTitle(), QStringLiteral("Varrel"));
    // A minimum equal to the maximum fixes the window at 600 by 250.
    QCOMPARE(window->minimumSize(), QSize(600, 250));
    QCOMPARE(window->maximumSize(), QSize(600, 250));
    QVERIFY(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(window->autoFillBackground());
    QCOMPARE(window->palette().color(QPalette::Window), QColor(Qt::white));

    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("Canvas1"))->geometry(), QRect(236, 36, 128, 128));
    const struct
    {
        const char *name;
        int top;
        QString text;
        bool bold;
    } labels[] = {
        {"StaticText1", 168, QStringLiteral("Varrel"), true},
        {"StaticText2", 183, QStringLiteral("1.0"), false},
        {"StaticText3", 220, gTavolenLanguageStrings::kText_TavolenCopyright(), false},
    };
    for (const auto &expected : labels) {
        auto *label = window->findChild<QLabel *>(QLatin1String(expected.name));
        QVERIFY2(label, expected.name);
        // Each label spans the full 600-pixel width on its own row and is 20 pixels tall.
        QCOMPARE(label->geometry(), QRect(0, expected.top, 600, 20));
        QCOMPARE(label->text(), expected.text);
        QCOMPARE(label->font().bold(), expected.bold);
        QCOMPARE(label->font().family(), smallSystemFont().family());
        QCOMPARE(label->alignment(), Qt::Alignment(Qt::AlignCenter));
    }

    QTimer *timer1 = timer(window, "Timer1");
    QVERIFY(timer1->isActive());
    QVERIFY(timer1->isSingleShot());
    QCOMPARE(timer1->interval(), 3000);
    QTimer *timer2 = timer(window, "Timer2");
    // Timer2 stays idle until the held keys arm the offer.
    QVERIFY(!timer2->isActive());
    QVERIFY(timer2->isSingleShot());
    QCOMPARE(timer2->interval(), 1000);
    window->close();
}

void TestStartupWindow::missingIconIsHarmless()
{
    // No icon is loaded, so the canvas must show plain white and the window must still start its
    // close timer.
    QVERIFY(buttonicon().isNull());
    QImage blank(128, 128, QImage::Format_RGB32);
    blank.fill(Qt::white);
    gStartupWindow *window = buildWindow();
    window->show();
    QCOMPARE(shownIcon(window), blank);
    QVERIFY(timer(window, "Timer1")->isActive());
    window->close();
}

void TestStartupWindow::canvasShowsMaskedIconAtNaturalSize()
{
    provideIcon();
    // The expected picture goes through the same loader and masking as the window's.
    const QImage icon = maskedPicture(buttonicon(), buttoniconmask());
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.size(), QSize(160, 160));
    QImage expected(128, 128, QImage::Format_RGB32);
    expected.fill(Qt::white);
    // Drawn at its natural size from the top left corner, so the 160-pixel picture is cropped to
    // the canvas, not scaled.
    QPainter(&expected).drawImage(0, 0, icon);

    gStartupWindow *window = buildWindow();
    // The window is grabbed without ever having been shown.
    QCOMPARE(shownIcon(window), expected);
    window->close();
}

void TestStartupWindow::closes_data()
{
    QTest::addColumn<Way>("way");
    // modal runs the window through exec(); otherwise it is shown modeless.
    QTest::addColumn<bool>("modal");
    QTest::addColumn<bool>("closes");

    QTest::newRow("after 3 s") << Way::Timer << false << true;
    QTest::newRow("after 3 s, modal") << Way::Timer << true << true;
    QTest::newRow("key") << Way::Key << false << true;
    QTest::newRow("key, modal") << Way::Key << true << true;
    QTest::newRow("Shift alone") << Way::ModifierKey << false << false;
    QTest::newRow("click on the window") << Way::ClickWindow << false << true;
    QTest::newRow("click on a label") << Way::ClickLabel << false << true;
    QTest::newRow("click on the icon") << Way::ClickCanvas << false << true;
    QTest::newRow("File Close") << Way::FileClose << false << true;
    QTest::newRow("File Close, modal") << Way::FileClose << true << true;
    QTest::newRow("close box") << Way::CloseBox << false << true;
}

void TestStartupWindow::closes()
{
    QFETCH(Way, way);
    QFETCH(bool, modal);
    QFETCH(bool, closes);

    QPointer<gStartupWindow> window = buildWindow();
    if (modal) {
        // Queued on the window so that it runs inside the loop of exec(), where the window must be
        // the active modal widget.
        QTimer::singleShot(0, window, [this, window, way] {
            QCOMPARE(QApplication::activeModalWidget(), window.data());
            act(window, way);
        });
        // Returns only once the window has closed.
        window->exec();
    } else {
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        act(window, way);
    }
    // A way that should not close the window is checked at once, and the window is then closed so
    // the test can end.
    if (!closes) {
        QVERIFY(!closed(window));
        window->close();
    }
    // Closing may take a deferred step, so this polls for up to 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(closed(window), 10000);
}

void TestStartupWindow::accessorHandsBackOnlyAnOpenWindow_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("rejected");

    // rejected chooses reject() over close(); a row with shown false covers a window that was
    // never shown.
    QTest::newRow("close()") << true << false;
    QTest::newRow("close() before showing") << false << false;
    QTest::newRow("reject()") << true << true;
}

void TestStartupWindow::accessorHandsBackOnlyAnOpenWindow()
{
    QFETCH(bool, shown);
    QFETCH(bool, rejected);

    int keyboardReads = 0;
    gStartupWindow *first = buildWindow();
    // Replaces the keyboard read with one that counts its calls.
    first->setKeyboardState([&keyboardReads] {
        ++keyboardReads;
        return Qt::KeyboardModifiers();
    });
    QCOMPARE(gStartupWindow::instance(), first);
    if (shown) {
        // Showing an open window again neither re-reads the keyboard nor builds a second window.
        first->show();
        first->hide();
        first->show();
        // The keys were read once, at the first show.
        QCOMPARE(keyboardReads, 1);
        QCOMPARE(gStartupWindow::instance(), first);
    }

    if (rejected)
        first->reject();
    else
        first->close();
    // Deletion is deferred, so the closed window still exists here.
    gStartupWindow *second = gStartupWindow::instance();
    // instance() no longer returns the closed window and builds a new one, with its close timer
    // running and the offer timer idle.
    QVERIFY(second != first);
    QVERIFY(timer(second, "Timer1")->isActive());
    QVERIFY(!timer(second, "Timer2")->isActive());
    // The new window, being open, is then handed back again.
    QCOMPARE(gStartupWindow::instance(), second);
    second->close();
}

void TestStartupWindow::offerArmedOnlyWithControlAndShift_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("held");
    QTest::addColumn<bool>("armed");

    QTest::newRow("none") << Qt::KeyboardModifiers() << false;
    QTest::newRow("Control") << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
    QTest::newRow("Shift") << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
    // Shift with another modifier does not arm; only the row holding both Control and Shift does.
    QTest::newRow("Meta+Shift") << (Qt::MetaModifier | Qt::ShiftModifier) << false;
    QTest::newRow("Control+Shift") << (Qt::ControlModifier | Qt::ShiftModifier) << true;
}

void TestStartupWindow::offerArmedOnlyWithControlAndShift()
{
    QFETCH(Qt::KeyboardModifiers, held);
    QFETCH(bool, armed);

    QWidget *offerParent = nullptr;
    QString offerFolder;
    gStartupWindow *window = buildWindow(held);
    window->setSaveDialog([&](QWidget *parent, const QString &folder) {
        ++m_offers;
        offerParent = parent;
        offerFolder = folder;
        return QString();
    });
    QVERIFY(!timer(window, "Timer2")->isActive());
    // An interval of 0 makes an armed offer come at once; the 1 s value is checked in settings.
    timer(window, "Timer2")->setInterval(0);
    window->show();
    // Showing starts Timer2 only for an armed window.
    QCOMPARE(timer(window, "Timer2")->isActive(), armed);
    if (armed) {
        QTRY_COMPARE(m_offers, 1);
        QCOMPARE(offerParent, window);
        // The offer opens in the default output folder, or in an empty path when there is none.
        QCOMPARE(offerFolder, FS_GetOutputDefaultFolder().value_or(QString()));
    }
    window->close();
}

void TestStartupWindow::offerSuggestsLogNameAndWritesNothing_data()
{
    QTest::addColumn<bool>("named");

    QTest::newRow("file named") << true;
    QTest::newRow("cancelled") << false;
}

void TestStartupWindow::offerSuggestsLogNameAndWritesNothing()
{
    QFETCH(bool, named);
    // The save dialog is pointed at this folder, so an empty folder afterwards shows that nothing
    // was written.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    // What the real save dialog showed, copied out before it is answered.
    struct
    {
        QWidget *parent = nullptr;
        QString fileName;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        QString save;
        QString cancel;
        QStringList filters;
        bool native = true;
    } seen;
    bool answered = false;
    whenSaveDialogShows([&](QFileDialog *dialog) {
        // fileNameEdit is found by name in Qt's own widget-based file dialog.
        seen = {dialog->parentWidget(),
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text(),
                dialog->acceptMode(),
                dialog->labelText(QFileDialog::Accept),
                dialog->labelText(QFileDialog::Reject),
                dialog->nameFilters(),
                !dialog->testOption(QFileDialog::DontUseNativeDialog)};
        dialog->setDirectory(folder.path());
        // Named rows accept the dialog with its suggested name; the others cancel it.
        if (named)
            static_cast<QDialog *>(dialog)->accept();
        else
            dialog->reject();
        answered = true;
    });

    // buildWindow is not used here, so the window's own save dialog opens, and only the keyboard
    // read is replaced.
    gStartupWindow *window = gStartupWindow::instance();
    window->setKeyboardState([] { return Qt::ControlModifier | Qt::ShiftModifier; });
    // The offer's 1 s delay is checked on its own; here it falls due at once.
    timer(window, "Timer2")->setInterval(0);
    window->show();
    QTRY_VERIFY(answered);

    QCOMPARE(seen.parent, window);
    // The suggested file name is Varrel Logs, in a save dialog with Save and Cancel buttons and
    // one text filter.
    QCOMPARE(seen.fileName, QStringLiteral("Varrel Logs"));
    QCOMPARE(seen.mode, QFileDialog::AcceptSave);
    QCOMPARE(seen.save, QStringLiteral("Save"));
    QCOMPARE(seen.cancel, QStringLiteral("Cancel"));
    QCOMPARE(seen.filters.size(), 1);
    QVERIFY2(seen.filters.first().contains(QLatin1String("*.txt")), qPrintable(seen.filters.first()));
    // The dialog is Qt's own, not the native one.
    QVERIFY(!seen.native);
    // Neither accepting nor cancelling wrote a file.
    QVERIFY(QDir(folder.path()).isEmpty());
    window->close();
}

void TestStartupWindow::closingWaitsForAnOpenOffer_data()
{
    QTest::addColumn<bool>("modal");

    QTest::newRow("modeless") << false;
    QTest::newRow("modal") << true;
}

void TestStartupWindow::closingWaitsForAnOpenOffer()
{
    QFETCH(bool, modal);
    // The folder the file dialog is pointed at, checked to be empty at the end.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QPointer<gStartupWindow> window = gStartupWindow::instance();
    window->setKeyboardState([] { return Qt::ControlModifier | Qt::ShiftModifier; });
    // The offer's 1 s delay is checked on its own; here it falls due at once.
    timer(window, "Timer2")->setInterval(0);

    bool openWhileAsked = false;
    bool answered = false;
    whenSaveDialogShows([&](QFileDialog *dialog) {
        // The 3 s close falls due while the user is still choosing a file.
        QMetaObject::invokeMethod(timer(window, "Timer1"), "timeout");
        // Flushing deferred deletions here removes the window before the check below if the
        // timeout had closed it and scheduled its deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The window must still be showing together with the file dialog, so its close waited for
        // the offer.
        openWhileAsked = window && window->isVisible() && dialog->isVisible();
        dialog->setDirectory(folder.path());
        static_cast<QDialog *>(dialog)->accept();
        answered = true;
    });
    if (modal) {
        // Returns only once the window has closed.
        window->exec();
    } else {
        window->show();
    }
    QTRY_VERIFY(answered);
    QVERIFY(openWhileAsked);
    // Once the offer is answered, the delayed close goes ahead and the window is deleted.
    QTRY_VERIFY(window.isNull());
    // Accepting the dialog still wrote nothing into the folder.
    QVERIFY(QDir(folder.path()).isEmpty());
}

void TestStartupWindow::mountProbe()
{
    // The probe must report the mount tool as available exactly when /sbin/mount exists.
    const bool mountExists = QFileInfo::exists(QStringLiteral("/sbin/mount"));
    QCOMPARE(FS_GetMountAbilityStatus(), mountExists);
    const std::optional<QString> folder = FS_GetOutputDefaultFolder();
    // A default output folder, /Volumes/, is given only when the mount tool is missing.
    QCOMPARE(folder.has_value(), !mountExists);
    if (folder)
        QCOMPARE(*folder, QStringLiteral("/Volumes/"));
}

QTEST_MAIN(TestStartupWindow)
#include "tst_startup_window.moc"
