/*
 * Checks how a merge is shared out between cp processes, using hand-built inputs and the real
 * system. planCopySplit gets ScannedEntry lists made by small helpers and is checked for the
 * number of shares, the folder it opens a level deeper, and that each path lands in exactly one
 * share. Other slots run cp through a shell to compare its printed line with cpCopiedLine, read
 * /sys and /dev/shm for the storage probes, build temporary trees for scanMerge, and feed CPU
 * samples to the functions that choose the cp count. Each *_data slot fills named columns that its
 * slot reads back with QFETCH.
 */
#include "merge/logic/copy/copy_split.h"
#include "merge/logic/copy/cp_quoting.h"
#include "merge/logic/files/storage_kind.h"
#include "merge/logic/scan/machine_load.h"
#include "merge/logic/scan/merge_scan.h"
#include "support/raw_files.h"
#include "support/scoped_environment.h"

#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// How a merge is shared between cp processes: the plan for tables of top-level entries, cp's quoting of the line for
// a folder made ahead of it, and the storage this machine really has.
namespace {

using Kind = ScannedEntry::Kind;
// Typed qint64 so that products such as 4096 * MiB, which is 2^32, are computed in 64 bits instead
// of overflowing int.
constexpr qint64 MiB = 1 << 20;

// Fills the ScannedEntry aggregate in field order. The third field is false, the fourth is true
// only when inner entries are passed, and the mode is 0755, one of the modes the deeper-split test
// shows cp makes in one step. A folder that is not merged counts itself as an item, which is why
// the table's folders carry one item more than their contents: 50101 for 100 inner folders of 501.
ScannedEntry entry(const char *name, Kind kind, qint64 items, qint64 bytes, QList<ScannedEntry> inner = {})
{
    ScannedEntry made{name, kind, false, !inner.isEmpty(), 0755, items, bytes, std::move(inner)};
    return made;
}

// Names run d0, d1 and on, so two calls yield the same names; the balanced-folders row places such
// lists under different parents.
QList<ScannedEntry> folders(int count, qint64 items, qint64 bytes)
{
    QList<ScannedEntry> list;
    for (int i = 0; i < count; ++i)
        list << entry(QByteArray("d" + QByteArray::number(i)).constData(), Kind::Folder, items, bytes);
    return list;
}

// Each file is one item of 1 KiB; a second prefix keeps two batches apart in one folder, as "f"
// and "g" do in the large-files row.
QList<ScannedEntry> smallFiles(int count, const char *prefix = "f")
{
    QList<ScannedEntry> list;
    for (int i = 0; i < count; ++i)
        list << entry(QByteArray(prefix + QByteArray::number(i)).constData(), Kind::File, 1, 1024);
    return list;
}

// Every path once, in all shares together.
QList<QByteArray> allPaths(const CopySplit &split)
{
    QList<QByteArray> paths;
    for (const QList<QByteArray> &share : split.shares)
        paths << share;
    // Sorting drops the shares' order, so comparing with a sorted expected list checks only that
    // every path appears and none appears twice.
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace

// QTest::addColumn needs these types registered as meta-types before they can be table columns.
Q_DECLARE_METATYPE(QList<ScannedEntry>)
Q_DECLARE_METATYPE(CpuSample)
Q_DECLARE_METATYPE(SplitSettings)

namespace {

// Ticks of all cores together, of them idle, of them this process's, and the tasks running now.
CpuSample cpu(qint64 total, qint64 idle, qint64 own, int running = 1)
{
    // The leading true marks the sample valid; the tables pass a default CpuSample for one that is
    // missing or could not be read.
    return {true, total, idle, own, running};
}

} // namespace

class TestCopySplit : public QObject
{
    Q_OBJECT

private slots:
    void plan_data();
    void plan();
    void sharesKeepEveryEntryOnceInItsOrder();
    void deeperSplitOnlyWhereCpMakesTheFolderInOneStep_data();
    void deeperSplitOnlyWhereCpMakesTheFolderInOneStep();
    void quotingMatchesCp_data();
    void quotingMatchesCp();
    void storageOfThisMachine();
    void scanWeighsEachTopLevelEntry();
    void scanKeepsInnerEntriesOnlyWhileTheTopIsSmall();
    void scanKeepsEveryTopLevelEntryOfAHugeFolder();
    void processesForTheLoad_data();
    void processesForTheLoad();
    void readsTheMachinesFigures();
    void settingsFollowTheLoadUnlessTheUserSetsTheCount();
    void sourceWithoutFoldersIsOneCpsButForLargeFiles_data();
    void sourceWithoutFoldersIsOneCpsButForLargeFiles();
};

void TestCopySplit::plan_data()
{
    // The columns are: the top-level entries, the cp count, whether small files side by side are
    // shared, whether the count is forced, the expected shares (0 meaning one cp and no split),
    // and the folder expected to be opened a level deeper.
    QTest::addColumn<QList<ScannedEntry>>("top");
    QTest::addColumn<int>("processes");
    QTest::addColumn<bool>("sideBySide");
    QTest::addColumn<bool>("forced");
    QTest::addColumn<int>("shares");
    QTest::addColumn<QByteArray>("deeper");

    // 100 folders of 501 items and 500 KiB each make 50100 items and about 50 MB, enough work to
    // share.
    const QList<ScannedEntry> nested = folders(100, 501, 500 * 1024);
    QTest::newRow("100 folders, 2 processes") << nested << 2 << false << false << 2 << QByteArray();
    QTest::newRow("100 folders, 3 processes") << nested << 3 << false << false << 3 << QByteArray();
    // With one process the plan has no shares, however much work there is.
    QTest::newRow("100 folders, one process") << nested << 1 << false << false << 0 << QByteArray();
    QTest::newRow("two large files") << QList<ScannedEntry>{entry("a", Kind::File, 1, 1024 * MiB),
                                                            entry("b", Kind::File, 1, 1024 * MiB)}
                                     << 2 << false << false << 2 << QByteArray();
    // This row and the next use the same 50000 files and differ only in the side-by-side flag,
    // which alone decides between one cp and two shares.
    QTest::newRow("small files side by side stay with one cp")
        << smallFiles(50000) << 2 << false << false << 0 << QByteArray();
    QTest::newRow("small files side by side where sharing gains")
        << smallFiles(50000) << 2 << true << false << 2 << QByteArray();
    // Four folders of 10 items and 10 KiB each, 40 items in all, are not shared unless the count
    // is forced, as the next row does.
    QTest::newRow("too little work") << folders(4, 10, 10240) << 2 << false << false << 0 << QByteArray();
    QTest::newRow("too little work, forced") << folders(4, 10, 10240) << 2 << false << true << 2 << QByteArray();
    // A single entry cannot be parted, so even a forced count leaves one cp.
    QTest::newRow("one folder, forced, only one entry")
        << QList<ScannedEntry>{entry("only", Kind::File, 1, 10)} << 2 << false << true << 0 << QByteArray();
    // One 4 GiB file beside a folder of 3000 bytes would leave one share holding nearly all the
    // bytes.
    QTest::newRow("one heavy file beside tiny ones gains nothing")
        << QList<ScannedEntry>{entry("big", Kind::File, 1, 4096 * MiB), entry("tiny", Kind::Folder, 3, 3000)} << 2
        << false << false << 0 << QByteArray();
    // The 50101 items are 100 inner folders of 501 plus the folder itself. Sharing "all" by its
    // own entries spreads its 100 folders across the shares, with README placed in one of them.
    QTest::newRow("one folder holding the tree goes a level deeper")
        << QList<ScannedEntry>{entry("all", Kind::Folder, 50101, 50000 * 1024, folders(100, 501, 500 * 1024)),
                               entry("README", Kind::File, 1, 100)}
        << 2 << false << false << 2 << QByteArray("all");
    // Going deeper here would only reach 50000 small files, which stay with one cp when the
    // side-by-side flag is off.
    QTest::newRow("a folder of small files a level deeper stays with one cp")
        << QList<ScannedEntry>{entry("all", Kind::Folder, 50001, 50000 * 1024, smallFiles(50000))} << 2 << false
        << false << 0 << QByteArray();
    // The 103 items are 100 small files, two 1 GiB files and the folder itself.
    QTest::newRow("large files a level deeper, small ones together beside them")
        << QList<ScannedEntry>{entry(
               "all", Kind::Folder, 103, 2048 * MiB + 100 * 1024,
               smallFiles(50) +
                   QList<ScannedEntry>{entry("a", Kind::File, 1, 1024 * MiB), entry("b", Kind::File, 1, 1024 * MiB)} +
                   smallFiles(50, "g"))}
        << 2 << false << false << 2 << QByteArray("all");
    // Each of a and b holds half the work, so the top level already shares evenly and no folder is
    // opened.
    QTest::newRow("balanced folders stay at the top")
        << QList<ScannedEntry>{entry("a", Kind::Folder, 5000, 5000 * 1024, folders(10, 500, 500 * 1024)),
                               entry("b", Kind::Folder, 5000, 5000 * 1024, folders(10, 500, 500 * 1024))}
        << 2 << false << false << 2 << QByteArray();
}

void TestCopySplit::plan()
{
    QFETCH(QList<ScannedEntry>, top);
    QFETCH(int, processes);
    QFETCH(bool, sideBySide);
    QFETCH(bool, forced);
    QFETCH(int, shares);
    QFETCH(QByteArray, deeper);
    // The braces fill SplitSettings in column order: cp count, side-by-side flag, forced flag.
    const CopySplit split = planCopySplit(top, {processes, sideBySide, forced});
    QCOMPARE(split.shares.size(), shares);
    // With no shares the plan is one cp, and deeper is not compared.
    if (shares == 0)
        return;
    QCOMPARE(split.deeper, deeper);
    // Every entry once, the folder shared out in its own entries' place.
    QList<QByteArray> expected;
    for (const ScannedEntry &entry : std::as_const(top)) {
        // When deeper is empty no entry's name matches it, so every top-level name is expected as
        // it stands.
        if (entry.name != deeper) {
            expected << entry.name;
            continue;
        }
        for (const ScannedEntry &inner : entry.entries)
            expected << entry.name + '/' + inner.name;
    }
    std::sort(expected.begin(), expected.end());
    QCOMPARE(allPaths(split), expected);
    // No share carries much more than its part.
    if (top.size() >= 10) {
        for (const QList<QByteArray> &share : split.shares)
            QVERIFY2(share.size() <= expected.size() / shares + 2, qPrintable(QString::number(share.size())));
    }
}

void TestCopySplit::sharesKeepEveryEntryOnceInItsOrder()
{
    // Small files and links go together with one cp, each share in the order the entries were read.
    QList<ScannedEntry> top = folders(6, 1000, 1000 * 1024);
    // After both inserts the order is d0, d1, link, d2, notes, d3, d4, d5.
    top.insert(2, entry("link", Kind::Other, 1, 0));
    top.insert(4, entry("notes", Kind::File, 1, 10));
    const CopySplit split = planCopySplit(top, {2, false, true});
    QCOMPARE(split.shares.size(), 2);
    for (const QList<QByteArray> &share : split.shares) {
        QList<qsizetype> order;
        for (const QByteArray &path : share)
            order << std::find_if(top.cbegin(), top.cend(), [&](const ScannedEntry &e) { return e.name == path; }) -
                         top.cbegin();
        QVERIFY(std::is_sorted(order.cbegin(), order.cend()));
    }
    const auto withLink = std::find_if(split.shares.cbegin(), split.shares.cend(),
                                       [](const QList<QByteArray> &share) { return share.contains("link"); });
    QVERIFY(withLink->contains("notes"));
}

void TestCopySplit::deeperSplitOnlyWhereCpMakesTheFolderInOneStep_data()
{
    // merged means the destination already holds the folder, so cp does not make it; the last row
    // shows that only then may a read-only folder go deeper.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("merged");
    QTest::addColumn<bool>("deeper");
    QTest::newRow("rwxr-xr-x") << 0755 << false << true;
    QTest::newRow("rwx------") << 0700 << false << true;
    QTest::newRow("read-only: cp adds write permission while filling it") << 0555 << false << false;
    QTest::newRow("set-group-ID: cp sets it after") << 02755 << false << false;
    QTest::newRow("sticky") << 01777 << false << false;
    QTest::newRow("read-only, merged into a folder that is there") << 0555 << true << true;
}

void TestCopySplit::deeperSplitOnlyWhereCpMakesTheFolderInOneStep()
{
    QFETCH(int, mode);
    QFETCH(bool, merged);
    QFETCH(bool, deeper);
    // The 1001 items are ten inner folders of 100 plus the folder itself. Since it is the only top
    // entry, a split can come only from opening it.
    ScannedEntry all = entry("all", Kind::Folder, 1001, 1000 * 1024, folders(10, 100, 100 * 1024));
    all.mode = mode_t(mode);
    all.merged = merged;
    const CopySplit split = planCopySplit({all}, {2, false, true});
    // With a single top entry, refusing to go deeper leaves one cp, so isSplit follows the deeper
    // column.
    QCOMPARE(split.isSplit(), deeper);
    QCOMPARE(split.deeper, deeper ? QByteArray("all") : QByteArray());
    // deeperIsNew holds only for a folder opened deeper that the destination does not have yet,
    // which is the case where the folder is made ahead of cp.
    QCOMPARE(split.deeperIsNew, deeper && !merged);
}

void TestCopySplit::quotingMatchesCp_data()
{
    QTest::addColumn<QByteArray>("name");
    // The names mix spaces, both quote marks, shell characters, control characters, a leading
    // dash, backslashes, non-ASCII text and escaped bytes; each row is named by its raw name.
    for (const char *name :
         {"plain", "with space", "it's", "it's é", "it's $x", "a'b\"c", "a!b'",  "tab\tx",   "new\nline", "\033",
          "x\\y",  "x\\y'",      "é ü",  "$(x)",   "-x",      "e\001f", "z\377", "\302\200", "日本語",    "q'\tx"})
        QTest::newRow(name) << QByteArray(name);
}

// The line planned for a folder made ahead of cp is the one cp itself prints, or none.
void TestCopySplit::quotingMatchesCp()
{
    QFETCH(QByteArray, name);
    QTemporaryDir root;
    const QByteArray source = QFile::encodeName(root.filePath(QStringLiteral("s")));
    const QByteArray destination = QFile::encodeName(root.filePath(QStringLiteral("d")));
    // The source holds one folder named name, so the glob below expands to exactly that path.
    QVERIFY(makeFolder(source) && makeFolder(destination) && makeFolder(source + '/' + name));
    // Through the shell's glob, since a name that is not UTF-8 would not survive as an argument.
    QProcess cp;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The locale is fixed so that cp's quoting of names in its -v line does not depend on the
    // caller's settings.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    cp.setProcessEnvironment(environment);
    // -t names the destination before the sources, and -- keeps a name such as -x from being read
    // as an option.
    cp.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cp -R -v -t \"$1\" -- \"$2\"/*"),
                                    QStringLiteral("sh"), QFile::decodeName(destination), QFile::decodeName(source)});
    QVERIFY(cp.waitForFinished(10000) && cp.exitCode() == 0);
    // trimmed drops the newline that ends cp's line.
    const QString printed = QString::fromUtf8(cp.readAllStandardOutput()).trimmed();
    const QString planned = cpCopiedLine(source + '/' + name, destination + '/' + name);
    // An empty planned line leaves the line to cp; the else branch allows that only for names
    // holding a single quote.
    if (!planned.isEmpty())
        QCOMPARE(planned, printed);
    else
        QVERIFY2(name.contains('\''), "only a name with a single quote may be left to cp");
}

