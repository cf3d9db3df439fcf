/*
 * Tests that a merge which ends while the main window is not active, after at least its minimum
 * duration, sends one desktop notification. No notification is expected when the window is in
 * front, when the merge is shorter than the minimum, when no bus can be found, or when nothing
 * owns the notifications name. The test exports NotificationService on its own session bus
 * connection under org.freedesktop.Notifications, so each Notify call lands in its received list.
 * A marker notice sent after the merge ends lets the checks wait until earlier notices have
 * arrived. init builds a fresh MergeFixture for each test, and cleanup drops it and gives up the
 * name so no service is left behind.
 */
#include "merge/desktop_notice.h"
#include "merge/main_window.h"
#include "support/gui_fixture.h"
#include "support/merge_fixture.h"
#include "support/modal_answer.h"
#include "support/raw_files.h"
#include "support/scoped_environment.h"

#include <QDBusConnection>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

// Runs on a private session bus (dbus-run-session), where the test itself answers for the desktop's notifications.
namespace {

// Answers the desktop notification interface by recording each call instead of showing anything.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notice
    {
        QString application;
        QString icon;
        QString summary;
        QString body;
        QVariantMap hints;
    };
    // Filled in arrival order and cleared by init before each test.
    QList<Notice> received;

public slots:
    // Follows the argument order of the standard Notify method, and the unnamed arguments are
    // ignored. The returned id is the new count, so the first notice gets 1 and each later one a
    // distinct id.
    uint Notify(const QString &application, uint, const QString &icon, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &hints, int)
    {
        received << Notice{application, icon, summary, body, hints};
        return uint(received.size());
    }
};

} // namespace

class TestDesktopNotice : public QObject
{
    Q_OBJECT

private slots:
    void withoutABusNothingIsSent();
    void init();
    void cleanup();
    void longMergeEndingUnseenIsAnnounced_data();
    void longMergeEndingUnseenIsAnnounced();
    void withoutAServiceTheMergeEndsAsUsual();

private:
    bool serve();
    // Sent after the merge's end: once it has arrived, anything the merge sent has arrived before it.
    bool lastNoticeIsTheMarker();

    // Kept optional so init can build, and cleanup destroy, a fresh fixture for each test.
    std::optional<MergeFixture> m_fx;
    Window1 *m_window = nullptr;
    NotificationService m_service;
    // Connected on the first serve and kept across tests; cleanup undoes only the registrations.
    std::optional<QDBusConnection> m_bus;
};

void TestDesktopNotice::withoutABusNothingIsSent()
{
    // First, before anything has connected: with no bus known, no bus is started or looked for.
    QTemporaryDir runtime;
    // The address is emptied and the runtime folder points at an empty temporary folder, so
    // neither place offers a bus and notify must report false.
    const ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", QByteArray());
    const ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QVERIFY(!DesktopNotice::notify(QStringLiteral("Varrel"), QStringLiteral("unseen")));
}

void TestDesktopNotice::init()
{
    m_fx.emplace();
    m_window = m_fx->window();
    m_service.received.clear();
}

void TestDesktopNotice::cleanup()
{
    // The fixture is dropped first so its window is gone before the check that no window is left.
    m_fx.reset();
    if (m_bus) {
        // Freed so that the next test's serve can take the path and name again.
        m_bus->unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        m_bus->unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }
    QVERIFY(GuiFixture::noWindowLeft());
}

