#include "merge/logic/copy/cp_lines.h"
#include "merge/merge_run.h"
#include "support/large_file.h"
#include "support/process_group.h"
#include "support/raw_files.h"
#include "support/scoped_environment.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

// A merge shared between several cp processes, on real folders: it must leave exactly the tree that one cp leaves,
// fail where one cp fails, and stop, pause and clean up as one.
namespace {

// Every entry below a folder: its path, type, permission bits and content or link target. Times are cp's own.
QStringList treeOf(const QByteArray &root)
{
    static QStringList *found = nullptr;
    static qsizetype rootLength = 0;
    QStringList entries;
    found = &entries;
    rootLength = root.size();
    ::nftw(
        root.constData(),
        [](const char *path, const struct stat *status, int, FTW *) {
            const QByteArray at(path);
            QByteArray what = QByteArray::number(status->st_mode, 8);
            if (S_ISREG(status->st_mode))
                what += ' ' + readFile(at).toHex();
            if (S_ISLNK(status->st_mode)) {
                char target[4096];
                const ssize_t length = ::readlink(path, target, sizeof target);
                what += ' ' + QByteArray(target, qMax<ssize_t>(0, length));
            }
            *found << QString::fromLatin1(at.mid(rootLength).toPercentEncoding("/") + ' ' + what);
            return 0;
        },
        16, FTW_PHYS);
    entries.sort();
    return entries;
}

bool setOld(const QByteArray &path)
{
    const struct utimbuf times
    {
        1000000000, 1000000000
    };
    return ::utime(path.constData(), &times) == 0;
}

struct Ran
{
    MergeOutcome outcome;
    QStringList lines;
    int processes = 0;
    qint64 itemsDone = 0;
    qint64 itemsCounted = 0;
};

} // namespace

Q_DECLARE_METATYPE(ExistingFiles)

class TestSharedMerge : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void leavesTheTreeOneCpLeaves_data();
    void leavesTheTreeOneCpLeaves();
    void takesTheSourceAsItIsAtStart();
    void stopOrPauseWhileThePlanIsMadeTouchesNothing_data();
    void stopOrPauseWhileThePlanIsMadeTouchesNothing();
    void pauseFreezesEveryProcess();
    void stopEndsEveryProcessAndLeavesNoPartialFile();

private:
    QByteArray folder(const char *name) const { return folderIn(*m_root, name); }
    QByteArray makeSource(const QString &layout);
    Ran merge(const QByteArray &source, const QByteArray &destination, ExistingFiles rule, const QByteArray &processes);

    std::optional<QTemporaryDir> m_root;
};

void TestSharedMerge::init()
{
    m_root.emplace();
    QVERIFY(m_root->isValid());
}

void TestSharedMerge::cleanup()
{
    removeTree(QFile::encodeName(m_root->path()));
    m_root.reset();
}

Ran TestSharedMerge::merge(const QByteArray &source, const QByteArray &destination, ExistingFiles rule,
                           const QByteArray &processes)
{
    const ScopedEnvironment count("VARREL_COPY_PROCESSES", processes);
    Ran ran;
    MergeRun run;
    connect(&run, &MergeRun::outputArrived, &run, [&ran](const QStringList &lines) { ran.lines << lines; });
    if (!run.prepare(source, destination, rule))
        return ran;
    run.start();
    if (!QTest::qWaitFor([&run] { return run.state() == MergeRun::State::Ended; }, 60000))
        return ran;
    ran.outcome = run.outcome();
    ran.processes = run.copyProcessCount();
    ran.itemsDone = run.figures().itemsDone;
    ran.itemsCounted = run.counts() ? run.counts()->items() : -1;
    ran.lines.removeAll(QString());
    ran.lines.sort();
    return ran;
}

