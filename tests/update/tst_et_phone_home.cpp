/*
 * Drives ETPhoneHome end to end against a local HTTP server and inspects the new-version window it
 * opens. initTestCase points the version file address at that server. Before each test, init
 * resets the preference, the menu item's text and the server's reply, and routes web links to
 * openUrl so that no browser opens. ETPhoneHome blocks inside the window's modal loop, so each
 * test hands its clicks to a ModalAnswerer built beforehand, whose timer fires inside that loop.
 * cleanup then waits for every window except the menus to go, so one test's window never meets the
 * next.
 */
#include "core/fonts.h"
#include "core/globals.h"
#include "core/menu.h"
#include "core/text_constants.h"
#include "support/local_http_server.h"
#include "update/et_phone_home.h"
#include "update/new_version_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QNetworkProxy>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace gTavolenLanguageStrings;

namespace {

// Text put on the web-check item so that a test can tell whether the code under test renamed it
// afterwards.
const QString kStale = QStringLiteral("stale");

// Answers the new-version window from inside its modal loop, once it is the active modal widget.
class ModalAnswerer : public QObject
{
public:
    // Constructing the answerer before ETPhoneHome lets its first poll run inside whatever event
    // loop comes next, here the window's modal loop.
    explicit ModalAnswerer(std::function<void(ETPhoneHomeWindow *)> answer) : m_answer(std::move(answer))
    {
        QTimer::singleShot(0, this, &ModalAnswerer::poll);
    }

    // Stays false when no new-version window ever became the active modal widget, which is how a
    // test sees that none was shown.
    bool answered() const { return m_answered; }

private:
    // Retries every 10 ms until the active modal widget is the new-version window, then answers
    // once; no further timer is armed after that, so the answer never runs twice.
    void poll()
    {
        auto *window = qobject_cast<ETPhoneHomeWindow *>(QApplication::activeModalWidget());
        if (!window) {
            QTimer::singleShot(10, this, &ModalAnswerer::poll);
            return;
        }
        // Recorded before answering, because the answer usually ends the modal loop, and the test
        // reads this flag once ETPhoneHome returns.
        m_answered = true;
        m_answer(window);
    }

    std::function<void(ETPhoneHomeWindow *)> m_answer;
    bool m_answered = false;
};

// The six ways the tests close the window; a QTest data column carries it, which is why it is
// declared as a metatype below.
enum class Way
{
    OkButton,
    ReturnKey,
    CancelButton,
    EscapeKey,
    FileClose,
    CloseButton
};

} // namespace

Q_DECLARE_METATYPE(Way)

class TestETPhoneHome : public QObject
{
    Q_OBJECT

public slots:
    // init registers this slot for http and https, so any link the window opens lands in m_opened.
    // It must be a slot because QDesktopServices calls the handler by name.
    void openUrl(const QUrl &url) { m_opened.append(url); }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void preferenceOffMakesNoRequest();
    void showsTheWindowOnlyForANewerVersion_data();
    void showsTheWindowOnlyForANewerVersion();
    void closingKeepsTheChoiceAndNamesTheItem_data();
    void closingKeepsTheChoiceAndNamesTheItem();
    void windowShowsItsControls();
    void activationShowsThePreference();
    void accessorNeverHandsBackAClosedWindow();

private:
    // The tests expect this item to read "Enable Web Check" while checks are off and "Disable Web
    // Check" while they are on.
    QAction *webCheckItem() const { return m_menu.item(QStringLiteral("FileWebCheck")); }
    QList<QWidget *> leftOverWindows() const;

    Menu m_menu;
    LocalHttpServer m_server;
    QList<QUrl> m_opened;
};

void TestETPhoneHome::initTestCase()
{
    // Requests go straight to the local server whatever the environment's proxy settings, and the
    // address stays pointed at that server for the whole run.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    setVersionFileUrl(m_server.url());
}

void TestETPhoneHome::init()
{
    // Every test starts with checks enabled, the item stale, a server that announces 1.1, and no
    // links opened.
    gPrefsDisableFutureVersionChecks = false;
    webCheckItem()->setText(kStale);
    m_server.setScript({LocalHttpServer::httpResponse("Current Version:1.1")});
    m_opened.clear();
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
}

void TestETPhoneHome::cleanup()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // qWaitFor processes events, so windows closed by the test, whose deletion may still be
    // pending, get time to go before anything counts as left over.
    const bool clean = QTest::qWaitFor([this] { return leftOverWindows().isEmpty(); });
    // Closed here so that one failure does not spill into the next test.
    qDeleteAll(leftOverWindows());
    QVERIFY(clean);
}

