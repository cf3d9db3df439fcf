#include "app/application.h"
#include "core/menu.h"
#include "merge/main_window.h"
#include "merge/merge_run.h"
#include "support/local_http_server.h"
#include "support/modal_answer.h"
#include "support/process_group.h"
#include "support/raw_files.h"
#include "support/scoped_environment.h"
#include "update/et_phone_home.h"

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include <csignal>

// The whole application object, launched as at start-up: Quit during a copy must wait for it, then end the program.
namespace {

Window1 *visibleMainWindow()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *main = qobject_cast<Window1 *>(window); main && main->isVisible())
            return main;
    }
    return nullptr;
}

} // namespace

class TestQuit : public QObject
{
    Q_OBJECT

private slots:
    void quitDuringACopyWaitsForIt();
    void terminationDuringACopyStopsItAndQuits();

private:
    // Launches the program as at start-up and starts a merge of one large file whose cp waits at the gate.
    Window1 *startGatedMerge();
    // The application launches once a process: each test runs in a process of its own, the second one as
    // tst_quit_signal.
    static bool bySignal() { return qEnvironmentVariableIsSet("VARREL_TEST_QUIT_BY_SIGNAL"); }

    QTemporaryDir m_root;
    QByteArray m_gate;
    QByteArray m_destination;
    std::optional<ScopedEnvironment> m_gateVariable;
};

Window1 *TestQuit::startGatedMerge()
{
    const QUrl refusing = LocalHttpServer::refusingUrl();
    if (refusing.isEmpty())
        return nullptr;
    setVersionFileUrl(refusing);

    ModalCloser closer;
    Window1 *window = nullptr;
    if (!QTest::qWaitFor([&window] { return (window = visibleMainWindow()) != nullptr; }, 15000))
        return nullptr;
    closer.stop();

    const QByteArray source = QFile::encodeName(m_root.filePath(QStringLiteral("source")));
    m_destination = QFile::encodeName(m_root.filePath(QStringLiteral("destination")));
    makeFolder(source);
    makeFolder(m_destination);
    writeFile(source + "/large", QByteArray(32 << 20, 'q'));
    QByteArray answer = source;
    window->setFolderChooser([&answer](QWidget *) { return answer; });
    QTest::mousePress(window->findChild<QWidget *>(QStringLiteral("folder_0")), Qt::LeftButton);
    answer = m_destination;
    QTest::mousePress(window->findChild<QWidget *>(QStringLiteral("folder_1")), Qt::LeftButton);

    m_gate = QFile::encodeName(m_root.filePath(QStringLiteral("gate")));
    m_gateVariable.emplace("VARREL_TEST_GATE", m_gate);
    const ScopedEnvironment path("PATH", pathWithFirst(QFINDTESTDATA("../support/gated")));
    const ModalAnswer start(QStringLiteral("PushButton3_1"));
    window->findChild<QPushButton *>(QStringLiteral("PushButton1"))->click();
    return window->run()->isCopying() ? window : nullptr;
}

void TestQuit::quitDuringACopyWaitsForIt()
{
    if (bySignal())
        QSKIP("runs as tst_quit");
    QPointer<Window1> window = startGatedMerge();
    QVERIFY(window);

    // Asked whether to stop the merge or let it finish, the user lets it finish.
    const ModalAnswer whenDone(QStringLiteral("PushButton3_0"));
    Menu::instance()->item(QStringLiteral("FileQuit"))->trigger();
    QTRY_VERIFY(whenDone.answered());
    // Nothing posted so far closes it: only the copy's end may.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window);
    QVERIFY(window->isVisible());

    QVERIFY(writeFile(m_gate, "open"));
    QTRY_VERIFY_WITH_TIMEOUT(!window, 30000);
    QCOMPARE(readFile(m_destination + "/large").size(), 32 << 20);
}

void TestQuit::terminationDuringACopyStopsItAndQuits()
{
    if (!bySignal())
        QSKIP("runs as tst_quit_signal");
    QPointer<Window1> window = startGatedMerge();
    QVERIFY(window);
    const pid_t group = window->run()->processGroup();
    QVERIFY(group > 0);
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);

    // As a logout sends it: no question, the copy is stopped and the program ends once it has.
    QCOMPARE(::raise(SIGTERM), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!window || window->run()->state() == MergeRun::State::Ended, 30000);
    QVERIFY(!QApplication::activeModalWidget());
    // The cp that waited at the gate is gone with its group, and nothing was copied.
    QTRY_VERIFY(!processGroupRuns(group));
    QCOMPARE(entryCount(m_destination), 0);
    QVERIFY(window && window->run()->outcome().ending == MergeOutcome::Ending::Stopped);
}

int main(int argc, char *argv[])
{
    App app(argc, argv);
    TestQuit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quit.moc"
