/*
 * Tests the Check Copies After Merge option and the Copy Again item of the shared File menu
 * through MergeFixture, which makes folders, runs a merge on its window and waits for the run to
 * end. init builds a fresh fixture for each test, and cleanup destroys it and requires that no
 * window is left. The tests watch the check through MergeRun's stateChanged signal. A
 * setBeforeCheck hook changes a copy between copying and checking. Zero-delay timers answer the
 * modal questions raised by Stop or by closing the window during a check.
 */
#include "core/menu.h"
#include "merge/error_list_window.h"
#include "merge/merge_menu.h"
#include "merge/merge_run.h"
#include "support/merge_fixture.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QTest>

#include <fcntl.h>
#include <optional>
#include <unistd.h>

// Check Copies After Merge and Copy Again, as a person uses them from the window and its File menu.
class TestCheckCopies : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void itemsComeLastAndStartOff();
    void checkedMergeShowsItsProgressAndSaysAllMatch();
    void differingCopyIsListedAndCopiedAgain();
    void stopDuringTheCheckAsksAndSaysSo();
    void closingDuringTheCheck_data();
    void closingDuringTheCheck();

private:
    // A source with a small file and a large one of holes only: quick to copy, long enough to compare that a question
    // finds the check still running.
    QByteArray sourceWithHoles(qint64 size) const
    {
        // ftruncate extends the file to size without writing data, so it takes little disk space
        // while the check still reads every byte; for example, 16 << 30 is 16 GiB.
        const QByteArray source = m_fx->folder("source", {"small"});
        const int fd = ::open((source + "/large").constData(), O_WRONLY | O_CREAT, 0644);
        const bool made = fd >= 0 && ::ftruncate(fd, size) == 0;
        // The file descriptor is closed even if a step failed; an empty result tells the caller
        // that a step failed.
        return ::close(fd) == 0 && made ? source : QByteArray();
    }
    QAction *item(const char *name) const
    {
        // Finds the item by object name in the shared File menu.
        return Menu::instance()->fileMenu()->findChild<QAction *>(QLatin1String(name));
    }

    // Optional, so init and cleanup can build and destroy the fixture once per test.
    std::optional<MergeFixture> m_fx;
};

void TestCheckCopies::init()
{
    m_fx.emplace();
}

void TestCheckCopies::cleanup()
{
    // The fixture is destroyed first so its windows are gone before the check below.
    m_fx.reset();
    QVERIFY(GuiFixture::noWindowLeft());
}

void TestCheckCopies::itemsComeLastAndStartOff()
{
    const QList<QAction *> actions = Menu::instance()->fileMenu()->actions();
    QVERIFY(actions.size() >= 3);
    QCOMPARE(actions.at(actions.size() - 2)->objectName(), QStringLiteral("FileCheckCopies"));
    QCOMPARE(actions.last()->objectName(), QStringLiteral("FileCopyAgain"));
    // Existing Files and Keep File Times keep their places before them.
    QCOMPARE(actions.at(actions.size() - 3)->objectName(), QStringLiteral("FileKeepTimes"));
    QCOMPARE(actions.at(actions.size() - 4)->objectName(), QStringLiteral("FileExistingFiles"));
    QAction *check = item("FileCheckCopies");
    QCOMPARE(check->text(), QStringLiteral("Check Copies After Merge"));
    QVERIFY(check->isCheckable() && !check->isChecked());
    QCOMPARE(item("FileCopyAgain")->text(), QStringLiteral("Copy Again"));
    // Copy Again stays disabled until a check finds a differing copy.
    QVERIFY(!item("FileCopyAgain")->isEnabled());
}