void TestCopySplit::storageOfThisMachine()
{
    // tmpfs has no block device, and spins nothing.
    struct stat memory;
    QVERIFY(::stat("/dev/shm", &memory) == 0);
    // blockDeviceOf gives 0 for the tmpfs device number, and the two probes below treat tmpfs as
    // not spinning and as shared side by side.
    QCOMPARE(blockDeviceOf(memory.st_dev), dev_t(0));
    QVERIFY(!isOnSpinningDisk("/dev/shm"));
    QVERIFY(sharesSideBySide("/dev/shm"));
    // Every block device the system lists is judged by its own queue/rotational, partitions by their disk's.
    QDir blocks(QStringLiteral("/sys/block"));
    const QStringList devices = blocks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (devices.isEmpty())
        QSKIP("no block devices are listed here");
    for (const QString &device : devices) {
        // Devices built on other devices list them under slaves and are left out of this check.
        if (!QDir(blocks.filePath(device) + QStringLiteral("/slaves")).isEmpty(QDir::Dirs | QDir::NoDotAndDotDot))
            continue;
        QFile number(blocks.filePath(device) + QStringLiteral("/dev"));
        QFile rotational(blocks.filePath(device) + QStringLiteral("/queue/rotational"));
        if (!number.open(QIODevice::ReadOnly) || !rotational.open(QIODevice::ReadOnly))
            continue;
        // The dev file reads "major:minor". If the colon is missing, value() returns an empty part
        // instead of failing, and toUInt turns that into 0.
        const QList<QByteArray> majorMinor = number.readAll().trimmed().split(':');
        const dev_t id = makedev(majorMinor.value(0).toUInt(), majorMinor.value(1).toUInt());
        QCOMPARE(isRotational(id), rotational.readAll().trimmed() == "1");
        // Partitions appear as subfolders whose names begin with the disk's name, and each must
        // give the same answer as its disk.
        const QStringList parts = QDir(blocks.filePath(device)).entryList({device + QLatin1Char('*')}, QDir::Dirs);
        for (const QString &part : parts) {
            QFile partNumber(blocks.filePath(device) + QLatin1Char('/') + part + QStringLiteral("/dev"));
            if (!partNumber.open(QIODevice::ReadOnly))
                continue;
            const QList<QByteArray> partMajorMinor = partNumber.readAll().trimmed().split(':');
            QCOMPARE(isRotational(makedev(partMajorMinor.value(0).toUInt(), partMajorMinor.value(1).toUInt())),
                     isRotational(id));
        }
    }
    // The root file system's own disk, through its device number.
    struct stat root;
    QVERIFY(::stat("/", &root) == 0);
    const QString rootDisk =
        QFileInfo(QStringLiteral("/sys/dev/block/%1:%2").arg(major(root.st_dev)).arg(minor(root.st_dev)))
            .canonicalFilePath();
    // The comparison runs only where the resolved folder has its own queue/rotational.
    if (!rootDisk.isEmpty() && QFile::exists(rootDisk + QStringLiteral("/queue/rotational"))) {
        QFile flag(rootDisk + QStringLiteral("/queue/rotational"));
        QVERIFY(flag.open(QIODevice::ReadOnly));
        QCOMPARE(isOnSpinningDisk("/"), flag.readAll().trimmed() == "1");
    }
}

