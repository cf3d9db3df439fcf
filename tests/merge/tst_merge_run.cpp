/*
 * Each test builds source and destination trees under a fresh temporary folder, runs a MergeRun
 * with ExistingFiles::Replace until it reaches Ended, then checks the outcome's text, the counts
 * and the bytes left on disk. Raw POSIX calls (symlink, mkfifo, a bound Unix socket, lstat) plant
 * entries in the destination that a plain copy would follow, block on or fail on. Two cases mount
 * a file system over the destination, an 8 MiB tmpfs or a loop-mounted ext2 image, and rely on the
 * private mounts entered in initTestCase. Where a locale, a mount or a tool is unavailable, the
 * case is skipped rather than failed.
 */
#include "merge/logic/copy/folder_lock.h"
#include "merge/logic/text/merge_summary.h"
#include "merge/merge_run.h"
#include "support/german_locale.h"
#include "support/private_mount.h"
#include "support/raw_files.h"
#include "support/scoped_environment.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// A merge run without a window, on real folders: what it writes, where, and what it leaves after a failure or a stop.
namespace {

// Content that does not repeat from one 4 KiB block to the next. Byte i is (i * 7 + i / 4096)
// truncated to a char: byte 1 is 7, and byte 4096 is 28673, which truncates to 1 because 28672 is
// 112 * 256. So block 1 is block 0 shifted by one.
QByteArray realData(qint64 size)
{
    // Left uninitialised because the loop overwrites every byte.
    QByteArray data(size, Qt::Uninitialized);
    // Through the raw pointer: QByteArray's operator[] checks for sharing at every byte.
    char *bytes = data.data();
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + i / 4096);
    return data;
}

