#include "core/menu.h"
#include "merge/error_list_window.h"
#include "merge/main_window.h"
#include "merge/merge_menu.h"
#include "merge/merge_run.h"
#include "support/gui_fixture.h"
#include "support/large_file.h"
#include "support/merge_fixture.h"
#include "support/modal_answer.h"
#include "support/process_group.h"
#include "support/raw_files.h"
#include "support/scoped_environment.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Stopping a merge and closing the window during one, with real copies: a large file that cp is surely still
// writing when the stop comes, or the gated cp for a copy that ends exactly when the test says.
namespace {

// Runs step on every turn of whatever event loop is running, a modal window's included, until it returns true.
class Script
{
public:
    explicit Script(std::function<bool()> step)
    {
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this, step] {
            if (step())
                m_poll.stop();
        });
        m_poll.start(5);
    }
    bool done() const { return !m_poll.isActive(); }

private:
    QTimer m_poll;
};

} // namespace

class TestStopMerge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyWayAsksFirst_data();
    void everyWayAsksFirst();
    void stopInTheMiddleOfALargeFile_data();
    void stopInTheMiddleOfALargeFile();
    void closingDuringAMerge_data();
    void closingDuringAMerge();
    void closingCanBeTakenBack_data();
    void closingCanBeTakenBack();
    void copyEndingUnderAModalWindowClosesAfterIt_data();
    void copyEndingUnderAModalWindowClosesAfterIt();

private:
    QByteArray folder(const char *name) const { return m_fx->folder(name); }
    ErrorListWindow *errorWindow() const { return m_window->findChild<ErrorListWindow *>(); }
    // Five small files, copied first, and then the large one.
    QByteArray sourceWithLargeFile();
    void startMerge(const QByteArray &source, const QByteArray &destination);
    void startGatedMerge(const QByteArray &source, const QByteArray &destination);
    bool waitForPartOf(const QByteArray &path);

    LargeFile m_large;
    std::optional<MergeFixture> m_fx;
    QPointer<Window1> m_window;
};

void TestStopMerge::initTestCase()
{
    QVERIFY(m_large.make());
}

void TestStopMerge::init()
{
    m_fx.emplace();
    m_window = m_fx->window();
}

void TestStopMerge::cleanup()
{
    m_fx.reset();
    QVERIFY(GuiFixture::noWindowLeft());
}

QByteArray TestStopMerge::sourceWithLargeFile()
{
    const QByteArray source = folder("source");
    for (const char *name : {"a1", "a2", "a3", "a4", "a5"})
        writeFile(source + '/' + name, name);
    // A second name for the one large file: no copy of a gigabyte for each test.
    m_large.linkInto(source);
    return source;
}

void TestStopMerge::startMerge(const QByteArray &source, const QByteArray &destination)
{
    QVERIFY(m_fx->takeFolders(source, destination));
    QVERIFY(m_fx->merge());
}

void TestStopMerge::startGatedMerge(const QByteArray &source, const QByteArray &destination)
{
    m_fx->useGatedCp();
    startMerge(source, destination);
}

bool TestStopMerge::waitForPartOf(const QByteArray &path)
{
    // As soon as cp has written something of it, and long before it has written all of it.
    return QTest::qWaitFor([&] { return fileSize(path) > 0; }, 60000) && fileSize(path) < LargeFile::size;
}

void TestStopMerge::everyWayAsksFirst_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Escape") << QStringLiteral("Escape");
    QTest::newRow("File menu") << QStringLiteral("menu");
    QTest::newRow("click on the status bar") << QStringLiteral("click");
    QTest::newRow("Return on the status bar") << QStringLiteral("Return");
}

