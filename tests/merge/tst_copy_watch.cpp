/*
 * Checks the watch over a running copy and the estimate made from its counts. processTree,
 * processWrites and CopyWatch::bytesWritten are tried on real shells, sleeps and xargs runs. Each
 * of these is started through Child, whose destructor kills the whole tree. ProgressEstimate is
 * given totals with setTotals and then counts with update, whose first argument behaves as elapsed
 * seconds. figures() gives what progressText and timeLeftText turn into text.
 */
#include "merge/logic/copy_watch.h"
#include "merge/logic/progress_estimate.h"
#include "support/raw_files.h"

#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A process started for a test, ended when the test ends.
class Child
{
public:
    // Blocks until the program has started, so that pid() already has an id to give.
    Child(const QString &program, const QStringList &arguments)
    {
        m_process.start(program, arguments);
        m_process.waitForStarted();
    }
    ~Child()
    {
        // Its descendants first, so that none is left to run on.
        const QList<qint64> tree = processTree(m_process.processId());
        // The tree lists the parent first, so walking it backwards kills the parent last.
        for (auto pid = tree.crbegin(); pid != tree.crend(); ++pid)
            ::kill(pid_t(*pid), SIGKILL);
        // Collects the killed process before QProcess itself goes.
        m_process.waitForFinished();
    }
    // The id handed to processTree and CopyWatch; QProcess gives 0 once no process runs.
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

} // namespace

class TestCopyWatch : public QObject
{
    Q_OBJECT

private slots:
    void treeHoldsEveryDescendant();
    void processNamedCpIsLookedAtAlone();
    void openFilesShowWhatTheCountDoesNot();
    void waitedForChildrenCountWithTheirParent();
    void eachBatchOfCpIsFound();
    void estimateWeighsItemsAndBytes_data();
    void estimateWeighsItemsAndBytes();
    void estimateNeverGoesBackNorPastTheTotals();
    void timeLeftOnlyOnceSettled();
    void timeLeftIsRounded_data();
    void timeLeftIsRounded();
};

void TestCopyWatch::treeHoldsEveryDescendant()
{
    // The shell starts a second shell and a sleep in the background, and the second shell starts a
    // sleep of its own: four processes in all.
    Child shell(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("sh -c 'sleep 30' & sleep 30 & wait")});
    QList<qint64> tree;
    // Polls until the background processes exist, for at most QTRY's default five seconds; the
    // assignment keeps the last list for the next check.
    QTRY_COMPARE((tree = processTree(shell.pid())).size(), 4);
    QCOMPARE(tree.constFirst(), shell.pid());
    // An id no process has gives an empty list.
    QVERIFY(processTree(999999999).isEmpty());
}

void TestCopyWatch::processNamedCpIsLookedAtAlone()
{
    QTemporaryDir folder;
    // The link gives sleep the name cp.
    QVERIFY(QFile::link(QStringLiteral("/bin/sleep"), folder.filePath(QStringLiteral("cp"))));
    Child copier(folder.filePath(QStringLiteral("cp")), {QStringLiteral("30")});
    // The tree of a process named cp holds that process and nothing below it.
    QCOMPARE(processTree(copier.pid()), QList<qint64>{copier.pid()});
}