void TestCheckCopies::checkedMergeShowsItsProgressAndSaysAllMatch()
{
    // Set before the merge so this run includes the check.
    item("FileCheckCopies")->setChecked(true);
    const QByteArray source = m_fx->folder("source", {"a", "b"});
    QVERIFY(m_fx->takeFolders(source, m_fx->folder("destination")));
    QString titleWhileChecking;
    QString barWhileChecking;
    QString statusWhileChecking;
    // Takes the title, bar and status at the moment the run enters Checking, because all three
    // change by the end.
    connect(m_fx->run(), &MergeRun::stateChanged, this, [&](MergeRun::State state) {
        if (state != MergeRun::State::Checking)
            return;
        titleWhileChecking = m_fx->window()->windowTitle();
        const auto *bar = m_fx->window()->findChild<QProgressBar *>(QStringLiteral("MergeProgress"));
        // The bar's description counts only while the bar is shown in the window.
        barWhileChecking = bar->isVisibleTo(m_fx->window()) ? bar->accessibleDescription() : QString();
        statusWhileChecking = m_fx->status();
    });
    QVERIFY(m_fx->merge());
    QVERIFY(m_fx->waitForEnd());
    QVERIFY2(titleWhileChecking.startsWith(QLatin1String("Checking")) && titleWhileChecking.endsWith(" - Varrel"),
             qPrintable(titleWhileChecking));
    QVERIFY2(barWhileChecking.startsWith(QLatin1String("Checking")), qPrintable(barWhileChecking));
    QCOMPARE(statusWhileChecking, QStringLiteral("Checking the copies ..."));
    // Both copied files, a and b, match their sources.
    QCOMPARE(m_fx->status(), QStringLiteral("All 2 copies match their source."));
    QCOMPARE(m_fx->window()->windowTitle(), QStringLiteral("Varrel"));
    QVERIFY(!item("FileCopyAgain")->isEnabled());
    QVERIFY(m_fx->mergeButton()->isEnabled());
}

void TestCheckCopies::differingCopyIsListedAndCopiedAgain()
{
    item("FileCheckCopies")->setChecked(true);
    const QByteArray source = m_fx->folder("source", {"photo.jpg", "other"});
    const QByteArray destination = m_fx->folder("destination");
    const QByteArray copy = destination + "/photo.jpg";
    // The hook overwrites the copy after copying and before checking, so the check finds exactly
    // one difference.
    m_fx->run()->setBeforeCheck([&] { QVERIFY(writeFile(copy, "PHOTO.JPG")); });
    QVERIFY(m_fx->takeFolders(source, destination));
    QVERIFY(m_fx->merge());
    QVERIFY(m_fx->waitForEnd());
    QCOMPARE(m_fx->status(), QStringLiteral("1 copies differ from their source."));
    QVERIFY(item("FileCopyAgain")->isEnabled());

    // Pressing Rectangle1 opens the error list.
    QTest::mousePress(m_fx->window()->findChild<QWidget *>(QStringLiteral("Rectangle1")), Qt::LeftButton);
    auto *list = m_fx->window()->findChild<ErrorListWindow *>();
    QVERIFY(list && list->isVisible());
    QCOMPARE(list->list()->model()->rowCount(), 1);
    QCOMPARE(list->list()->model()->index(0, 0).data().toString(),
             QStringLiteral("Differs from its source: ") + QFile::decodeName(copy));

    // Clearing the hook lets the second check see the file that was copied again.
    m_fx->run()->setBeforeCheck({});
    // Tells the fixture that a second end will follow.
    m_fx->expectAnotherEnd();
    QVERIFY(MergeFixture::triggerEnabled(item("FileCopyAgain")));
    QVERIFY(m_fx->run()->isCopying());
    // Copy Again disables itself while it runs, so it cannot be started twice.
    QVERIFY(!item("FileCopyAgain")->isEnabled());
    QVERIFY(m_fx->waitForEnd());
    QCOMPARE(readFile(copy), QByteArray("photo.jpg"));
    QCOMPARE(m_fx->status(), QStringLiteral("All 1 copies match their source."));
    // The list no longer shows a fault that the second check did not find.
    QTRY_VERIFY(!m_fx->window()->findChild<ErrorListWindow *>() ||
                !m_fx->window()->findChild<ErrorListWindow *>()->isVisible());
    QVERIFY(!item("FileCopyAgain")->isEnabled());
}