QList<QWidget *> TestETPhoneHome::leftOverWindows() const
{
    // The menus of m_menu live for the whole run and are not left over. A new-version window is
    // counted until it is deleted.
    QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QMenu *menu : m_menu.menus())
        windows.removeAll(menu);
    return windows;
}

void TestETPhoneHome::preferenceOffMakesNoRequest()
{
    // With checks off, ETPhoneHome must neither contact the server nor show the window, yet it
    // must still name the item, here as "Enable Web Check".
    gPrefsDisableFutureVersionChecks = true;
    ModalAnswerer answerer([](ETPhoneHomeWindow *window) { window->close(); });

    ETPhoneHome();

    QCOMPARE(m_server.connections(), 0);
    QVERIFY(!answerer.answered());
    QCOMPARE(webCheckItem()->text(), QStringLiteral("Enable Web Check"));
}

void TestETPhoneHome::showsTheWindowOnlyForANewerVersion_data()
{
    // The "newer" row wraps the marker in further lines. The "error page" row carries no marker,
    // so nothing is announced and no window opens, whatever the status.
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<bool>("shown");
    QTest::newRow("same version") << LocalHttpServer::httpResponse("Current Version:1.0") << false;
    QTest::newRow("newer") << LocalHttpServer::httpResponse("Varrel\nCurrent Version:1.1\n") << true;
    QTest::newRow("error page") << LocalHttpServer::httpResponse("<h1>Not Found</h1>", "404 Not Found") << false;
}

void TestETPhoneHome::showsTheWindowOnlyForANewerVersion()
{
    QFETCH(QByteArray, response);
    QFETCH(bool, shown);
    m_server.setScript({response});
    // Counted from the current total, because the server lives for the whole run and earlier tests
    // have already connected to it.
    const int connectionsBefore = m_server.connections();
    ModalAnswerer answerer([](ETPhoneHomeWindow *window) { window->close(); });

    ETPhoneHome();

    // Exactly one request is made per call, whether a window follows or not. The item reads
    // "Disable Web Check" because checks stay on throughout.
    QCOMPARE(m_server.connections(), connectionsBefore + 1);
    QCOMPARE(answerer.answered(), shown);
    QCOMPARE(webCheckItem()->text(), QStringLiteral("Disable Web Check"));
}

void TestETPhoneHome::closingKeepsTheChoiceAndNamesTheItem_data()
{
    // boxClicks is how often the checkbox is clicked before closing; itemText is what the item
    // must read afterwards.
    QTest::addColumn<int>("boxClicks");
    QTest::addColumn<Way>("way");
    QTest::addColumn<QString>("itemText");
    QTest::newRow("ticked, Cancel") << 1 << Way::CancelButton << QStringLiteral("Enable Web Check");
    QTest::newRow("ticked, unticked, OK") << 2 << Way::OkButton << QStringLiteral("Disable Web Check");
    QTest::newRow("ticked, Return") << 1 << Way::ReturnKey << QStringLiteral("Enable Web Check");
    QTest::newRow("Escape") << 0 << Way::EscapeKey << QStringLiteral("Disable Web Check");
    QTest::newRow("ticked, File Close") << 1 << Way::FileClose << QStringLiteral("Enable Web Check");
    QTest::newRow("close button") << 0 << Way::CloseButton << QStringLiteral("Disable Web Check");
}

