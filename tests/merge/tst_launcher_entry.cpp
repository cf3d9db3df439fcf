/*
 * Checks that a LauncherEntry attached to a MergeRun announces copy progress as
 * com.canonical.Unity.LauncherEntry Update signals on the session bus. A TaskBar listens on its
 * own bus connection and re-emits each Update it hears as its updated signal, which a QSignalSpy
 * records. The tests then read the application id and the property map from the spy's argument
 * lists. One test drives show and hide directly. The other two start a real copy and watch
 * progress appear and later disappear, one of them across pause and resume while cp is held at a
 * gate.
 */
#include "merge/launcher_entry.h"
#include "merge/merge_run.h"
#include "support/raw_files.h"
#include "support/scoped_environment.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Listens on its own connection to the session bus, as a task bar would.
class TaskBar : public QObject
{
    Q_OBJECT

public:
    // The connection is opened under the name "task bar" so that it is separate from the test's
    // own session connection; the destructor closes it by the same name.
    TaskBar() : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("task bar")))
    {
        // QtDBus takes its receivers by signature only.
        m_listening = m_bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                    QStringLiteral("Update"), this, SLOT(take(QString, QVariantMap)));
    }
    // Dropping the named connection lets the TaskBar of the next test open a fresh one under the
    // same name.
    ~TaskBar() override { QDBusConnection::disconnectFromBus(QStringLiteral("task bar")); }

    // Both checks are needed: connectToBus can hand back an unconnected connection, and connect
    // returns false when the match could not be added.
    bool isListening() const { return m_bus.isConnected() && m_listening; }

signals:
    void updated(const QString &app, const QVariantMap &properties);

private slots:
    // Passes both arguments on unchanged, so a spy finds the app at index 0 and the properties at
    // index 1.
    void take(const QString &app, const QVariantMap &properties) { emit updated(app, properties); }

private:
    QDBusConnection m_bus;
    // Stays false when the connect in the constructor fails.
    bool m_listening = false;
};

class TestLauncherEntry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showsProgressThenHidesIt();
    void copyProgressShowsItWhileTheCopyRuns();
    void aPausedCopyKeepsItsProgress();
};

void TestLauncherEntry::initTestCase()
{
    // Every test here needs a session bus, so all of them are skipped together when there is none.
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("no session bus: run under dbus-run-session");
}

void TestLauncherEntry::showsProgressThenHidesIt()
{
    TaskBar taskBar;
    QVERIFY(taskBar.isListening());
    // The spy is set up before show, so the first Update cannot be missed.
    QSignalSpy updates(&taskBar, &TaskBar::updated);
    MergeRun run;
    LauncherEntry entry(&run);
    entry.show(0.25);
    QVERIFY(updates.wait(5000));
    QCOMPARE(updates.at(0).at(0).toString(), QStringLiteral("application://varrel.desktop"));
    QVariantMap properties = updates.at(0).at(1).toMap();
    QCOMPARE(properties.value(QStringLiteral("progress")).toDouble(), 0.25);
    QCOMPARE(properties.value(QStringLiteral("progress-visible")).toBool(), true);

    // Less than a percent further is not worth a signal; a percent is.
    entry.show(0.255);
    // 0.255 is only half a percent past 0.25, so only 0.26 should send; a spy size of 2 proves
    // that 0.255 sent nothing.
    entry.show(0.26);
    QVERIFY(updates.wait(5000));
    QCOMPARE(updates.size(), 2);
    QCOMPARE(updates.at(1).at(1).toMap().value(QStringLiteral("progress")).toDouble(), 0.26);

    entry.hide();
    QVERIFY(updates.wait(5000));
    properties = updates.at(2).at(1).toMap();
    QCOMPARE(properties.value(QStringLiteral("progress-visible")).toBool(), false);
    // Hiding an entry that is already hidden must send no Update, so the short wait has to time
    // out.
    entry.hide();
    QVERIFY(!updates.wait(200));
}

void TestLauncherEntry::copyProgressShowsItWhileTheCopyRuns()
{
    TaskBar taskBar;
    QSignalSpy updates(&taskBar, &TaskBar::updated);
    QTemporaryDir root;
    const QByteArray source = folderIn(root, "source");
    QVERIFY(writeFile(source + "/a", "a"));
    MergeRun run;
    // Nothing in the test touches the entry again; it has to follow the run by itself.
    new LauncherEntry(&run);
    QSignalSpy ended(&run, &MergeRun::stateChanged);
    QVERIFY(run.prepare(source, folderIn(root, "destination"), ExistingFiles::Replace));
    run.start();
    QVERIFY(updates.wait(5000));
    QCOMPARE(updates.constFirst().at(1).toMap().value(QStringLiteral("progress-visible")).toBool(), true);
    QTRY_COMPARE_WITH_TIMEOUT(run.state(), MergeRun::State::Ended, 30000);
    // QTRY is used because the Update that hides progress may arrive after the state has already
    // reached Ended.
    QTRY_VERIFY(!updates.constLast().at(1).toMap().value(QStringLiteral("progress-visible")).toBool());
}

void TestLauncherEntry::aPausedCopyKeepsItsProgress()
{
    TaskBar taskBar;
    QSignalSpy updates(&taskBar, &TaskBar::updated);
    QTemporaryDir root;
    const QByteArray source = folderIn(root, "source");
    QVERIFY(writeFile(source + "/a", "a"));
    // cp waits at the gate until the test has looked.
    const QByteArray gate = QFile::encodeName(root.filePath(QStringLiteral("gate")));
    // The gated cp is found first on PATH and reads its gate file from VARREL_TEST_GATE; both
    // settings are undone when the ScopedEnvironments go out of scope.
    const ScopedEnvironment path("PATH", pathWithFirst(QFINDTESTDATA("../support/gated")));
    const ScopedEnvironment gated("VARREL_TEST_GATE", gate);
    MergeRun run;
    new LauncherEntry(&run);
    QVERIFY(run.prepare(source, folderIn(root, "destination"), ExistingFiles::Replace));
    run.start();
    // Waits until cp is running and at least one Update has arrived, so the pause has progress to
    // keep.
    QTRY_VERIFY(run.processGroup() > 0 && !updates.isEmpty());
    // Pause, resume, pause in quick succession must still leave the run Paused.
    run.pause();
    run.resume();
    run.pause();
    QCOMPARE(run.state(), MergeRun::State::Paused);
    // Whatever the entry said last still shows the progress: a pause sends nothing that hides it.
    QVERIFY(!updates.wait(300));
    QVERIFY(updates.constLast().at(1).toMap().value(QStringLiteral("progress-visible")).toBool());

    // Writing to the gate file releases cp, so the resumed copy can end.
    QVERIFY(writeFile(gate, "open"));
    run.resume();
    QTRY_COMPARE_WITH_TIMEOUT(run.state(), MergeRun::State::Ended, 30000);
    QTRY_VERIFY(!updates.constLast().at(1).toMap().value(QStringLiteral("progress-visible")).toBool());
}

QTEST_GUILESS_MAIN(TestLauncherEntry)
#include "tst_launcher_entry.moc"