void TestCheckCopies::stopDuringTheCheckAsksAndSaysSo()
{
    item("FileCheckCopies")->setChecked(true);
    // 16 GiB of holes keeps the check running while the Stop question is answered.
    const QByteArray source = sourceWithHoles(qint64(16) << 30);
    QVERIFY(!source.isEmpty());
    const QByteArray destination = m_fx->folder("destination");
    QVERIFY(m_fx->takeFolders(source, destination));
    QVERIFY(m_fx->merge());
    QTRY_COMPARE_WITH_TIMEOUT(m_fx->run()->state(), MergeRun::State::Checking, 60000);
    QVERIFY(item("FileStopMerge")->isEnabled());
    QStringList asked;
    // Runs inside the modal loop that Stop opens, records the question and clicks PushButton3_1,
    // the answer that stops.
    QTimer::singleShot(0, this, [&asked] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        asked << modal->findChild<QWidget *>(QStringLiteral("StaticText1"))->property("text").toString();
        modal->findChild<QAbstractButton *>(QStringLiteral("PushButton3_1"))->click();
    });
    QVERIFY(MergeFixture::triggerEnabled(item("FileStopMerge")));
    QCOMPARE(asked, QStringList{QStringLiteral("Stop checking the copies? Everything copied stays as it is.")});
    QVERIFY(m_fx->waitForEnd(60000));
    // A stopped check still counts as a successful merge, and the copied files stay in place.
    QVERIFY(m_fx->succeeded());
    QVERIFY2(m_fx->status().startsWith(QLatin1String("Check stopped: ")), qPrintable(m_fx->status()));
    QVERIFY(m_fx->run()->outcome().check && m_fx->run()->outcome().check->stopped);
    QCOMPARE(readFile(destination + "/small"), QByteArray("small"));
}

void TestCheckCopies::closingDuringTheCheck_data()
{
    QTest::addColumn<bool>("stopNow");
    QTest::newRow("Stop and Quit") << true;
    QTest::newRow("Quit When Done, a copy differs") << false;
}

void TestCheckCopies::closingDuringTheCheck()
{
    QFETCH(bool, stopNow);
    item("FileCheckCopies")->setChecked(true);
    // The file is 16 GiB when stopping and 2 GiB when the check is left to finish, so the full
    // check stays short.
    const QByteArray source = sourceWithHoles(qint64(stopNow ? 16 : 2) << 30);
    QVERIFY(!source.isEmpty());
    const QByteArray destination = m_fx->folder("destination");
    if (!stopNow)
        m_fx->run()->setBeforeCheck([&] { QVERIFY(writeFile(destination + "/small", "SMALL")); });
    // With delete-on-close set, quitting shows up as the fixture's window pointer becoming null.
    m_fx->window()->setAttribute(Qt::WA_DeleteOnClose);
    m_fx->window()->show();
    QVERIFY(m_fx->takeFolders(source, destination));
    QVERIFY(m_fx->merge());
    QTRY_COMPARE_WITH_TIMEOUT(m_fx->run()->state(), MergeRun::State::Checking, 60000);
    QString question;
    QTimer::singleShot(0, this, [&question, stopNow] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        question = modal->findChild<QWidget *>(QStringLiteral("StaticText1"))->property("text").toString();
        modal->findChild<QAbstractButton *>(stopNow ? QStringLiteral("PushButton3_1") : QStringLiteral("PushButton3_0"))
            ->click();
    });
    // close() is refused while the merge runs; the question is asked and answered inside this
    // call.
    QVERIFY(!m_fx->window()->close());
    QVERIFY2(question.startsWith(QLatin1String("A merge is still running.")), qPrintable(question));
    if (stopNow) {
        QTRY_VERIFY_WITH_TIMEOUT(!m_fx->window(), 60000);
        QCOMPARE(readFile(destination + "/small"), QByteArray("small"));
        return;
    }
    QVERIFY(m_fx->waitForEnd(60000));
    // A copy found faulty is not lost at exit: the window stays open on it.
    MergeFixture::deliverPosted();
    QVERIFY(m_fx->window() && m_fx->window()->isVisible());
    QCOMPARE(m_fx->status(), QStringLiteral("1 copies differ from their source."));
}

QTEST_MAIN(TestCheckCopies)
#include "tst_check_copies.moc"