void TestETPhoneHome::closingKeepsTheChoiceAndNamesTheItem()
{
    QFETCH(int, boxClicks);
    QFETCH(Way, way);
    QFETCH(QString, itemText);
    QList<bool> flagAfterEachClick;
    // Each click writes the preference at once, so the recorded flags show its value after every
    // click, before any closing step.
    ModalAnswerer answerer([&](ETPhoneHomeWindow *window) {
        auto *box = window->findChild<QCheckBox *>(QStringLiteral("CheckBox1"));
        for (int i = 0; i < boxClicks; ++i) {
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            flagAfterEachClick.append(gPrefsDisableFutureVersionChecks);
        }
        // Whatever the item reads now, closing must name it afresh.
        webCheckItem()->setText(kStale);
        // Return reaches OK because OK is the default button. Cancel, Escape, File Close and the
        // close button end the modal loop without opening a link.
        switch (way) {
        case Way::OkButton:
            QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("PushButton1")), Qt::LeftButton);
            break;
        case Way::ReturnKey:
            QTest::keyClick(window, Qt::Key_Return);
            break;
        case Way::CancelButton:
            QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("PushButton2")), Qt::LeftButton);
            break;
        case Way::EscapeKey:
            QTest::keyClick(window, Qt::Key_Escape);
            break;
        case Way::FileClose:
            m_menu.item(QStringLiteral("FileClose"))->trigger();
            break;
        case Way::CloseButton:
            window->close();
            break;
        }
    });

    ETPhoneHome();

    QVERIFY(answerer.answered());
    // The flag alternates from false, so 0 clicks record nothing, 1 click records {true}, and 2
    // clicks record {true, false}; mid cuts the list to the click count.
    const QList<bool> expectedFlags = QList<bool>{true, false}.mid(0, boxClicks);
    QCOMPARE(flagAfterEachClick, expectedFlags);
    // An odd count leaves checks off whichever way the window closes. Cancel undoes nothing,
    // because each click has already written the preference.
    QCOMPARE(gPrefsDisableFutureVersionChecks, boxClicks % 2 == 1);
    QCOMPARE(webCheckItem()->text(), itemText);
    // Only OK and Return open the home page, and each opens it exactly once; the other four ways
    // open nothing.
    const bool viaOk = way == Way::OkButton || way == Way::ReturnKey;
    QCOMPARE(m_opened, viaOk ? QList<QUrl>{QUrl(kCaption_TavolenURL())} : QList<QUrl>());
}

void TestETPhoneHome::windowShowsItsControls()
{
    // Shown without a modal loop, so the test can inspect the window directly and close it at the
    // end.
    ETPhoneHomeWindow *window = ETPhoneHomeWindow::instance();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    QCOMPARE(window->windowTitle(), QStringLiteral("New Version"));
    // The minimum and maximum sizes are both 360 by 150, which pins the window at that size.
    QCOMPARE(window->minimumSize(), QSize(360, 150));
    QCOMPARE(window->maximumSize(), QSize(360, 150));
    QVERIFY(!(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    struct Control
    {
        const char *name;
        QRect geometry;
        QString text;
    };
    // The expected name, geometry, text and font of each of the four controls, checked in turn
    // below; a missing control fails with its name.
    const Control controls[] = {
        {"StaticText1", QRect(10, 10, 340, 60), kText_NewVersion()},
        {"CheckBox1", QRect(10, 70, 340, 20), QStringLiteral("Disable future checks for new versions.")},
        {"PushButton1", QRect(185, 100, 165, 35), QStringLiteral("OK")},
        {"PushButton2", QRect(10, 100, 165, 35), QStringLiteral("Cancel")},
    };
    for (const Control &expected : controls) {
        auto *control = window->findChild<QWidget *>(QString::fromLatin1(expected.name));
        QVERIFY2(control, expected.name);
        QCOMPARE(control->geometry(), expected.geometry);
        QCOMPARE(control->property("text").toString(), expected.text);
        QCOMPARE(control->font(), smallSystemFont());
    }

    auto *label = window->findChild<QLabel *>(QStringLiteral("StaticText1"));
    QVERIFY(label->wordWrap());
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY(label->alignment() & Qt::AlignHCenter);
    auto *box = window->findChild<QCheckBox *>(QStringLiteral("CheckBox1"));
    QVERIFY(!box->isChecked());
    QCOMPARE(box->toolTip(), QStringLiteral("Use this checkbox to disable future checks for new versions."));
    // OK is the default button and Cancel is not, so Return always means OK.
    QVERIFY(window->findChild<QPushButton *>(QStringLiteral("PushButton1"))->isDefault());
    QVERIFY(!window->findChild<QPushButton *>(QStringLiteral("PushButton2"))->isDefault());
    window->close();
}

void TestETPhoneHome::activationShowsThePreference()
{
    // Set before the window activates, so a ticked box can only come from the activation handler
    // reading the preference.
    gPrefsDisableFutureVersionChecks = true;
    ETPhoneHomeWindow *window = ETPhoneHomeWindow::instance();
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));

    QVERIFY(window->findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->isChecked());
    window->close();
}

void TestETPhoneHome::accessorNeverHandsBackAClosedWindow()
{
    // Two calls in a row must give the same window. Once it is closed, instance must give a
    // different window and then keep giving that one.
    QPointer<ETPhoneHomeWindow> first = ETPhoneHomeWindow::instance();
    QCOMPARE(ETPhoneHomeWindow::instance(), first.data());
    first->show();
    first->close();

    ETPhoneHomeWindow *second = ETPhoneHomeWindow::instance();
    QVERIFY(second != first.data());
    QCOMPARE(ETPhoneHomeWindow::instance(), second);
    second->close();
}

QTEST_MAIN(TestETPhoneHome)
#include "tst_et_phone_home.moc"