void TestStopMerge::everyWayAsksFirst()
{
    QFETCH(QString, way);
    // A file this program holds open for writing, as a log would be: the copy must neither inherit it nor take it
    // for one that cp was writing.
    const QByteArray log = QFile::encodeName(m_fx->root().filePath(QStringLiteral("log")));
    const int logFile = ::open(log.constData(), O_WRONLY | O_CREAT, 0644);
    QVERIFY(logFile >= 0);
    const auto closeLog = qScopeGuard([logFile] { ::close(logFile); });
    QAction *item = MergeMenu::of(Menu::instance())->stopItem();
    QVERIFY(!item->isEnabled());
    const QByteArray source = folder("source");
    QVERIFY(writeFile(source + "/a", "a"));
    startGatedMerge(source, folder("destination"));
    QVERIFY(m_fx->showActive());
    QVERIFY(item->isEnabled());
    const pid_t group = m_window->run()->processGroup();
    QWidget *bar = m_window->findChild<QWidget *>(QStringLiteral("Rectangle1"));
    const auto ask = [&] {
        if (way == QLatin1String("Escape"))
            QTest::keyClick(m_window, Qt::Key_Escape);
        else if (way == QLatin1String("menu"))
            item->trigger();
        else if (way == QLatin1String("click"))
            QTest::mousePress(bar, Qt::LeftButton);
        else
            QTest::keyClick(bar, Qt::Key_Return);
    };

    // Return takes the safe default, Continue: the merge goes on.
    QStringList asked;
    Script continueWithReturn([&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return false;
        for (const char *name : {"StaticText1", "PushButton3_1", "PushButton3_0"})
            asked << modal->findChild<QWidget *>(QLatin1String(name))->property("text").toString();
        QTest::keyClick(modal, Qt::Key_Return);
        return true;
    });
    ask();
    QVERIFY(continueWithReturn.done());
    QCOMPARE(asked.size(), 3);
    QVERIFY2(asked.at(0).startsWith(QLatin1String("Stop the merge?")), qPrintable(asked.at(0)));
    QCOMPARE(asked.mid(1), (QStringList{QStringLiteral("Stop"), QStringLiteral("Continue")}));
    QVERIFY(m_window->run()->isCopying());
    QVERIFY(!m_fx->ended());

    QVERIFY(m_fx->showActive());
    const ModalAnswer stop(QStringLiteral("PushButton3_1"));
    ask();
    QVERIFY(stop.answered());
    QVERIFY(m_fx->waitForEnd(30000));
    QCOMPARE(m_fx->succeeded(), false);
    QCOMPARE(m_fx->status(), QStringLiteral("Merge stopped: 0 bytes copied."));
    QVERIFY(m_fx->mergeButton()->isEnabled());
    QVERIFY(!item->isEnabled());
    // Every process the merge started has ended, the gated cp still waiting at its gate among them.
    // Read apart from the merge's own check: at most ended processes that their new parent has yet to collect.
    for (const QByteArray &state : processGroupStates(group))
        QCOMPARE(state, QByteArray("Z"));
    QVERIFY(pathExists(log));
}

void TestStopMerge::stopInTheMiddleOfALargeFile_data()
{
    QTest::addColumn<bool>("replacing");
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<QString>("listed");
    // What was copied: the five small files of two bytes each; a damaged file's partial content counts as well.
    QTest::newRow("file the merge made") << false
                                         << QStringLiteral(
                                                "^Merge stopped: 10 bytes copied; the unfinished file was removed\\.$")
                                         << QStringLiteral("Removed, as its copy was not finished: ");
    QTest::newRow("file that was there before")
        << true
        << QStringLiteral("^Merge stopped: [0-9.]+ [KMG]iB copied\\. A file was left incomplete: click here for its "
                          "name\\.$")
        << QStringLiteral("Damaged, its old content was only partly overwritten: ");
}

