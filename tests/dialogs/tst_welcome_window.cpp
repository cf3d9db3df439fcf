/*
 * Tests the welcome dialog gRegisterFreewareWindow through its accessor instance(), driving it
 * with clicks, keys, the shared File menu and its banner timer, as a person would. A URL handler
 * set up for each test collects home-page openings in m_opened instead of passing them to a
 * browser. cleanup deletes every top-level widget that is not one of m_menu's menus, and fails if
 * it found any. Banner files are removed before and after the run, and provideBanners draws them
 * on demand. QtTest runs slots in declaration order, so missingBannersAreHarmless runs before any
 * banner exists. setBannerChoice lets a test pick the banner that each timer tick shows.
 */
#include "core/fonts.h"
#include "core/globals.h"
#include "core/menu.h"
#include "core/pictures.h"
#include "core/text_constants.h"
#include "dialogs/welcome_window.h"

#include <QAction>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Each way the test can act on the window; act turns each one into a click, key, menu trigger or
// close call, and reactions_data pairs each with the outcome it expects.
enum class Action
{
    ClickWeb,
    ClickStart,
    ReturnKey,
    EscapeKey,
    ClickBanner,
    FileClose,
    ControlW,
    CloseBox,
};

// File names in FS_GetResourcesFolder; provideBanners checks only the last one to decide whether
// both exist, while initTestCase deletes both.
const QStringList bannerFiles{QStringLiteral("banner1.jpg"), QStringLiteral("banner2.jpg")};

// Looks the child up by object name and returns null when no child of that type and name exists;
// callers use the result without checking it.
template <typename T> T *child(QWidget *window, const char *name)
{
    return window->findChild<T *>(QLatin1String(name));
}

// The pixmap now on the Canvas1 label, as an image; the tests expect a null image while no banner
// file exists.
QImage shownBanner(QWidget *window)
{
    return child<QLabel>(window, "Canvas1")->pixmap().toImage();
}

// Round-trips through QPixmap so the expected image gets the same conversion as the label's
// pixmap, letting QCOMPARE match the pixels.
QImage asShown(const QImage &picture)
{
    return QPixmap::fromImage(picture).toImage();
}

// Fires Timer1's timeout signal at once through the meta-object, so a banner change can be checked
// without waiting out the 5000 ms interval.
void tick(QWidget *window)
{
    QMetaObject::invokeMethod(child<QTimer>(window, "Timer1"), "timeout");
}

// Counts the window as closed when the QPointer has gone null (deleted) or the window is only
// hidden, because closing may do either.
bool closed(const QPointer<gRegisterFreewareWindow> &window)
{
    return window.isNull() || !window->isVisible();
}

} // namespace

// Lets Action values sit in QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(Action)

class TestWelcomeWindow : public QObject
{
    Q_OBJECT

public slots:
    // Stands in for the web browser.
    void openUrl(const QUrl &url) { m_opened << url; }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // First: a picture, once loaded, is kept for the rest of the run.
    void missingBannersAreHarmless();
    void settings();
    void reactions_data();
    void reactions();
    void bannerFollowsTheChoice();
    void accessorHandsBackOnlyAnOpenWindow_data();
    void accessorHandsBackOnlyAnOpenWindow();

private:
    void provideBanners();
    void act(gRegisterFreewareWindow *window, Action action);

    // The window shows its File menu in a bar of its own; cleanup spares this object's menus
    // because they are top-level widgets that outlive each test.
    Menu m_menu;
    // URLs the handler received during the current test; init clears it.
    QList<QUrl> m_opened;
};

// The test runs away from the build's pictures and draws two banners of its own once it wants them.
void TestWelcomeWindow::provideBanners()
{
    // Returns early when the last banner already exists, so repeated calls in one run leave the
    // files as they are.
    const QDir resources = FS_GetResourcesFolder();
    if (resources.exists(bannerFiles.last()))
        return;
    // Creates the resources folder itself, which initTestCase removed.
    QVERIFY(resources.mkpath(QStringLiteral(".")));
    const QColor colours[] = {Qt::darkRed, Qt::darkBlue};
    for (int index = 0; index < 2; ++index) {
        // Each banner is 460 x 55, the size of Canvas1; the yellow block sits at x 20 in the first
        // and x 220 in the second, so the two images differ in more than colour even after JPEG
        // compression.
        QImage banner(460, 55, QImage::Format_RGB32);
        banner.fill(colours[index]);
        QPainter(&banner).fillRect(20 + 200 * index, 10, 100, 35, Qt::yellow);
        // On failure QVERIFY returns only from this helper, so the calling test carries on after
        // being marked failed.
        QVERIFY(banner.save(resources.filePath(bannerFiles.at(index)), "JPG"));
    }
}