void TestCopySplit::scanWeighsEachTopLevelEntry()
{
    QTemporaryDir root;
    const QByteArray source = QFile::encodeName(root.filePath(QStringLiteral("s")));
    const QByteArray destination = QFile::encodeName(root.filePath(QStringLiteral("d")));
    QVERIFY(makeFolder(source) && makeFolder(destination));
    // The destination already has a, so a is merged, while a/inner is not.
    QVERIFY(makeFolder(source + "/a") && makeFolder(source + "/a/inner") && makeFolder(destination + "/a"));
    QVERIFY(writeFile(source + "/a/one", "12345") && writeFile(source + "/a/inner/two", "123") &&
            writeFile(source + "/a/.dot", "1"));
    QVERIFY(writeFile(source + "/b", QByteArray(1000, 'b')) && writeFile(source + "/.top-dot", "left behind"));
    QVERIFY(::symlink("b", (source + "/c").constData()) == 0);
    // clash is a folder in the source but a file in the destination.
    QVERIFY(makeFolder(source + "/clash") && writeFile(destination + "/clash", "a file"));
    // The stop flag stays false, so the scan runs to the end and complete must hold.
    const std::atomic_bool stop{false};
    const MergeScan scan = scanMerge(source, destination, {ExistingFiles::Replace, false}, stop);
    QVERIFY(scan.complete);
    QMap<QByteArray, ScannedEntry> top;
    for (const ScannedEntry &entry : scan.topEntries)
        top.insert(entry.name, entry);
    // QMap sorts the names. .top-dot is not among the top entries, even though the dot file inside
    // a is counted.
    QCOMPARE(top.keys(), (QList<QByteArray>{"a", "b", "c", "clash"}));
    // The merged folder itself is no item; what it holds is, its dot entries too.
    QCOMPARE(top["a"].kind, Kind::Folder);
    QVERIFY(top["a"].merged);
    // The four items are one, inner, inner/two and .dot; the 9 bytes are 5 + 3 + 1.
    QCOMPARE(top["a"].items, 4);
    QCOMPARE(top["a"].bytes, 9);
    QCOMPARE(top["b"].kind, Kind::File);
    QCOMPARE(top["b"].items, 1);
    QCOMPARE(top["b"].bytes, 1000);
    QCOMPARE(top["c"].kind, Kind::Other);
    // A source folder that meets a file at the destination is classed Other and carries no items.
    QCOMPARE(top["clash"].kind, Kind::Other);
    QCOMPARE(top["clash"].items, 0);
    // One level down, each with its own figures.
    QVERIFY(top["a"].entriesKnown);
    QMap<QByteArray, ScannedEntry> inner;
    for (const ScannedEntry &entry : top["a"].entries)
        inner.insert(entry.name, entry);
    QCOMPARE(inner.keys(), (QList<QByteArray>{".dot", "inner", "one"}));
    // inner is not at the destination, so it counts itself and two: 2 items and 3 bytes.
    QCOMPARE(inner["inner"].items, 2);
    QCOMPARE(inner["inner"].bytes, 3);
    QCOMPARE(inner["one"].bytes, 5);
    qint64 items = 0;
    for (const ScannedEntry &entry : scan.topEntries)
        items += entry.items;
    // The top-level figures must add up to the scan's total.
    QCOMPARE(items, scan.items());
}