void TestStopMerge::stopInTheMiddleOfALargeFile()
{
    QFETCH(bool, replacing);
    QFETCH(QString, statusText);
    QFETCH(QString, listed);
    const QByteArray source = sourceWithLargeFile();
    const QByteArray destination = folder("destination");
    const QByteArray large = destination + "/zz-large";
    QVERIFY(writeFile(destination + "/own", "own"));
    if (replacing)
        QVERIFY(writeFile(large, "old content"));

    startMerge(source, destination);
    if (replacing)
        QVERIFY(QTest::qWaitFor([&] { return fileSize(large) != qint64(sizeof "old content") - 1; }, 60000));
    QVERIFY(waitForPartOf(large));
    const ModalAnswer stop(QStringLiteral("PushButton3_1"));
    QVERIFY(MergeFixture::triggerEnabled(MergeMenu::of(Menu::instance())->stopItem()));
    QVERIFY(m_fx->waitForEnd(60000));

    QCOMPARE(m_fx->succeeded(), false);
    QVERIFY2(QRegularExpression(statusText).match(m_fx->status()).hasMatch(), qPrintable(m_fx->status()));
    QCOMPARE(pathExists(large), replacing);
    if (replacing)
        QVERIFY(fileSize(large) < LargeFile::size);
    for (const char *name : {"a1", "a2", "a3", "a4", "a5"})
        QCOMPARE(readFile(destination + '/' + name), QByteArray(name));
    QCOMPARE(readFile(destination + "/own"), QByteArray("own"));
    QCOMPARE(entryCount(destination), replacing ? 7 : 6);
    QVERIFY(m_fx->mergeButton()->isEnabled());

    QTest::mousePress(m_window->findChild<QWidget *>(QStringLiteral("Rectangle1")), Qt::LeftButton);
    QVERIFY(errorWindow() && errorWindow()->isVisible());
    QVERIFY2(errorWindow()->text().contains(listed + QFile::decodeName(large)), qPrintable(errorWindow()->text()));
}

void TestStopMerge::closingDuringAMerge_data()
{
    QTest::addColumn<bool>("stopNow");
    QTest::newRow("stop and quit") << true;
    QTest::newRow("quit when done, and the merge fails") << false;
}

void TestStopMerge::closingDuringAMerge()
{
    QFETCH(bool, stopNow);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    const QByteArray destination = folder("destination");
    if (stopNow) {
        startMerge(sourceWithLargeFile(), destination);
        QVERIFY(waitForPartOf(destination + "/zz-large"));
    } else {
        // cp cannot put a file where a folder stands.
        const QByteArray source = folder("source");
        QVERIFY(writeFile(source + "/only", "only") && makeFolder(destination + "/only"));
        startGatedMerge(source, destination);
    }
    m_window->show();

    QString question;
    Script answer([&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return false;
        question = modal->findChild<QLabel *>(QStringLiteral("StaticText1"))->text();
        modal->findChild<QPushButton *>(stopNow ? QStringLiteral("PushButton3_1") : QStringLiteral("PushButton3_0"))
            ->click();
        return true;
    });
    QVERIFY(!m_window->close());
    QVERIFY(answer.done());
    QVERIFY2(question.startsWith(QLatin1String("A merge is still running.")), qPrintable(question));
    QVERIFY(m_window->isVisible());

    if (stopNow) {
        QTRY_VERIFY_WITH_TIMEOUT(!m_window, 60000);
        QVERIFY(!pathExists(destination + "/zz-large"));
        QCOMPARE(readFile(destination + "/a5"), QByteArray("a5"));
        return;
    }
    // Until the copy ends, the window says what it is waiting for, after the progress.
    QVERIFY2(m_window->windowTitle().endsWith(QLatin1String(" - Varrel - closes when the copy ends")),
             qPrintable(m_window->windowTitle()));
    m_fx->openGate();
    QVERIFY(m_fx->waitForEnd(30000));
    // A failure is not lost at exit: the window stays open on it.
    MergeFixture::deliverPosted();
    QVERIFY(m_window && m_window->isVisible());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Varrel"));
    QVERIFY2(m_fx->status().contains(QLatin1String("cp: cannot overwrite directory")), qPrintable(m_fx->status()));
}