// Folders of files side by side, a folder holding the rest, and names no shell may read as anything but a name.
QByteArray TestSharedMerge::makeSource(const QString &layout)
{
    const QByteArray source = folder("source");
    const QByteArray top = layout == QLatin1String("one folder") ? source + "/all" : source;
    makeFolder(top);
    for (const char *name : {"alpha", "beta", "gamma", "delta"}) {
        makeFolder(top + '/' + name);
        makeFolder(top + '/' + name + "/inner");
        for (int i = 0; i < 5; ++i)
            writeFile(top + '/' + name + "/file" + QByteArray::number(i), name + QByteArray::number(i));
        writeFile(top + '/' + name + "/inner/deep", name);
    }
    ::chmod((top + "/gamma").constData(), 0750);
    ::chmod((top + "/beta/file1").constData(), 0600);
    ::chmod((top + "/beta/file2").constData(), 0755);
    for (const QByteArray &name :
         {QByteArray("new\nline"), QByteArray("it's \"quoted\""), QByteArray("-rf"), QByteArray("$(touch x)"),
          QByteArray("not utf-8 \377\376"), QByteArray("*"), QByteArray("é ü")})
        writeFile(top + '/' + name, name);
    makeFolder(top + "/-dash folder");
    writeFile(top + "/-dash folder/x", "x");
    ::symlink("alpha/file0", (top + "/link").constData());
    writeFile(top + "/.hidden", "hidden: left behind at the top, copied below it");
    if (layout == QLatin1String("one folder")) {
        ::chmod(top.constData(), 0750);
        // Beside the folder shared out, entries that reach their cp as arguments.
        writeFile(source + "/-beside \n\377 $(x) 'q'", "beside");
        makeFolder(source + "/\\ folder beside");
        writeFile(source + "/\\ folder beside/x", "x");
    }
    return source;
}

void TestSharedMerge::leavesTheTreeOneCpLeaves_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<ExistingFiles>("rule");
    QTest::addColumn<bool>("fails");
    QTest::newRow("into an empty folder") << "top"
                                          << "empty" << ExistingFiles::Replace << false;
    QTest::newRow("replacing files") << "top"
                                     << "older and newer" << ExistingFiles::Replace << false;
    QTest::newRow("replacing older files") << "top"
                                           << "older and newer" << ExistingFiles::ReplaceOlder << false;
    QTest::newRow("keeping files") << "top"
                                   << "older and newer" << ExistingFiles::Keep << false;
    QTest::newRow("a folder and a file share a name") << "top"
                                                      << "clash" << ExistingFiles::Replace << true;
    QTest::newRow("one folder holding all, a level deeper") << "one folder"
                                                            << "empty" << ExistingFiles::Replace << false;
    QTest::newRow("one folder holding all, merged into") << "one folder"
                                                         << "merged" << ExistingFiles::Replace << false;
}

void TestSharedMerge::leavesTheTreeOneCpLeaves()
{
    QFETCH(QString, layout);
    QFETCH(QString, destination);
    QFETCH(ExistingFiles, rule);
    QFETCH(bool, fails);
    const QByteArray source = makeSource(layout);
    const QByteArray shared = folder("shared");
    const QByteArray top = layout == QLatin1String("one folder") ? shared + "/all" : shared;
    if (destination == QLatin1String("older and newer")) {
        makeFolder(shared + "/alpha");
        writeFile(shared + "/alpha/file0", "old");
        setOld(shared + "/alpha/file0");
        writeFile(shared + "/alpha/file1", "newer than the source");
        writeFile(shared + "/-rf", "old");
        setOld(shared + "/-rf");
        ::utime((source + "/-rf").constData(), nullptr);
    } else if (destination == QLatin1String("clash")) {
        writeFile(shared + "/beta", "a file where the source has a folder");
        makeFolder(shared + "/é ü");
    } else if (destination == QLatin1String("merged")) {
        ::mkdir(top.constData(), 0700);
        writeFile(top + "/kept", "there before");
    }
    // The same destination for one cp.
    const QByteArray single = QFile::encodeName(m_root->filePath(QStringLiteral("single")));
    QCOMPARE(QProcess::execute(QStringLiteral("cp"),
                               {QStringLiteral("-a"), QFile::decodeName(shared), QFile::decodeName(single)}),
             0);

    const Ran one = merge(source, single, rule, "1");
    const Ran many = merge(source, shared, rule, "2");
    QCOMPARE(one.processes, 1);
    QVERIFY2(many.processes >= 2, "the merge was not shared");
    QCOMPARE(many.outcome.ending, fails ? MergeOutcome::Ending::Failed : MergeOutcome::Ending::Succeeded);
    QCOMPARE(one.outcome.ending, many.outcome.ending);
    QCOMPARE(treeOf(shared), treeOf(single));
    // The same lines, from whichever cp, each whole, the folder made ahead of cp's included; and every error line.
    const auto withoutRoot = [](QStringList lines, const QByteArray &root) {
        return lines.replaceInStrings(QFile::decodeName(root), QStringLiteral("DESTINATION"));
    };
    QCOMPARE(withoutRoot(many.lines, shared), withoutRoot(one.lines, single));
    for (const QString &line : many.lines) {
        const CpLineKind kind = parseCpLine(line).kind;
        QVERIFY2(kind == CpLineKind::Copied || line.startsWith(QLatin1String("cp: ")), qPrintable(line));
    }
    QCOMPARE(many.outcome.errors->lineCount(), one.outcome.errors->lineCount());
    if (fails)
        QVERIFY(many.outcome.errors->lineCount() >= 2);
    // The progress counted what every process copied.
    if (!fails)
        QCOMPARE(many.itemsDone, many.itemsCounted);
}