void TestCopyWatch::openFilesShowWhatTheCountDoesNot()
{
    QTemporaryDir folder;
    const QByteArray written = QFile::encodeName(folder.filePath(QStringLiteral("written")));
    const QByteArray read = QFile::encodeName(folder.filePath(QStringLiteral("read")));
    QVERIFY(writeFile(read, QByteArray(4096, 'r')));
    // Truncated on opening, so the size seen below is only what this test writes.
    const int output = ::open(written.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int input = ::open(read.constData(), O_RDONLY);
    QVERIFY(output >= 0 && input >= 0);
    // Written at an offset, as copy_file_range does it: the size grows, the descriptor's position does not.
    const QByteArray block(300000, 'w');
    QCOMPARE(::pwrite(output, block.constData(), block.size(), 0), ssize_t(block.size()));
    // Taken while both descriptors are still open, so both could show up among this process's
    // files.
    const ProcessWrites writes = processWrites(::getpid());
    ::close(output);
    ::close(input);
    // Whoever runs the test may have given it a file for its output as well; the one read from is not listed.
    const auto sized = [&](qint64 size) {
        return std::count_if(writes.files.cbegin(), writes.files.cend(),
                             [size](const OpenWrite &file) { return file.size == size && file.position == 0; });
    };
    // Exactly one file open for writing has the block's size with its position still at 0; the
    // input, open only for reading, is not among them.
    QCOMPARE(sized(block.size()), 1);
    QCOMPARE(sized(4096), 0);
    // The process's own count of written bytes includes what pwrite put out.
    QVERIFY(writes.written >= block.size());

    ProcessWrites copying;
    copying.written = 1000;
    copying.files = {{5000, 0}, {800, 800}, {100, 300}};
    // 6000 is the 1000 already counted plus the 5000 of the first file, whose position is 0; the
    // others add nothing, one with its position at its size and one with its position beyond it.
    QCOMPARE(bytesWritten(copying), 6000);
}

void TestCopyWatch::waitedForChildrenCountWithTheirParent()
{
    // As the copy runs: a shell hands names to xargs, which runs one command after the other and waits for each.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("out"));
    // The shell itself writes the 500000-byte names file through printf, before xargs runs the
    // writing command and then the sleeping one.
    const QString script =
        QStringLiteral("out=$1; export out\n"
                       "printf '%0500000d' 0 >\"$out.names\"\n"
                       "printf '%s\\0' write wait | xargs -0 -n 1 sh -c "
                       "'if [ \"$0\" = write ]; then head -c 300000 /dev/zero >\"$out\"; else sleep 30; fi'");
    // "sh" becomes the script's $0, so file is its $1.
    Child shell(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), file});
    // Once the file is whole, the first command is done and the second one sleeps.
    QTRY_COMPARE(QFileInfo(file).size(), 300000);
    // The first command is over; what it wrote counts with xargs. The shell's own writes are not the copy.
    CopyWatch watch;
    // Retried, as the finished command's bytes may show only a little later.
    QTRY_VERIFY(watch.bytesWritten(shell.pid()) >= 300000);
    // The shell did write its 500000 bytes, so the bound below means something.
    QCOMPARE(QFileInfo(file + QStringLiteral(".names")).size(), 500000);
    QVERIFY(watch.bytesWritten(shell.pid()) < 500000);
}

void TestCopyWatch::eachBatchOfCpIsFound()
{
    // xargs runs one cp after the other; each writes 100000 bytes, then stays a while.
    QTemporaryDir folder;
    const QString copier = folder.filePath(QStringLiteral("cp"));
    // A script called cp that writes 100000 bytes to its argument and then lingers 0.6 s, so each
    // run can be seen on its own.
    QVERIFY(writeFile(QFile::encodeName(copier), "#!/bin/sh\nhead -c 100000 /dev/zero >\"$1\"\nsleep 0.6\n"));
    QVERIFY(QFile::setPermissions(copier, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString script = QStringLiteral("printf '%s\\0' \"$2/a\" \"$2/b\" \"$2/c\" | xargs -0 -n 1 \"$1\"");
    Child shell(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), copier, folder.path()});
    CopyWatch watch;
    qint64 written = 0;
    // The first batch is seen before the second has written, hence under 200000.
    QTRY_VERIFY((written = watch.bytesWritten(shell.pid())) >= 100000);
    QVERIFY(written < 200000);
    // Ten seconds, above the default, for all three runs and their pauses to add up to 300000
    // bytes.
    QTRY_VERIFY_WITH_TIMEOUT(watch.bytesWritten(shell.pid()) >= 300000, 10000);
}

void TestCopyWatch::estimateWeighsItemsAndBytes_data()
{
    // In the first row 1000 items and 1000 KiB weigh 17000 KiB, of which 8500 KiB are done: 50.
    QTest::addColumn<qint64>("itemsTotal");
    QTest::addColumn<qint64>("bytesTotal");
    QTest::addColumn<qint64>("itemsDone");
    QTest::addColumn<qint64>("bytesDone");
    QTest::addColumn<int>("percent");
    // An item weighs as much as 16 KiB.
    QTest::newRow("many small files, half named")
        << qint64(1000) << qint64(1000 * 1024) << qint64(500) << qint64(500 * 1024) << 50;
    // One item and 1 GiB weigh 1048592 KiB, 262144 KiB done, 24.9996 %, shown as 24: the figure is
    // cut down, not rounded.
    QTest::newRow("one large file, a quarter written")
        << qint64(1) << qint64(1 << 30) << qint64(0) << qint64(1 << 28) << 24;
    // 101 items with 100 KiB plus 1 GiB weigh 1050292 KiB; 1700 KiB done is 0.16 %, so 0.
    QTest::newRow("small files done, large one to go")
        << qint64(101) << qint64(100 * 1024 + (1 << 30)) << qint64(100) << qint64(100 * 1024) << 0;
    // Without bytes the items alone decide: 3 of 10 gives 30.
    QTest::newRow("folders only") << qint64(10) << qint64(0) << qint64(3) << qint64(0) << 30;
    QTest::newRow("all done") << qint64(7) << qint64(7000) << qint64(7) << qint64(7000) << 100;
}

