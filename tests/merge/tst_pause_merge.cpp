#include "core/menu.h"
#include "merge/main_window.h"
#include "merge/merge_menu.h"
#include "merge/merge_run.h"
#include "support/gui_fixture.h"
#include "support/large_file.h"
#include "support/merge_fixture.h"
#include "support/modal_answer.h"
#include "support/process_group.h"
#include "support/raw_files.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

// Pausing a merge with real copies: the slow stand-in cp, surely still inside a large file when the pause comes, or
// the gated cp for a copy that ends exactly when the test says.
namespace {

// Large enough for the slow stand-in to grow its copy a piece at a time; real data, which cp copies at the end.
const QByteArray kLarge(4 << 20, 'z');

bool groupEnded(pid_t group)
{
    const QList<QByteArray> states = processGroupStates(group);
    return std::all_of(states.cbegin(), states.cend(), [](const QByteArray &state) { return state == "Z"; });
}

} // namespace

class TestPauseMerge : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pauseAndResumeInTheMiddleOfALargeFile();
    void stopWhilePaused_data();
    void stopWhilePaused();
    void pauseItemFollowsTheMerge();
    void quitWhenDoneWhilePaused();

private:
    QByteArray sourceWithLargeFile();
    void startMerge(const QByteArray &source, const QByteArray &destination);
    // Pauses the merge while cp writes path; true once every process of the copy is frozen.
    bool pauseInPartOf(const QByteArray &path);
    QAction *pauseItem() const { return m_fx->items()->pauseItem(); }
    QString progressDescription() const
    {
        return m_window->findChild<QProgressBar *>(QStringLiteral("MergeProgress"))->accessibleDescription();
    }

    std::optional<MergeFixture> m_fx;
    QPointer<Window1> m_window;
};

void TestPauseMerge::init()
{
    m_fx.emplace();
    m_window = m_fx->window();
}

void TestPauseMerge::cleanup()
{
    m_fx.reset();
    QVERIFY(GuiFixture::noWindowLeft());
}

QByteArray TestPauseMerge::sourceWithLargeFile()
{
    const QByteArray source = m_fx->folder("source", {"a1", "a2", "a3"});
    writeFile(source + "/zz-large", kLarge);
    // A second of growing it, in ten steps, before cp itself copies anything.
    m_fx->useSlowCp();
    return source;
}

void TestPauseMerge::startMerge(const QByteArray &source, const QByteArray &destination)
{
    QVERIFY(m_fx->takeFolders(source, destination));
    QVERIFY(m_fx->merge());
}

bool TestPauseMerge::pauseInPartOf(const QByteArray &path)
{
    // As soon as cp has written something of it, and before it has written all of it.
    if (!QTest::qWaitFor([&] { return fileSize(path) > 0; }, 60000) || fileSize(path) >= kLarge.size())
        return false;
    return MergeFixture::triggerEnabled(pauseItem()) && m_fx->run()->state() == MergeRun::State::Paused &&
           QTest::qWaitFor([this] { return processGroupFrozen(m_fx->run()->processGroup()); }, 30000);
}

void TestPauseMerge::pauseAndResumeInTheMiddleOfALargeFile()
{
    const QByteArray destination = m_fx->folder("destination");
    const QByteArray large = destination + "/zz-large";
    startMerge(sourceWithLargeFile(), destination);
    QVERIFY(pauseInPartOf(large));
    QVERIFY(m_fx->run()->isCopying());
    QVERIFY2(m_window->windowTitle().startsWith(QString::fromUtf8("Paused · ")), qPrintable(m_window->windowTitle()));
    QVERIFY2(progressDescription().startsWith(QString::fromUtf8("Paused · ")), qPrintable(progressDescription()));
    QVERIFY(!progressDescription().contains(QLatin1String(" left")));

    // Frozen: across what would be one poll of the progress (a quarter of a second), nothing is polled, nothing
    // written, and the copy's running time stands still.
    QSignalSpy progress(m_fx->run(), &MergeRun::progressChanged);
    const qint64 size = fileSize(large);
    const qint64 ran = m_fx->run()->copyMilliseconds();
    QVERIFY(!progress.wait(300));
    QCOMPARE(fileSize(large), size);
    QVERIFY(processGroupFrozen(m_fx->run()->processGroup()));
    QCOMPARE(m_fx->run()->copyMilliseconds(), ran);

    QVERIFY(m_fx->showActive());
    QTest::keyClick(m_window, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(m_fx->run()->state(), MergeRun::State::Copying);
    QVERIFY(!m_window->windowTitle().startsWith(QLatin1String("Paused")));
    QVERIFY(m_fx->waitForEnd(120000));
    QVERIFY(m_fx->succeeded());
    QVERIFY(m_fx->run()->copyMilliseconds() >= ran);
    QVERIFY(readFile(large) == kLarge);
    for (const char *name : {"a1", "a2", "a3"})
        QCOMPARE(readFile(destination + '/' + name), QByteArray(name));
    QCOMPARE(entryCount(destination), 4);
}

void TestPauseMerge::stopWhilePaused_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Escape") << QStringLiteral("Escape");
    QTest::newRow("File menu") << QStringLiteral("menu");
    QTest::newRow("close the window") << QStringLiteral("close");
}