void TestWelcomeWindow::initTestCase()
{
    QDir resources = FS_GetResourcesFolder();
    for (const QString &file : bannerFiles)
        resources.remove(file);
    // rmdir removes only an empty directory, so any stray file left in it makes the check below
    // fail and print the path.
    resources.rmdir(resources.absolutePath());
    QVERIFY2(!resources.exists(), qPrintable(resources.absolutePath()));
}

void TestWelcomeWindow::init()
{
    m_opened.clear();
    // Routes http and https to the openUrl slot by name, so every QDesktopServices::openUrl call
    // during the test lands in m_opened.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
}

void TestWelcomeWindow::cleanup()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // Deletes windows that were closed with deferred deletion before the leftovers are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QWidget *> leftovers;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!m_menu.menus().contains(qobject_cast<QMenu *>(widget)))
            leftovers << widget;
    }
    // Deletes leftovers before the check, so one test's stray window does not also fail the next
    // test.
    qDeleteAll(leftovers);
    QVERIFY(leftovers.isEmpty());
}

void TestWelcomeWindow::cleanupTestCase()
{
    // Repeating the start-up removal leaves no banners or folder behind after the run.
    initTestCase();
}

void TestWelcomeWindow::act(gRegisterFreewareWindow *window, Action action)
{
    // Web is looked up first because Return and Escape are sent to it while it has focus.
    auto *web = child<QPushButton>(window, "subbutton_0");
    switch (action) {
    case Action::ClickWeb:
        QTest::mouseClick(web, Qt::LeftButton);
        break;
    case Action::ClickStart:
        QTest::mouseClick(child<QPushButton>(window, "subbutton_1"), Qt::LeftButton);
        break;
    case Action::ReturnKey:
        web->setFocus();
        // reactions expects this to close the window without opening a page, matching Start being
        // the default button in settings.
        QTest::keyClick(web, Qt::Key_Return);
        break;
    case Action::EscapeKey:
        web->setFocus();
        QTest::keyClick(web, Qt::Key_Escape);
        break;
    case Action::ClickBanner:
        // The point (400, 50) lies inside Canvas1's 460 x 55, near its lower right corner.
        QTest::mouseClick(child<QLabel>(window, "Canvas1"), Qt::LeftButton, {}, QPoint(400, 50));
        break;
    case Action::FileClose:
        // Triggers the shared File menu's FileClose action, which must reach this window even
        // though the menu belongs to m_menu.
        m_menu.item(QStringLiteral("FileClose"))->trigger();
        break;
    case Action::ControlW:
        QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
        break;
    case Action::CloseBox:
        // Stands in for the title-bar close box; close() sends the same close event.
        window->close();
        break;
    }
}

void TestWelcomeWindow::missingBannersAreHarmless()
{
    // No banner exists yet: initTestCase removed the files and this slot runs first.
    QVERIFY(banner1().isNull());
    QVERIFY(banner2().isNull());
    int choice = 0;
    QPointer<gRegisterFreewareWindow> window = gRegisterFreewareWindow::instance();
    // The chooser reads choice by reference, so the loop variable decides what each tick picks.
    window->setBannerChoice([&choice] { return choice; });
    window->show();
    // With no picture, choices 0 and 1 both leave the label empty, and grab forces a paint of the
    // window without one.
    for (choice = 0; choice < 2; ++choice) {
        tick(window);
        QVERIFY(shownBanner(window).isNull());
        window->grab();
    }
    // A tick with a missing picture does not stop the timer.
    QVERIFY(child<QTimer>(window, "Timer1")->isActive());
    act(window, Action::ClickBanner);
    // A click on the empty banner still opens the home page exactly once.
    QCOMPARE(m_opened, QList<QUrl>{QUrl(gTavolenLanguageStrings::kCaption_TavolenURL())});
    act(window, Action::ClickStart);
    QVERIFY(closed(window));
}