bool TestDesktopNotice::serve()
{
    if (!m_bus)
        m_bus.emplace(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stand-in")));
    // True only when the connection is up and both the object path and the well-known name were
    // taken; ExportAllSlots makes Notify callable over the bus.
    return m_bus->isConnected() &&
           m_bus->registerObject(QStringLiteral("/org/freedesktop/Notifications"), &m_service,
                                 QDBusConnection::ExportAllSlots) &&
           m_bus->registerService(QStringLiteral("org.freedesktop.Notifications"));
}

bool TestDesktopNotice::lastNoticeIsTheMarker()
{
    // If notify reports that it could not send, there is nothing to wait for.
    if (!DesktopNotice::notify(QStringLiteral("marker"), QStringLiteral("marker")))
        return false;
    // Processes events until the predicate holds or qWaitFor's default timeout passes. Only the
    // last notice is checked, so notices that arrived before the marker do not matter.
    return QTest::qWaitFor([this] {
        return !m_service.received.isEmpty() && m_service.received.constLast().summary == QLatin1String("marker");
    });
}

void TestDesktopNotice::longMergeEndingUnseenIsAnnounced_data()
{
    QTest::addColumn<int>("minimumMs");
    QTest::addColumn<bool>("windowActive");
    QTest::addColumn<bool>("failing");
    QTest::addColumn<bool>("announced");
    QTest::newRow("success while away") << 0 << false << false << true;
    QTest::newRow("failure while away") << 0 << false << true << true;
    QTest::newRow("window in front") << 0 << true << false << false;
    // The merge ends far sooner than ten seconds, so it counts as short and no notice is sent.
    QTest::newRow("short merge") << 10000 << false << false << false;
}

void TestDesktopNotice::longMergeEndingUnseenIsAnnounced()
{
    QFETCH(int, minimumMs);
    QFETCH(bool, windowActive);
    QFETCH(bool, failing);
    QFETCH(bool, announced);
    QVERIFY(serve());
    auto *notice = m_window->findChild<DesktopNotice *>();
    QVERIFY(notice);
    // A row of 10000 leaves the notice's own minimum duration untouched; the other rows lower it
    // to zero.
    if (minimumMs != 10000)
        notice->setMinimumDuration(std::chrono::milliseconds(minimumMs));
    const QByteArray source = m_fx->path("source");
    const QByteArray destination = m_fx->path("destination");
    // Cleared first so that anything left under these paths cannot change the outcome.
    removeTree(source);
    removeTree(destination);
    QVERIFY(makeFolder(source) && makeFolder(destination) && writeFile(source + "/a", "a"));
    // cp cannot put a file where a folder stands.
    if (failing)
        QVERIFY(makeFolder(destination + "/a"));
    QVERIFY(dropUrls(m_window->findChild<QWidget *>(QStringLiteral("folder_0")),
                     {QUrl::fromLocalFile(QFile::decodeName(source))}));
    QVERIFY(dropUrls(m_window->findChild<QWidget *>(QStringLiteral("folder_1")),
                     {QUrl::fromLocalFile(QFile::decodeName(destination))}));

    // The copy waits at the gate until the window is where the row wants it.
    m_fx->useGatedCp();
    QVERIFY(m_fx->merge());
    // Only the "window in front" row activates the window, and it does so while the copy is still
    // held, so the window is active when the merge ends.
    if (windowActive) {
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }
    m_fx->openGate();
    QVERIFY(m_fx->waitForEnd());
    QCOMPARE(m_fx->succeeded(), !failing);

    QVERIFY(lastNoticeIsTheMarker());
    // An announced merge gives its own notice plus the marker; otherwise only the marker arrives.
    QCOMPARE(m_service.received.size(), announced ? 2 : 1);
    if (!announced)
        return;
    const NotificationService::Notice &notice0 = m_service.received.constFirst();
    QCOMPARE(notice0.application, QStringLiteral("Varrel"));
    QCOMPARE(notice0.summary, QStringLiteral("Varrel"));
    QCOMPARE(notice0.icon, QStringLiteral("example.tavolen.Varrel"));
    QCOMPARE(notice0.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("varrel"));
    const QString status = m_window->findChild<QLabel *>(QStringLiteral("Label3"))->text();
    // On failure the body repeats the status label's text; on success it is a fixed sentence.
    QCOMPARE(notice0.body, failing ? status : QStringLiteral("The merge has finished."));
}

void TestDesktopNotice::withoutAServiceTheMergeEndsAsUsual()
{
    // The bus answers the call with an error that nobody waits for.
    m_window->findChild<DesktopNotice *>()->setMinimumDuration(std::chrono::milliseconds(0));
    const QByteArray source = m_fx->path("alone");
    const QByteArray destination = m_fx->path("alone-copy");
    QVERIFY(makeFolder(source) && makeFolder(destination) && writeFile(source + "/a", "a"));
    QVERIFY(dropUrls(m_window->findChild<QWidget *>(QStringLiteral("folder_0")),
                     {QUrl::fromLocalFile(QFile::decodeName(source))}));
    QVERIFY(dropUrls(m_window->findChild<QWidget *>(QStringLiteral("folder_1")),
                     {QUrl::fromLocalFile(QFile::decodeName(destination))}));
    QVERIFY(m_fx->merge());
    QVERIFY(m_fx->waitForEnd());
    QVERIFY(m_fx->succeeded());
    // No dialog is open, the status reads idle and the button is enabled again, so the unanswered
    // notification left no visible trace.
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("Label3"))->text(), QStringLiteral("Idle ..."));
    QVERIFY(m_window->findChild<QPushButton *>(QStringLiteral("PushButton1"))->isEnabled());
    QCOMPARE(readFile(destination + "/a"), QByteArray("a"));
}

QTEST_MAIN(TestDesktopNotice)
#include "tst_desktop_notice.moc"