void TestCopySplit::scanKeepsInnerEntriesOnlyWhileTheTopIsSmall()
{
    QTemporaryDir root;
    const QByteArray source = QFile::encodeName(root.filePath(QStringLiteral("s")));
    const QByteArray destination = QFile::encodeName(root.filePath(QStringLiteral("d")));
    QVERIFY(makeFolder(source) && makeFolder(destination));
    for (int i = 0; i < 20; ++i) {
        const QByteArray folder = source + "/f" + QByteArray::number(i);
        QVERIFY(makeFolder(folder) && writeFile(folder + "/x", "x"));
    }
    const std::atomic_bool stop{false};
    const MergeScan scan = scanMerge(source, destination, {ExistingFiles::Replace, false}, stop);
    QCOMPARE(scan.topEntries.size(), 20);
    for (const ScannedEntry &entry : scan.topEntries) {
        // With 20 top-level entries no inner lists are kept, unlike the four-entry source in the
        // test above.
        QVERIFY(!entry.entriesKnown && entry.entries.isEmpty());
        // Each folder counts itself and its file x, since none of them is at the destination.
        QCOMPARE(entry.items, 2);
    }
}

void TestCopySplit::scanKeepsEveryTopLevelEntryOfAHugeFolder()
{
    // Names of 250 bytes: 13,000 of them once took the scan past what it kept, and such a folder got one cp.
    QTemporaryDir root;
    const QByteArray source = QFile::encodeName(root.filePath(QStringLiteral("s")));
    const QByteArray destination = QFile::encodeName(root.filePath(QStringLiteral("d")));
    QVERIFY(makeFolder(source) && makeFolder(destination));
    const int count = 13000;
    for (int i = 0; i < count; ++i)
        QVERIFY(writeFile(source + '/' + QByteArray::number(i).rightJustified(250, 'n'), "x"));
    const std::atomic_bool stop{false};
    const MergeScan scan = scanMerge(source, destination, {ExistingFiles::Replace, false}, stop);
    QCOMPARE(scan.topEntries.size(), count);
    for (const ScannedEntry &entry : scan.topEntries)
        QVERIFY(entry.kind == Kind::File && entry.items == 1 && entry.bytes == 1);
    // Side-by-side sharing is on, so these small files are spread over 2 cps.
    const CopySplit split = planCopySplit(scan.topEntries, {2, true, false});
    QCOMPARE(split.shares.size(), 2);
    const QList<QByteArray> paths = allPaths(split);
    QCOMPARE(paths.size(), count);
    // A set of count members proves that no path appears twice.
    QCOMPARE(QSet<QByteArray>(paths.cbegin(), paths.cend()).size(), count);
    removeTree(source);
}