void TestWelcomeWindow::settings()
{
    // Banners are drawn before the window is created so it shows banner1 right away.
    provideBanners();
    gRegisterFreewareWindow *window = gRegisterFreewareWindow::instance();
    window->show();
    QCOMPARE(window->windowTitle(), QStringLiteral("Welcome"));
    QVERIFY(!window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));

    // The shared File menu sits in a bar of the window's own, above the 460 x 200 that the controls are laid out in.
    auto *bar = window->findChild<QMenuBar *>();
    QVERIFY(bar);
    QCOMPARE(bar->actions().size(), 1);
    QCOMPARE(bar->actions().first()->menu(), m_menu.fileMenu());
    QWidget *content = child<QLabel>(window, "Canvas1")->parentWidget();
    QCOMPARE(content->geometry(), QRect(0, bar->height(), 460, 200));
    // Equal minimum and maximum sizes fix the window's size; for example, a 20 px bar gives 460 x
    // 220.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QCOMPARE(window->size(), QSize(460, bar->height() + 200));

    auto *text = child<QLabel>(window, "StaticText1");
    QCOMPARE(text->geometry(), QRect(10, 65, 440, 100));
    QCOMPARE(text->text(),
             QStringLiteral("Hello, and Welcome to Varrel\n\nThis program is freeware and may be distributed "
                            "freely. \nPlease support this software by visiting our website and "
                            "exploring our commercial software."));
    QCOMPARE(text->font().family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    QCOMPARE(text->font().pixelSize(), 12);
    // Every line of the greeting fits the label's box.
    QVERIFY(text->heightForWidth(text->width()) <= text->height());
    QVERIFY(!text->font().bold());
    QCOMPARE(text->alignment(), Qt::Alignment(Qt::AlignCenter));
    QVERIFY(text->wordWrap());
    QCOMPARE(text->textFormat(), Qt::PlainText);

    QCOMPARE(child<QLabel>(window, "Canvas1")->geometry(), QRect(0, 0, 460, 55));
    QCOMPARE(shownBanner(window), asShown(banner1()));
    auto *timer = child<QTimer>(window, "Timer1");
    QVERIFY(timer->isActive());
    QVERIFY(!timer->isSingleShot());
    // Repeats every 5000 ms rather than firing once.
    QCOMPARE(timer->interval(), 5000);

    // Only Start is the default button, which is why Return in reactions closes the window.
    const struct
    {
        const char *name;
        QRect geometry;
        QString text;
        bool isDefault;
    } buttons[] = {
        {"subbutton_0", QRect(0, 165, 210, 30), QStringLiteral("Web"), false},
        {"subbutton_1", QRect(250, 165, 210, 30), QStringLiteral("Start"), true},
    };
    for (const auto &expected : buttons) {
        auto *button = child<QPushButton>(window, expected.name);
        QVERIFY2(button, expected.name);
        QCOMPARE(button->geometry(), expected.geometry);
        QCOMPARE(button->text(), expected.text);
        QCOMPARE(button->isDefault(), expected.isDefault);
        QCOMPARE(button->font().family(), smallSystemFont().family());
    }
    window->close();
}

void TestWelcomeWindow::reactions_data()
{
    // modal runs the window through exec(); homePages is how many times the home URL should open;
    // closes is whether the action alone closed the window.
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("modal");
    QTest::addColumn<int>("homePages");
    QTest::addColumn<bool>("closes");

    QTest::newRow("Web") << Action::ClickWeb << false << 1 << false;
    QTest::newRow("Web, modal") << Action::ClickWeb << true << 1 << false;
    QTest::newRow("Start") << Action::ClickStart << false << 0 << true;
    QTest::newRow("Start, modal") << Action::ClickStart << true << 0 << true;
    QTest::newRow("Return while Web has focus") << Action::ReturnKey << false << 0 << true;
    // Escape leaves the window open, whether it is shown or run modally.
    QTest::newRow("Escape") << Action::EscapeKey << false << 0 << false;
    QTest::newRow("Escape, modal") << Action::EscapeKey << true << 0 << false;
    QTest::newRow("click on the banner") << Action::ClickBanner << false << 1 << false;
    QTest::newRow("File Close") << Action::FileClose << false << 0 << true;
    QTest::newRow("File Close, modal") << Action::FileClose << true << 0 << true;
    QTest::newRow("Ctrl+W") << Action::ControlW << false << 0 << true;
    QTest::newRow("close box") << Action::CloseBox << false << 0 << true;
}