void TestStopMerge::closingCanBeTakenBack_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Escape") << true;
}

void TestStopMerge::closingCanBeTakenBack()
{
    QFETCH(bool, escape);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    const QByteArray source = folder("source");
    QVERIFY(writeFile(source + "/a", "a"));
    const QByteArray destination = folder("destination");
    startGatedMerge(source, destination);
    m_window->show();

    QStringList buttons;
    Script answer([&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return false;
        for (const char *name : {"PushButton3_1", "PushButton3_0", "PushButton3_2"})
            buttons << modal->findChild<QPushButton *>(QLatin1String(name))->text();
        if (escape)
            QTest::keyClick(modal, Qt::Key_Escape);
        else
            modal->findChild<QPushButton *>(QStringLiteral("PushButton3_2"))->click();
        return true;
    });
    QVERIFY(!m_window->close());
    QVERIFY(answer.done());
    QCOMPARE(buttons, (QStringList{QStringLiteral("Stop and Quit"), QStringLiteral("Quit When Done"),
                                   QStringLiteral("Cancel")}));
    // Nothing waits for the copy: the merge goes on, and its end leaves the program open.
    QVERIFY(m_window->run()->isCopying());
    QVERIFY(!m_window->windowTitle().contains(QLatin1String("closes when")));
    m_fx->openGate();
    QVERIFY(m_fx->waitForEnd(30000));
    MergeFixture::deliverPosted();
    QVERIFY(m_window && m_window->isVisible());
    QCOMPARE(readFile(destination + "/a"), QByteArray("a"));
}

void TestStopMerge::copyEndingUnderAModalWindowClosesAfterIt_data()
{
    QTest::addColumn<bool>("chooser");
    QTest::newRow("folder chooser") << true;
    QTest::newRow("question whether to stop") << false;
}

void TestStopMerge::copyEndingUnderAModalWindowClosesAfterIt()
{
    QFETCH(bool, chooser);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    const QByteArray source = folder("source");
    QVERIFY(writeFile(source + "/a", "a"));
    const QByteArray chosen = folder("chosen");
    startGatedMerge(source, folder("destination"));
    QVERIFY(m_fx->showActive());
    {
        const ModalAnswer whenDone(QStringLiteral("PushButton3_0"));
        QVERIFY(!m_window->close());
        QVERIFY(whenDone.answered());
    }
    QVERIFY(m_fx->showActive());

    // The copy ends while the modal window is open, and its loop runs on for a while; the window is still there when
    // the modal one is answered.
    bool windowThereAfterTheCopy = false;
    QElapsedTimer sinceTheCopyEnded;
    Script underTheModalWindow([&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return false;
        m_fx->openGate();
        if (!m_fx->ended())
            return false;
        if (!sinceTheCopyEnded.isValid())
            sinceTheCopyEnded.start();
        if (sinceTheCopyEnded.elapsed() < 300)
            return false;
        windowThereAfterTheCopy = m_window && m_window->isVisible();
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            dialog->setDirectory(QFile::decodeName(chosen));
            static_cast<QDialog *>(dialog)->accept();
        } else {
            modal->findChild<QPushButton *>(QStringLiteral("PushButton3_0"))->click();
        }
        return true;
    });
    if (chooser)
        QTest::mousePress(m_window->findChild<QWidget *>(QStringLiteral("folder_1")), Qt::LeftButton);
    else
        QTest::keyClick(m_window, Qt::Key_Escape);
    QVERIFY(underTheModalWindow.done());
    QVERIFY(windowThereAfterTheCopy);
    QCOMPARE(m_fx->succeeded(), true);
    // The answer counted: the chosen folder was taken before the window went.
    QVERIFY(m_window);
    if (chooser)
        QCOMPARE(m_window->fols(1), chosen);
    QTRY_VERIFY(!m_window);
}

QTEST_MAIN(TestStopMerge)
#include "tst_stop_merge.moc"