void TestCopySplit::processesForTheLoad_data()
{
    QTest::addColumn<int>("cores");
    QTest::addColumn<CpuSample>("before");
    QTest::addColumn<CpuSample>("now");
    QTest::addColumn<int>("processes");
    const CpuSample start = cpu(1000, 500, 10);
    // Two cores over one second of scan: 200 ticks, the scan's own 100 of them.
    QTest::newRow("quiet: the scan took one core") << 2 << start << cpu(1200, 598, 110) << 2;
    // Idle rises by 2 and own by 98, leaving 100 ticks to others, a whole core, so one cp.
    QTest::newRow("a busy loop on the second core") << 2 << start << cpu(1200, 502, 108) << 1;
    QTest::newRow("another cp on the second core, the scan slowed") << 2 << start << cpu(1200, 510, 70) << 1;
    // Others take 200 − 50 − 100 = 50 ticks, half a core, which already means one cp.
    QTest::newRow("half of the second core taken") << 2 << start << cpu(1200, 550, 110) << 1;
    // Others take 200 − 80 − 100 = 20 ticks, a fifth of a core, which still allows two.
    QTest::newRow("a fifth of the second core taken") << 2 << start << cpu(1200, 580, 110) << 2;
    QTest::newRow("four quiet cores") << 4 << start << cpu(1400, 800, 110) << 4;
    // Of 400 ticks, 100 are idle and 100 are the scan's, so others take 200, two cores, leaving
    // two cps.
    QTest::newRow("four cores, two taken") << 4 << start << cpu(1400, 600, 110) << 2;
    // Nothing else runs on the eight cores, yet the count is capped at 4.
    QTest::newRow("eight quiet cores, four at most") << 8 << start << cpu(1800, 1200, 110) << 4;
    QTest::newRow("one core") << 1 << start << cpu(1100, 500, 110) << 1;
    // Ten ticks are too few to judge, so the running-task count decides: 1 gives two cps, 2 gives
    // one.
    QTest::newRow("too short to tell, nothing else runs") << 2 << start << cpu(1010, 505, 15, 1) << 2;
    QTest::newRow("too short to tell, another task runs") << 2 << start << cpu(1010, 505, 15, 2) << 1;
    // Without a start sample the running count decides the same way: 1 allows two cps, 3 gives
    // one.
    QTest::newRow("no sample at the scan's start, quiet") << 2 << CpuSample() << cpu(1200, 598, 110, 1) << 2;
    QTest::newRow("no sample at the scan's start, busy") << 2 << CpuSample() << cpu(1200, 598, 110, 3) << 1;
    // Without a current sample the count falls back to the number of cores.
    QTest::newRow("nothing readable: a cp per core") << 2 << start << CpuSample() << 2;
}