// lstat does not follow the link, so the link itself is reported. A missing path gives false.
bool isLink(const QByteArray &path)
{
    struct stat status;
    return ::lstat(path.constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Returns only the S_IFMT bits, or 0 when lstat fails, so a missing path equals no file type.
mode_t typeOf(const QByteArray &path)
{
    struct stat status;
    return ::lstat(path.constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

// Binding a Unix socket to a path leaves a socket file there, and that file stays after the
// descriptor is closed.
bool makeSocket(const QByteArray &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL, which the zero-initialised address supplies, so
    // the path must be strictly shorter than the array.
    if (std::size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int bound = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool made = bound >= 0 && ::bind(bound, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(bound);
    return made;
}

} // namespace

// Each test gets its own temporary root from init, which cleanup removes, so no test sees
// another's files.
class TestMergeRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void anotherMergeIntoTheSameFolderIsRefused();
    void linksInTheDestinationAreReplacedNotWrittenThrough();
    void specialFilesInTheDestinationNeitherHangNorTakeTheData();
    void pipePutThereSinceTheCountStopsTheMerge();
    void linkPutInAnEmptyDestinationSinceTheCountIsNotWrittenThrough();
    void failureCleansUpTheFileItWasWriting_data();
    void failureCleansUpTheFileItWasWriting();
    void stopWithoutBirthTimesRemovesTheNewFile();

private:
    // Resolves a name under the current test's root. It is usable only between init and cleanup,
    // because cleanup resets m_root.
    QByteArray folder(const char *name) const { return folderIn(*m_root, name); }
    // Prepares and starts a merge and waits for its end.
    bool merge(MergeRun &run, const QByteArray &source, const QByteArray &destination);

    // Kept in an optional so init can build a new folder for each test and cleanup can destroy it.
    std::optional<QTemporaryDir> m_root;
    // Empty when the private mounts were entered. Otherwise it holds the reason, and the
    // loop-mount test uses it as its skip message.
    QString m_mountRefusal;
};

void TestMergeRun::initTestCase()
{
    // Before any thread starts: the scan and the stop run on threads of their own, which must see the test's mounts.
    m_mountRefusal = enterPrivateMounts();
}

void TestMergeRun::init()
{
    m_root.emplace();
    QVERIFY(m_root->isValid());
}

void TestMergeRun::cleanup()
{
    // The tree is removed before reset destroys the QTemporaryDir.
    removeTree(QFile::encodeName(m_root->path()));
    m_root.reset();
}

bool TestMergeRun::merge(MergeRun &run, const QByteArray &source, const QByteArray &destination)
{
    if (!run.prepare(source, destination, ExistingFiles::Replace))
        return false;
    run.start();
    // qWaitFor keeps the event loop turning, so the run's signals and queued calls are delivered
    // while it waits.
    return QTest::qWaitFor([&run] { return run.state() == MergeRun::State::Ended; }, 60000);
}

void TestMergeRun::anotherMergeIntoTheSameFolderIsRefused()
{
    const QByteArray source = folder("source");
    QVERIFY(writeFile(source + "/a", "a"));
    const QByteArray destination = folder("destination");
    // Another merge holds the folder, as a second copy of the program would.
    FolderLock other;
    QVERIFY(other.lock(destination));
    MergeRun run;
    // The refusal arrives as a failed outcome of a run that did end, not as a refused prepare, so
    // merge() still returns true here.
    QVERIFY(merge(run, source, destination));
    QVERIFY(!run.outcome().succeeded());
    QCOMPARE(run.outcome().failure, QStringLiteral("Another merge is writing into this folder. Nothing was copied."));
    QCOMPARE(entryCount(destination), 0);

    // Once the other has finished, the folder is free again.
    other.unlock();
    // The same MergeRun is prepared again from its Ended state.
    QVERIFY(merge(run, source, destination));
    QVERIFY(run.outcome().succeeded());
    QCOMPARE(readFile(destination + "/a"), QByteArray("a"));
}

void TestMergeRun::linksInTheDestinationAreReplacedNotWrittenThrough()
{
    const QByteArray outside = folder("outside");
    QVERIFY(writeFile(outside + "/precious.txt", "precious"));
    const QByteArray source = folder("source");
    QVERIFY(writeFile(source + "/notes.txt", "from the source") && writeFile(source + "/dangling", "new"));
    QVERIFY(makeFolder(source + "/sub") && writeFile(source + "/sub/deep.txt", "deep"));
    const QByteArray destination = folder("destination");
    // A relative link target resolves from the link's own folder:
    // destination/../outside/precious.txt.
    QVERIFY(::symlink("../outside/precious.txt", (destination + "/notes.txt").constData()) == 0);
    QVERIFY(::symlink("nowhere", (destination + "/dangling").constData()) == 0);
    QVERIFY(makeFolder(destination + "/sub"));
    // Seen from destination/sub, two levels up are needed to reach outside.
    QVERIFY(::symlink("../../outside/precious.txt", (destination + "/sub/deep.txt").constData()) == 0);

    MergeRun run;
    QVERIFY(merge(run, source, destination));
    QVERIFY2(run.outcome().succeeded(), qPrintable(run.outcome().failure));
    // The file behind the links is untouched, so nothing was written through them.
    QCOMPARE(readFile(outside + "/precious.txt"), QByteArray("precious"));
    // lstat shows that each link was replaced by an entry of its own, not merely that its target
    // changed.
    for (const char *name : {"/notes.txt", "/dangling", "/sub/deep.txt"})
        QVERIFY2(!isLink(destination + name), name);
    QCOMPARE(readFile(destination + "/notes.txt"), QByteArray("from the source"));
    QCOMPARE(readFile(destination + "/dangling"), QByteArray("new"));
    QCOMPARE(readFile(destination + "/sub/deep.txt"), QByteArray("deep"));
}

void TestMergeRun::specialFilesInTheDestinationNeitherHangNorTakeTheData()
{
    // cp would wait on the pipe for ever and fail on the socket.
    const QByteArray source = folder("source");
    QVERIFY(writeFile(source + "/notes", "notes") && writeFile(source + "/socket", "socket"));
    QVERIFY(makeFolder(source + "/sub") && writeFile(source + "/sub/pipe", "deeper"));
    const QByteArray destination = folder("destination");
    QVERIFY(makeFolder(destination + "/sub"));
    QVERIFY(::mkfifo((destination + "/notes").constData(), 0644) == 0 &&
            ::mkfifo((destination + "/sub/pipe").constData(), 0644) == 0);
    QVERIFY(makeSocket(destination + "/socket"));

    MergeRun run;
    QVERIFY(merge(run, source, destination));
    QVERIFY2(run.outcome().succeeded(), qPrintable(run.outcome().failure));
    // Three, from the two pipes and the one socket planted below.
    QVERIFY(mergeSummaryText(*run.counts(), ExistingFiles::Replace)
                .contains(QLatin1String("Warning: pipes, sockets or device files where source files land: 3.")));
    // Each special file has been replaced by a regular file carrying the source's bytes.
    QCOMPARE(readFile(destination + "/notes"), QByteArray("notes"));
    QCOMPARE(readFile(destination + "/socket"), QByteArray("socket"));
    QCOMPARE(readFile(destination + "/sub/pipe"), QByteArray("deeper"));
}

void TestMergeRun::pipePutThereSinceTheCountStopsTheMerge()
{
    const QByteArray source = folder("source");
    QVERIFY(writeFile(source + "/notes", "notes") && writeFile(source + "/other", "other"));
    const QByteArray destination = folder("destination");
    QVERIFY(::mkfifo((destination + "/notes").constData(), 0644) == 0);
    MergeRun run;
    // Between the count and cp's start, another pipe takes the counted one's place.
    run.setScan([](const QByteArray &from, const QByteArray &to, const CopyOptions &options,
                   const std::atomic_bool &stop, const std::function<void(const MergeScan &)> &partial) {
        const MergeScan counted = scanMerge(from, to, options, stop, partial);
        ::mkfifo((to + "/another").constData(), 0644);
        ::rename((to + "/another").constData(), (to + "/notes").constData());
        return counted;
    });
    QVERIFY(merge(run, source, destination));
    QCOMPARE(run.outcome().ending, MergeOutcome::Ending::Failed);
    QCOMPARE(run.outcome().failure,
             QStringLiteral("Merge not started: %1/notes is a pipe, socket or device file that could not be removed, "
                            "and cp would wait on it or write into it. Nothing was copied.")
                 .arg(QFile::decodeName(destination)));
    // The pipe is still in place and other.bin was not copied, so the run refused before cp ran.
    QCOMPARE(typeOf(destination + "/notes"), mode_t(S_IFIFO));
    QVERIFY(!pathExists(destination + "/other"));
}

void TestMergeRun::linkPutInAnEmptyDestinationSinceTheCountIsNotWrittenThrough()
{
    // A count that began on an empty destination takes it as empty throughout; a link put there before Start would
    // go unseen, and cp would write through it.
    const QByteArray outside = folder("outside");
    QVERIFY(writeFile(outside + "/precious.txt", "precious"));
    const QByteArray source = folder("source");
    QVERIFY(writeFile(source + "/notes.txt", "from the source"));
    const QByteArray destination = folder("destination");
    MergeRun run;
    // The spy is attached before prepare, so the scan's end cannot be missed.
    QSignalSpy counted(&run, &MergeRun::scanFinished);
    QVERIFY(run.prepare(source, destination, ExistingFiles::Replace));
    QVERIFY(counted.wait(30000));
    // This is the premise of the case: the count saw the destination empty before the link was
    // planted.
    QVERIFY(run.counts()->destinationWasEmpty);
    QVERIFY(::symlink("../outside/precious.txt", (destination + "/notes.txt").constData()) == 0);
    run.start();
    QTRY_VERIFY_WITH_TIMEOUT(run.state() == MergeRun::State::Ended, 30000);
    QVERIFY2(run.outcome().succeeded(), qPrintable(run.outcome().failure));
    QCOMPARE(readFile(outside + "/precious.txt"), QByteArray("precious"));
    QVERIFY(!isLink(destination + "/notes.txt"));
    QCOMPARE(readFile(destination + "/notes.txt"), QByteArray("from the source"));
}

void TestMergeRun::failureCleansUpTheFileItWasWriting_data()
{
    // replacing makes b_second.bin exist in the destination beforehand; german runs cp under a
    // German locale.
    QTest::addColumn<bool>("replacing");
    QTest::addColumn<bool>("german");
    QTest::newRow("a file the merge made") << false << false;
    QTest::newRow("a file that was there before") << true << false;
    // cp's messages are German then: the clean-up must not depend on their words.
    QTest::newRow("a file the merge made, cp speaking German") << false << true;
    QTest::newRow("a file that was there before, cp speaking German") << true << true;
}

void TestMergeRun::failureCleansUpTheFileItWasWriting()
{
    QFETCH(bool, replacing);
    QFETCH(bool, german);
    std::optional<GermanLocale> locale;
    // emplace switches the locale. A non-empty error means it could not be switched, and the case
    // is skipped.
    if (german && !locale.emplace().error().isEmpty())
        QSKIP(qPrintable(locale->error()));
    // Two files that do not both fit on a small file system, after the summary's warning.
    const QByteArray source = folder("source");
    // 4 MiB plus 6 MiB is 10 MiB, which is more than the 8 MiB tmpfs holds. The test expects
    // a_first.bin to be whole and b_second.bin to hit the full disk.
    QVERIFY(writeFile(source + "/a_first.bin", realData(4 << 20)) &&
            writeFile(source + "/b_second.bin", realData(6 << 20)) && writeFile(source + "/c_third.bin", "third"));
    const QByteArray destination = folder("destination");
    const ScopedMount small("none", destination, "tmpfs", 0, "size=8m");
    if (!small.error().isEmpty())
        QSKIP(qPrintable(small.error()));
    if (replacing)
        QVERIFY(writeFile(destination + "/b_second.bin", "old"));

    MergeRun run;
    QVERIFY(merge(run, source, destination));
    QCOMPARE(run.outcome().ending, MergeOutcome::Ending::Failed);
    // The strerror text for ENOSPC in each language.
    const QString noSpace = german ? QStringLiteral("Auf dem Gerät ist kein Speicherplatz mehr verfügbar")
                                   : QStringLiteral("No space left on device");
    // cp's line, then a sentence of its own for the file it was writing.
    QVERIFY2(run.outcome().failure.contains(noSpace + QLatin1String(". ")), qPrintable(run.outcome().failure));
    QCOMPARE(readFile(destination + "/a_first.bin").size(), 4 << 20);
    // All lines of the error log are joined into one string, so the checks below can search it.
    QString listed;
    for (qsizetype line = 0; line < run.outcome().errors->lineCount(); ++line)
        listed += run.outcome().errors->line(line) + QLatin1Char('\n');
    const QString second = QFile::decodeName(destination + "/b_second.bin");
    if (replacing) {
        // It was cut short in place: it stays, and is named as damaged.
        QVERIFY(pathExists(destination + "/b_second.bin"));
        QVERIFY2(listed.contains(QStringLiteral("Damaged, its old content was only partly overwritten: ") + second),
                 qPrintable(listed));
        QVERIFY(run.outcome().failure.endsWith(QLatin1String("A file was left incomplete: click here for its name.")));
    } else {
        QVERIFY(!pathExists(destination + "/b_second.bin"));
        QVERIFY2(listed.contains(QStringLiteral("Removed, as its copy was not finished: ") + second),
                 qPrintable(listed));
        // cp goes on after a failure: each file it could not finish is removed, and counted.
        const qsizetype removed = listed.count(QStringLiteral("Removed, as its copy was not finished: "));
        const QString said = removed == 1 ? QStringLiteral("The unfinished file was removed.")
                                          : QStringLiteral("The %1 unfinished files were removed.").arg(removed);
        QVERIFY2(run.outcome().failure.endsWith(said), qPrintable(run.outcome().failure));
    }
    // Whatever else cp met on the full disk: a file under its own name is whole, or named as damaged.
    for (const char *name : {"/a_first.bin", "/b_second.bin", "/c_third.bin"}) {
        const QByteArray copy = readFile(destination + name);
        const bool damaged = listed.contains(QStringLiteral("Damaged, its old content was only partly overwritten: ") +
                                             QFile::decodeName(destination + name));
        // An absent file is acceptable, and so is one equal to its source or one listed as
        // damaged.
        QVERIFY2(!pathExists(destination + name) || copy == readFile(source + name) || damaged, name);
    }
}

void TestMergeRun::stopWithoutBirthTimesRemovesTheNewFile()
{
    // A file system that keeps no birth times, as old ext2 and ext3 sticks and several FUSE file systems.
    const QByteArray image = QFile::encodeName(m_root->filePath(QStringLiteral("ext2.img")));
    const QByteArray destination = folder("destination");
    QProcess make;
    // -I 128 gives 128-byte inodes, which have no room for ext2's extended timestamps, so the file
    // system records no birth time.
    make.start(QStringLiteral("mkfs.ext2"), {QStringLiteral("-q"), QStringLiteral("-I"), QStringLiteral("128"),
                                             QFile::decodeName(image), QStringLiteral("32M")});
    if (!make.waitForFinished(30000) || make.exitCode() != 0)
        QSKIP("mkfs.ext2 is not there or failed");
    if (!m_mountRefusal.isEmpty())
        QSKIP(qPrintable(m_mountRefusal));
    QProcess mount;
    // Loop-mounts the image over the destination folder.
    mount.start(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), QFile::decodeName(image),
                                          QFile::decodeName(destination)});
    if (!mount.waitForFinished(30000) || mount.exitCode() != 0)
        QSKIP("no loop device to mount the image on");
    // A lazy detach when the scope ends, so the mount goes away even when a check returns early.
    const auto unmount = qScopeGuard([&destination] { ::umount2(destination.constData(), MNT_DETACH); });
    // Confirms the premise: stat -c %W prints 0 when the birth time is unknown, and grep -qx 0
    // succeeds only on exactly that line. The path reaches the script as $0.
    QVERIFY(
        QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("stat -c %W \"$0\" | grep -qx 0"),
                                                 QFile::decodeName(destination)}) == 0);

    const QByteArray source = folder("source");
    QVERIFY(writeFile(source + "/new.bin", realData(4 << 20)));
    // old.bin already exists with "old" and would be replaced by 4 MiB, while new.bin is absent
    // from the destination.
    QVERIFY(writeFile(destination + "/old.bin", "old") && writeFile(source + "/old.bin", realData(4 << 20)));
    // cp grows each file a piece at a time, so the stop comes in the middle of one.
    const ScopedEnvironment path("PATH", pathWithFirst(QFINDTESTDATA("../support/slow")));
    const ScopedEnvironment step("VARREL_TEST_SLOW_STEP", "0.3");
    MergeRun run;
    QVERIFY(run.prepare(source, destination, ExistingFiles::Replace));
    run.start();
    // Waits until new.bin has some bytes, so the stop falls during its copy.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(QFile::decodeName(destination + "/new.bin")).size() > 0, 30000);
    run.stop();
    QTRY_COMPARE_WITH_TIMEOUT(run.state(), MergeRun::State::Ended, 30000);
    QCOMPARE(run.outcome().ending, MergeOutcome::Ending::Stopped);
    QVERIFY(!pathExists(destination + "/new.bin"));
    // Only the file this merge created is listed as removed. old.bin keeps its old bytes and
    // appears in neither list.
    QCOMPARE(run.outcome().stopped->removed, QList<QByteArray>{destination + "/new.bin"});
    QVERIFY(run.outcome().stopped->damaged.isEmpty());
    QCOMPARE(readFile(destination + "/old.bin"), QByteArray("old"));
}

QTEST_GUILESS_MAIN(TestMergeRun)
#include "tst_merge_run.moc"
