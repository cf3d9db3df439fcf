#include "app/commands.h"
#include "app/launch.h"
#include "core/globals.h"
#include "core/menu.h"
#include "dialogs/startup_window.h"
#include "update/et_phone_home.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

// Drives the launch as a person would, from the windows that open, with the version file served on this machine.
class TestLaunch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void windowsComeInOrder_data();
    void windowsComeInOrder();
    void webCheckTogglesBothWays();
    void webCheckTextFollowsTheFlagAfterTheCheck();
    void aboutReusesTheOpenWindowAndRebuildsAClosedOne();

private:
    void answerRequests(QTcpServer *server);
    QString webCheckText() const { return m_menu->item(QStringLiteral("FileWebCheck"))->text(); }

    Menu *m_menu = nullptr;
    QTcpServer m_server;
    QByteArray m_body = "Current Version:1.0";
    QStringList m_seen;    // the modal windows, in the order they came up
    QList<int> m_requests; // for each request, how many modal windows had come up by then
    std::function<void(QWidget *)> m_answer;
};

void TestLaunch::initTestCase()
{
    m_menu = new Menu(this);
    QVERIFY(m_server.listen(QHostAddress::LocalHost));
    answerRequests(&m_server);
    setVersionFileUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/Varrel.txt").arg(m_server.serverPort())));

    // Every modal window is noted once and answered by m_answer, or closed.
    auto *watch = new QTimer(this);
    connect(watch, &QTimer::timeout, this, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal->property("seen").toBool())
            return;
        modal->setProperty("seen", true);
        m_seen << QLatin1String(modal->metaObject()->className());
        if (m_answer)
            m_answer(modal);
        else
            modal->close();
    });
    watch->start(20);
}

void TestLaunch::answerRequests(QTcpServer *server)
{
    connect(server, &QTcpServer::newConnection, this, [this, server] {
        QTcpSocket *socket = server->nextPendingConnection();
        m_requests << int(m_seen.size());
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            socket->readAll();
            socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                          QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    });
}

void TestLaunch::cleanup()
{
    m_seen.clear();
    m_requests.clear();
    m_answer = nullptr;
    m_body = "Current Version:1.0";
    gPrefsDisableFutureVersionChecks = false;
    FS_GetResourcesFolder().removeRecursively();
    // The shared File menu and its submenu only.
    QTRY_VERIFY(QApplication::topLevelWidgets().size() == m_menu->menus().size());
}

void TestLaunch::windowsComeInOrder_data()
{
    QTest::addColumn<bool>("marker");
    QTest::addColumn<QStringList>("expected");
    // Without the marker first: once found, the marker counts for the rest of the run.
    QTest::newRow("no marker") << false
                               << QStringList{QStringLiteral("gStartupWindow"),
                                              QStringLiteral("gRegisterFreewareWindow")};
    QTest::newRow("marker") << true << QStringList{QStringLiteral("gRegisterFreewareWindow")};
}

void TestLaunch::windowsComeInOrder()
{
    QFETCH(bool, marker);
    QFETCH(QStringList, expected);
    if (marker) {
        QVERIFY(FS_GetResourcesFolder().mkpath(QStringLiteral(".")));
        QFile parm(FS_GetResourcesFolder().filePath(QStringLiteral("parm")));
        QVERIFY(parm.open(QIODevice::WriteOnly));
    }
    Global_Initialise();
    QCOMPARE(m_seen, expected);
    // The version file is asked for once, only after the welcome window has closed.
    QTRY_COMPARE(m_requests, QList<int>{int(expected.size())});
    QCOMPARE(m_menu->item(QStringLiteral("AppleAbout"))->text(), QStringLiteral("About Varrel"));
    QCOMPARE(webCheckText(), QStringLiteral("Disable Web Check"));
}

void TestLaunch::webCheckTogglesBothWays()
{
    Global_ToggleWebCheck();
    QVERIFY(gPrefsDisableFutureVersionChecks);
    QCOMPARE(webCheckText(), QStringLiteral("Enable Web Check"));
    // The check runs within the toggle, as turning it back on shows below: once the toggle returns, none was asked.
    QVERIFY(m_requests.isEmpty());

    Global_ToggleWebCheck();
    QVERIFY(!gPrefsDisableFutureVersionChecks);
    QCOMPARE(webCheckText(), QStringLiteral("Disable Web Check"));
    QCOMPARE(m_requests.size(), 1);
    QVERIFY(m_seen.isEmpty());
}

void TestLaunch::webCheckTextFollowsTheFlagAfterTheCheck()
{
    gPrefsDisableFutureVersionChecks = true;
    m_body = "Current Version:2.0";
    m_answer = [](QWidget *window) {
        window->findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->click();
        window->findChild<QAbstractButton *>(QStringLiteral("PushButton2"))->click();
    };
    Global_ToggleWebCheck();
    QCOMPARE(m_seen, QStringList{QStringLiteral("ETPhoneHomeWindow")});
    QVERIFY(gPrefsDisableFutureVersionChecks);
    QCOMPARE(webCheckText(), QStringLiteral("Enable Web Check"));
}

void TestLaunch::aboutReusesTheOpenWindowAndRebuildsAClosedOne()
{
    Global_ShowAbout();
    QPointer<gStartupWindow> first = gStartupWindow::instance();
    QVERIFY(first->isVisible());
    Global_ShowAbout();
    QCOMPARE(gStartupWindow::instance(), first.data());

    first->close();
    Global_ShowAbout();
    gStartupWindow *second = gStartupWindow::instance();
    QVERIFY(second != first);
    QVERIFY(second->isVisible());
    // A fresh window closes itself again after its own 3 seconds, fired here rather than waited out.
    auto *timer1 = second->findChild<QTimer *>(QStringLiteral("Timer1"));
    QVERIFY(timer1 && timer1->isActive());
    QCOMPARE(timer1->interval(), 3000);
    QMetaObject::invokeMethod(timer1, "timeout");
    QTRY_VERIFY(!second->isVisible());
}

QTEST_MAIN(TestLaunch)
#include "tst_launch.moc"