void TestPauseMerge::stopWhilePaused()
{
    QFETCH(QString, way);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    const QByteArray destination = m_fx->folder("destination");
    const QByteArray large = destination + "/zz-large";
    startMerge(sourceWithLargeFile(), destination);
    QVERIFY(pauseInPartOf(large));
    const pid_t group = m_fx->run()->processGroup();
    QVERIFY(m_fx->showActive());
    const auto ask = [&] {
        if (way == QLatin1String("Escape"))
            QTest::keyClick(m_window, Qt::Key_Escape);
        else if (way == QLatin1String("menu"))
            m_fx->items()->stopItem()->trigger();
        else
            QVERIFY(!m_window->close());
    };

    // Taken back, with Continue or Cancel: the merge stays paused.
    {
        const ModalAnswer takeBack(way == QLatin1String("close") ? QStringLiteral("PushButton3_2")
                                                                 : QStringLiteral("PushButton3_0"));
        ask();
        QVERIFY(takeBack.answered());
    }
    QCOMPARE(m_fx->run()->state(), MergeRun::State::Paused);
    QVERIFY(processGroupFrozen(group));

    QVERIFY(m_fx->showActive());
    {
        const ModalAnswer stop(QStringLiteral("PushButton3_1"));
        ask();
        QVERIFY(stop.answered());
    }
    if (way == QLatin1String("close")) {
        QTRY_VERIFY_WITH_TIMEOUT(!m_window, 60000);
    } else {
        QVERIFY(m_fx->waitForEnd(60000));
        QCOMPARE(m_fx->status(), QStringLiteral("Merge stopped: 0 bytes copied; the unfinished file was removed."));
        QVERIFY(!pauseItem()->isEnabled());
    }
    QVERIFY(groupEnded(group));
    QVERIFY(!pathExists(large));
    // The stand-in grows the large file before cp copies the rest.
    QVERIFY(!pathExists(destination + "/a3"));
}

void TestPauseMerge::pauseItemFollowsTheMerge()
{
    QAction *item = pauseItem();
    QCOMPARE(item->objectName(), QStringLiteral("FilePauseMerge"));
    QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    const auto shows = [item](bool enabled, const char *text) {
        return item->isEnabled() == enabled && item->text() == QLatin1String(text);
    };
    QVERIFY(shows(false, "Pause Merge"));
    m_fx->useGatedCp();
    startMerge(m_fx->folder("source", {"a"}), m_fx->folder("destination"));
    QVERIFY(shows(true, "Pause Merge"));
    QVERIFY(MergeFixture::triggerEnabled(item));
    QVERIFY(shows(true, "Resume Merge"));
    QVERIFY(MergeFixture::triggerEnabled(item));
    QVERIFY(shows(true, "Pause Merge"));
    QVERIFY(MergeFixture::triggerEnabled(item));
    {
        const ModalAnswer stop(QStringLiteral("PushButton3_1"));
        QVERIFY(MergeFixture::triggerEnabled(m_fx->items()->stopItem()));
        QVERIFY(stop.answered());
    }
    QCOMPARE(m_fx->run()->state(), MergeRun::State::Stopping);
    QVERIFY(shows(false, "Pause Merge"));
    QVERIFY(m_fx->waitForEnd());
    QVERIFY(shows(false, "Pause Merge"));
}

void TestPauseMerge::quitWhenDoneWhilePaused()
{
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_fx->useGatedCp();
    const QByteArray destination = m_fx->folder("destination");
    startMerge(m_fx->folder("source", {"a"}), destination);
    QVERIFY(MergeFixture::triggerEnabled(pauseItem()));
    QTRY_VERIFY(processGroupFrozen(m_fx->run()->processGroup()));
    QVERIFY(m_fx->showActive());
    {
        const ModalAnswer whenDone(QStringLiteral("PushButton3_0"));
        QVERIFY(!m_window->close());
        QVERIFY(whenDone.answered());
    }
    // It waits, paused, until the merge goes on and ends.
    // Frozen, cp cannot see the open gate: whatever the window had posted arrives, and it stays.
    m_fx->openGate();
    MergeFixture::deliverPosted();
    QVERIFY(m_window && m_window->isVisible());
    QCOMPARE(m_fx->run()->state(), MergeRun::State::Paused);
    QVERIFY2(m_window->windowTitle().endsWith(QLatin1String(" - closes when the copy ends")),
             qPrintable(m_window->windowTitle()));
    QVERIFY(MergeFixture::triggerEnabled(pauseItem()));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window, 30000);
    QCOMPARE(readFile(destination + "/a"), QByteArray("a"));
}

QTEST_MAIN(TestPauseMerge)
#include "tst_pause_merge.moc"