void TestWelcomeWindow::reactions()
{
    QFETCH(Action, action);
    QFETCH(bool, modal);
    QFETCH(int, homePages);
    QFETCH(bool, closes);

    QPointer<gRegisterFreewareWindow> window = gRegisterFreewareWindow::instance();
    bool closedByAction = false;
    if (modal) {
        // exec() blocks, so the action is queued to run inside its event loop; the lambda closes
        // the window if the action did not, so that exec() returns.
        QTimer::singleShot(0, window, [&] {
            // A failing QCOMPARE here returns only from the lambda; the window is then not closed
            // there.
            QCOMPARE(QApplication::activeModalWidget(), window.data());
            act(window, action);
            closedByAction = closed(window);
            if (!closedByAction)
                window->close();
        });
        window->exec();
    } else {
        window->show();
        window->activateWindow();
        // Waits for activation so the keys and shortcuts that act sends reach this window.
        QVERIFY(QTest::qWaitForWindowActive(window));
        act(window, action);
        closedByAction = closed(window);
        if (!closedByAction)
            window->close();
    }
    QCOMPARE(closedByAction, closes);
    // QList(n, url) holds n copies, so homePages 0 expects no URL at all.
    QCOMPARE(m_opened, QList<QUrl>(homePages, QUrl(gTavolenLanguageStrings::kCaption_TavolenURL())));
}

void TestWelcomeWindow::bannerFollowsTheChoice()
{
    provideBanners();
    QVERIFY(!banner1().isNull());
    QVERIFY(banner1() != banner2());
    // Each tick consumes the next entry, so the ticks show banner2, banner2, banner1, banner2 in
    // turn.
    const QList<int> choices{1, 1, 0, 1};
    int next = 0;
    gRegisterFreewareWindow *window = gRegisterFreewareWindow::instance();
    window->setBannerChoice([&] { return choices.at(next++); });
    window->show();
    // Showing the window displays banner1 without asking the chooser.
    QCOMPARE(shownBanner(window), asShown(banner1()));
    for (int choice : choices) {
        tick(window);
        QCOMPARE(shownBanner(window), asShown(choice == 0 ? banner1() : banner2()));
    }
    // Four ticks and four calls: the chooser runs once per tick and never on show.
    QCOMPARE(next, choices.size());
    window->close();
}

void TestWelcomeWindow::accessorHandsBackOnlyAnOpenWindow_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("rejected");

    QTest::newRow("close()") << true << false;
    QTest::newRow("close() before showing") << false << false;
    QTest::newRow("reject()") << true << true;
}

void TestWelcomeWindow::accessorHandsBackOnlyAnOpenWindow()
{
    QFETCH(bool, shown);
    QFETCH(bool, rejected);

    gRegisterFreewareWindow *first = gRegisterFreewareWindow::instance();
    // While the window is open, every call returns the same object.
    QCOMPARE(gRegisterFreewareWindow::instance(), first);
    if (shown) {
        first->show();
        QCOMPARE(gRegisterFreewareWindow::instance(), first);
    }

    if (rejected)
        first->reject();
    else
        first->close();
    // Deletion is deferred, so the closed window still exists here.
    gRegisterFreewareWindow *second = gRegisterFreewareWindow::instance();
    // Although the closed window still exists, the accessor makes a new one.
    QVERIFY(second != first);
    // The new window's timer runs before it is shown.
    QVERIFY(child<QTimer>(second, "Timer1")->isActive());
    QCOMPARE(gRegisterFreewareWindow::instance(), second);
    second->close();
}

QTEST_MAIN(TestWelcomeWindow)
#include "tst_welcome_window.moc"