void TestCopyWatch::estimateWeighsItemsAndBytes()
{
    QFETCH(qint64, itemsTotal);
    QFETCH(qint64, bytesTotal);
    QFETCH(qint64, itemsDone);
    QFETCH(qint64, bytesDone);
    ProgressEstimate estimate;
    estimate.setTotals(itemsTotal, bytesTotal);
    // A single update after one second, as only the share done matters here.
    estimate.update(1, itemsDone, bytesDone);
    QTEST(estimate.figures().percent, "percent");
}

void TestCopyWatch::estimateNeverGoesBackNorPastTheTotals()
{
    // A fixed locale makes the digit grouping and decimal point of the texts known; the default is
    // set back at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ProgressEstimate estimate;
    // Before any update the text only says the merge has begun.
    QCOMPARE(progressText(estimate.figures()), QStringLiteral("Merge started ..."));
    estimate.update(0.5, 1200, 5000);
    // Without totals there is no percent, -1, and the text counts what is done so far; 5000 bytes
    // are 4.88 KiB.
    QCOMPARE(estimate.figures().percent, -1);
    QCOMPARE(progressText(estimate.figures()), QString::fromUtf8("1,200 items so far · 4.88 KiB"));

    estimate.setTotals(2000, 10000);
    estimate.update(1, 1000, 4000);
    // The bytes stay at the 5000 already seen rather than falling to the 4000 reported.
    QCOMPARE(estimate.figures().bytesDone, 5000);
    const int percent = estimate.figures().percent;
    QVERIFY(percent > 0 && percent < 100);
    // Lower counts again: items stay at the 1200 seen before and the percent does not move.
    estimate.update(1.5, 900, 3000);
    QCOMPARE(estimate.figures().itemsDone, 1200);
    QCOMPARE(estimate.figures().percent, percent);
    // Counts beyond the totals are held at 2000 items and 10000 bytes, which is 100 %.
    estimate.update(2, 2500, 20000);
    QCOMPARE(estimate.figures().itemsDone, 2000);
    QCOMPARE(estimate.figures().bytesDone, 10000);
    QCOMPARE(estimate.figures().percent, 100);
    QCOMPARE(progressText(estimate.figures()), QString::fromUtf8("2,000 of 2,000 items · 100% · 9.77 KiB of 9.77 KiB"));
    QLocale::setDefault(QLocale::c());
}

void TestCopyWatch::timeLeftOnlyOnceSettled()
{
    ProgressEstimate estimate;
    estimate.setTotals(100, 0);
    // At 2.9 s the estimate is not yet settled, so no time left is given.
    estimate.update(2.9, 50, 0);
    QCOMPARE(estimate.figures().secondsLeft, -1);
    // 50 items in 4 s with 50 to go gives 4 s left.
    estimate.update(4, 50, 0);
    QCOMPARE(estimate.figures().secondsLeft, 4);
    // 75 items in 30 s is 2.5 a second; the 25 left take 10 s.
    estimate.update(30, 75, 0);
    QCOMPARE(estimate.figures().secondsLeft, 10);
    QVERIFY(progressText(estimate.figures()).endsWith(QStringLiteral(" · about 10 s left")));
}

void TestCopyWatch::timeLeftIsRounded_data()
{
    // 1 s shows as 5 s, 42 s as 40, 90 s as 2 min, and 2 h 20 min 10 s as 2 h 20 min.
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("a moment") << qint64(1) << QStringLiteral("about 5 s left");
    QTest::newRow("seconds") << qint64(42) << QStringLiteral("about 40 s left");
    QTest::newRow("a minute and a half") << qint64(90) << QStringLiteral("about 2 min left");
    QTest::newRow("hours") << qint64(2 * 3600 + 20 * 60 + 10) << QStringLiteral("about 2 h 20 min left");
}

void TestCopyWatch::timeLeftIsRounded()
{
    QFETCH(qint64, seconds);
    QTEST(timeLeftText(seconds), "text");
}

// Runs the tests under a QCoreApplication only, as none needs a display.
QTEST_GUILESS_MAIN(TestCopyWatch)
#include "tst_copy_watch.moc"