void TestCopySplit::processesForTheLoad()
{
    QFETCH(int, cores);
    QFETCH(CpuSample, before);
    QFETCH(CpuSample, now);
    QFETCH(int, processes);
    // The 4 is the cap on the cp count, as the eight-core row shows.
    QCOMPARE(copyProcessesFor(cores, 4, before, now), processes);
}

void TestCopySplit::readsTheMachinesFigures()
{
    const QByteArray stat = "cpu  100 5 50 800 40 1 2 3 9 9\n"
                            "cpu0 50 2 25 400 20 1 1 2 0 0\n"
                            "intr 12345\n"
                            "procs_running 3\n"
                            "procs_blocked 0\n";
    // The command name in parentheses itself contains parentheses, so the fields must be counted
    // from after the last ')'.
    const QByteArray own = "4242 (a (b) c) S 1 4242 4242 0 -1 4194560 600 0 0 0 17 4 0 0 20 0 3 0 100 0 0\n";
    const CpuSample sample = parseCpuSample(stat, own);
    QVERIFY(sample.valid);
    // The guest times lie inside user and nice already; waiting for a disk leaves the core free.
    QCOMPARE(sample.total, 100 + 5 + 50 + 800 + 40 + 1 + 2 + 3);
    // 840 is the 800 idle ticks plus the 40 spent waiting for a disk.
    QCOMPARE(sample.idle, 840);
    // own is utime 17 plus stime 4, the 14th and 15th fields of the process line.
    QCOMPARE(sample.own, 21);
    QCOMPARE(sample.running, 3);
    // An empty system file, or a process line cut short, yields an invalid sample.
    QVERIFY(!parseCpuSample(QByteArray(), own).valid);
    QVERIFY(!parseCpuSample(stat, "4242 (cut").valid);
    // This machine's own.
    const CpuSample here = sampleCpu();
    QVERIFY(here.valid && here.total > here.idle && here.running >= 1);
}