void TestSharedMerge::takesTheSourceAsItIsAtStart()
{
    // Entries come and go between the count and the start: the shares take what one cp would take then.
    const QByteArray source = makeSource(QStringLiteral("one folder"));
    const QByteArray destination = folder("destination");
    const ScopedEnvironment count("VARREL_COPY_PROCESSES", "2");
    MergeRun run;
    run.setScan([](const QByteArray &from, const QByteArray &to, const CopyOptions &options,
                   const std::atomic_bool &stop, const std::function<void(const MergeScan &)> &partial) {
        const MergeScan counted = scanMerge(from, to, options, stop, partial);
        writeFile(from + "/new at the top", "new");
        writeFile(from + "/all/new below", "new");
        removeTree(from + "/all/delta");
        ::unlink((from + "/-beside \n\377 $(x) 'q'").constData());
        return counted;
    });
    QVERIFY(run.prepare(source, destination, ExistingFiles::Replace));
    run.start();
    QTRY_VERIFY_WITH_TIMEOUT(run.state() == MergeRun::State::Ended, 30000);
    QVERIFY2(run.outcome().succeeded(), qPrintable(run.outcome().failure));
    QVERIFY(run.copyProcessCount() >= 2);
    QCOMPARE(readFile(destination + "/new at the top"), QByteArray("new"));
    QCOMPARE(readFile(destination + "/all/new below"), QByteArray("new"));
    QVERIFY(!pathExists(destination + "/all/delta"));
    QCOMPARE(treeOf(destination), treeOf(source));
}

void TestSharedMerge::stopOrPauseWhileThePlanIsMadeTouchesNothing_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("stop") << true;
    QTest::newRow("pause, then resume") << false;
}

void TestSharedMerge::stopOrPauseWhileThePlanIsMadeTouchesNothing()
{
    // The plan is made away from the user-interface thread once Start finds the count done; until it is ready, the
    // run waits, and a plan that comes after a stop or a pause makes nothing, not even the folder shared out.
    QFETCH(bool, stop);
    const QByteArray source = makeSource(QStringLiteral("one folder"));
    const QByteArray destination = folder("destination");
    const ScopedEnvironment count("VARREL_COPY_PROCESSES", "2");
    // The first plan waits for the test; held apart from the test's own, in case it fails first.
    const auto mayPlan = std::make_shared<QSemaphore>();
    const auto plans = std::make_shared<std::atomic_int>(0);
    const auto release = qScopeGuard([mayPlan] { mayPlan->release(); });
    MergeRun::Jobs jobs;
    jobs.plan = [mayPlan, plans](const QByteArray &from, const CopyNeeds &scan, const SplitSettings &settings) {
        if ((*plans)++ == 0)
            mayPlan->acquire();
        return planCopy(from, scan, settings);
    };
    MergeRun run(std::move(jobs));
    QSignalSpy counted(&run, &MergeRun::scanFinished);
    QVERIFY(run.prepare(source, destination, ExistingFiles::Replace));
    QVERIFY(counted.wait(30000));
    run.start();
    QCOMPARE(run.state(), MergeRun::State::Starting);
    stop ? run.stop() : run.pause();
    mayPlan->release();
    QTRY_COMPARE(plans->load(), 1);
    QTest::qWait(100);
    QCOMPARE(run.state(), stop ? MergeRun::State::Ended : MergeRun::State::Paused);
    QCOMPARE(entryCount(destination), 0);
    QCOMPARE(run.processGroup(), 0);
    if (stop) {
        QCOMPARE(run.outcome().ending, MergeOutcome::Ending::Stopped);
        return;
    }
    run.resume();
    QTRY_VERIFY_WITH_TIMEOUT(run.state() == MergeRun::State::Ended, 30000);
    QVERIFY2(run.outcome().succeeded(), qPrintable(run.outcome().failure));
    QVERIFY(run.copyProcessCount() >= 2);
    QCOMPARE(treeOf(destination), treeOf(source));
}

