#include "app/application.h"
#include "core/menu.h"
#include "merge/main_window.h"
#include "merge/merge_run.h"
#include "support/modal_answer.h"
#include "support/raw_files.h"
#include "support/scoped_environment.h"
#include "update/et_phone_home.h"

#include <QAction>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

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
};

void TestQuit::quitDuringACopyWaitsForIt()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    setVersionFileUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/Varrel.txt").arg(port)));

    // The launch windows are closed as they come, the way an impatient person would.
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer.start(20);
    QPointer<Window1> window;
    QTRY_VERIFY_WITH_TIMEOUT(window = visibleMainWindow(), 15000);
    closer.stop();

    QTemporaryDir root;
    const QByteArray source = QFile::encodeName(root.filePath(QStringLiteral("source")));
    const QByteArray destination = QFile::encodeName(root.filePath(QStringLiteral("destination")));
    const QByteArray content(32 << 20, 'q');
    QVERIFY(makeFolder(source) && makeFolder(destination) && writeFile(source + "/large", content));
    QByteArray answer = source;
    window->setFolderChooser([&answer](QWidget *) { return answer; });
    QTest::mousePress(window->findChild<QWidget *>(QStringLiteral("folder_0")), Qt::LeftButton);
    answer = destination;
    QTest::mousePress(window->findChild<QWidget *>(QStringLiteral("folder_1")), Qt::LeftButton);

    const QByteArray gate = QFile::encodeName(root.filePath(QStringLiteral("gate")));
    const ScopedEnvironment gateVariable("VARREL_TEST_GATE", gate);
    std::optional<ScopedEnvironment> path;
    path.emplace("PATH", pathWithFirst(QFINDTESTDATA("../support/gated")));
    const ModalAnswer start(QStringLiteral("PushButton3_1"));
    window->findChild<QPushButton *>(QStringLiteral("PushButton1"))->click();
    path.reset();
    QVERIFY(window->run()->isCopying());

    // Asked whether to stop the merge or let it finish, the user lets it finish.
    const ModalAnswer whenDone(QStringLiteral("PushButton3_0"));
    Menu::instance()->item(QStringLiteral("FileQuit"))->trigger();
    QTRY_VERIFY(whenDone.answered());
    QTest::qWait(300);
    QVERIFY(window);
    QVERIFY(window->isVisible());

    QVERIFY(writeFile(gate, "open"));
    QTRY_VERIFY_WITH_TIMEOUT(!window, 30000);
    QCOMPARE(readFile(destination + "/large").size(), content.size());
}

int main(int argc, char *argv[])
{
    App app(argc, argv);
    TestQuit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quit.moc"