void TestCopySplit::settingsFollowTheLoadUnlessTheUserSetsTheCount()
{
    if (QThread::idealThreadCount() < 2)
        QSKIP("one core: one cp whatever the load");
    const CpuSample start = cpu(1000, 500, 10);
    // Over 100 ticks per core, idle rises by all but the scan's 100, so nothing else runs; in
    // busy, idle does not rise at all, so other tasks fill every remaining core.
    const CpuSample quiet =
        cpu(1000 + 100 * QThread::idealThreadCount(), 500 + 100 * QThread::idealThreadCount() - 100, 110);
    const CpuSample busy = cpu(1000 + 100 * QThread::idealThreadCount(), 500, 110);
    // tmpfs spins nothing.
    QVERIFY(copySplitSettings("/dev/shm", "/dev/shm", start, quiet).processes >= 2);
    QCOMPARE(copySplitSettings("/dev/shm", "/dev/shm", start, busy).processes, 1);
    // The variable stays set until set leaves scope at the end of the slot; with it, the busy
    // sample still gives 2, and forced marks the count as the user's.
    const ScopedEnvironment set("VARREL_COPY_PROCESSES", "2");
    const SplitSettings forced = copySplitSettings("/dev/shm", "/dev/shm", start, busy);
    QCOMPARE(forced.processes, 2);
    QVERIFY(forced.forced);
}