void TestSharedMerge::pauseFreezesEveryProcess()
{
    const QByteArray source = makeSource(QStringLiteral("top"));
    const QByteArray destination = folder("destination");
    // Each cp waits at the gate, so the copy surely runs while the test looks.
    const QByteArray gate = QFile::encodeName(m_root->filePath(QStringLiteral("gate")));
    const ScopedEnvironment path("PATH", pathWithFirst(QFINDTESTDATA("../support/gated")));
    const ScopedEnvironment gated("VARREL_TEST_GATE", gate);
    const ScopedEnvironment count("VARREL_COPY_PROCESSES", "2");
    MergeRun run;
    QVERIFY(run.prepare(source, destination, ExistingFiles::Replace));
    run.start();
    QTRY_VERIFY_WITH_TIMEOUT(run.processGroup() > 0, 30000);
    QCOMPARE(run.copyProcessCount(), 2);
    // Both shells are in the one group, each with its cp waiting.
    QTRY_VERIFY_WITH_TIMEOUT(processGroupStates(run.processGroup()).size() >= 4, 10000);
    run.pause();
    // A process inside a system call (D on a busy disk) stops once the call returns.
    QTRY_VERIFY2_WITH_TIMEOUT(processGroupFrozen(run.processGroup()),
                              processGroupStates(run.processGroup()).join(' ').constData(), 10000);
    // A cp that went on would pass the open gate within this tenth of a second.
    writeFile(gate, "open");
    QTest::qWait(100);
    QCOMPARE(entryCount(destination), 0);
    run.resume();
    QTRY_VERIFY_WITH_TIMEOUT(run.state() == MergeRun::State::Ended, 30000);
    QVERIFY2(run.outcome().succeeded(), qPrintable(run.outcome().failure));
    QCOMPARE(treeOf(destination).size(), treeOf(source).size() - 1);
}

void TestSharedMerge::stopEndsEveryProcessAndLeavesNoPartialFile()
{
    // Two files, one for each cp, which the slow stand-in grows a piece at a time: the stop comes while both are
    // being written.
    const QByteArray source = folder("source");
    const QByteArray content(1 << 20, 'x');
    QVERIFY(writeFile(source + "/first-large", content) && writeFile(source + "/second-large", content));
    const QByteArray destination = folder("destination");
    const ScopedEnvironment path("PATH", pathWithFirst(QFINDTESTDATA("../support/slow")));
    const ScopedEnvironment step("VARREL_TEST_SLOW_STEP", "0.5");
    const ScopedEnvironment count("VARREL_COPY_PROCESSES", "2");
    MergeRun run;
    QVERIFY(run.prepare(source, destination, ExistingFiles::Replace));
    run.start();
    QTRY_VERIFY_WITH_TIMEOUT(fileSize(destination + "/first-large") > 0 && fileSize(destination + "/second-large") > 0,
                             30000);
    QCOMPARE(run.copyProcessCount(), 2);
    const pid_t group = run.processGroup();
    run.stop();
    QTRY_VERIFY_WITH_TIMEOUT(run.state() == MergeRun::State::Ended, 30000);
    QVERIFY(!processGroupRuns(group));
    QCOMPARE(run.outcome().ending, MergeOutcome::Ending::Stopped);
    // Each was being written by its own cp, and each is gone again.
    QVERIFY(!pathExists(destination + "/first-large"));
    QVERIFY(!pathExists(destination + "/second-large"));
    QVERIFY(run.outcome().stopped);
    QCOMPARE(run.outcome().stopped->removed.size(), 2);
    QVERIFY2(run.outcome().failure.endsWith(QLatin1String("; the 2 unfinished files were removed.")),
             qPrintable(run.outcome().failure));
}

QTEST_GUILESS_MAIN(TestSharedMerge)
#include "tst_shared_merge.moc"