void TestCopySplit::sourceWithoutFoldersIsOneCpsButForLargeFiles_data()
{
    QTest::addColumn<QList<QByteArray>>("folders");
    QTest::addColumn<SplitSettings>("settings");
    QTest::addColumn<bool>("oneCp");
    // Two cps, small files side by side not shared, count not forced.
    const SplitSettings apart{2, false, false};
    QTest::newRow("files and a link only") << QList<QByteArray>() << apart << true;
    QTest::newRow("a folder") << QList<QByteArray>{"inner"} << apart << false;
    // A folder whose name starts with a dot counts as a folder too.
    QTest::newRow("a hidden folder") << QList<QByteArray>{".hidden"} << apart << false;
    // Side-by-side sharing or a forced count each rule out the one-cp answer, even with no folder.
    QTest::newRow("files side by side shared") << QList<QByteArray>() << SplitSettings{2, true, false} << false;
    QTest::newRow("the user shares") << QList<QByteArray>() << SplitSettings{2, false, true} << false;
    // With one cp chosen, a folder changes nothing.
    QTest::newRow("one cp") << QList<QByteArray>{"inner"} << SplitSettings{1, false, false} << true;
}

// Where files side by side are not shared, a source without a folder at the top leaves nothing to share but large
// files.
void TestCopySplit::sourceWithoutFoldersIsOneCpsButForLargeFiles()
{
    QFETCH(QList<QByteArray>, folders);
    QFETCH(SplitSettings, settings);
    QFETCH(bool, oneCp);
    QTemporaryDir root;
    const QByteArray source = QFile::encodeName(root.filePath(QStringLiteral("s")));
    QVERIFY(makeFolder(source));
    QVERIFY(writeFile(source + "/a", "a") && writeFile(source + "/b", "b"));
    // up points at a folder but is itself a link, so with no folders added the top holds no
    // folder, as the first row expects.
    QVERIFY(::symlink("..", (source + "/up").constData()) == 0);
    for (const QByteArray &folder : folders)
        QVERIFY(makeFolder(source + '/' + folder));
    QCOMPARE(copiesWithOneProcessButForLargeFiles(settings, source), oneCp);
}

QTEST_GUILESS_MAIN(TestCopySplit)
#include "tst_copy_split.moc"
