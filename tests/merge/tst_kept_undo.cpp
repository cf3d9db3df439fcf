/*
 * Tests the undo and the discard of a merge's kept files on small trees built by hand. playMerge
 * writes the kept record through LineSpill and KeptEntries while the destination still holds its
 * old files, and only then renames the replaced files to "name.~1~" and writes the merged entries.
 * endCopy then notes the copy's end, so that order is always record, tree changes, end. Each test
 * then changes the tree as a person might and calls undoMerge or discardKept, checking the
 * UndoReport's counts and problem lines. init points XDG_STATE_HOME into the test's own temporary
 * folder before making KeptRecord::stateFolder(), and cleanup restores it.
 */
#include "merge/logic/copy/copy_list.h"
#include "merge/logic/files/file_identity.h"
#include "merge/logic/keeping/kept_entries.h"
#include "merge/logic/keeping/kept_files.h"
#include "merge/logic/keeping/kept_record.h"
#include "support/raw_files.h"
#include "support/scoped_environment.h"
#include "support/tree_snapshot.h"

#include <QDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

// The undo and the discard of kept files on small hand-made trees, without cp or a window: a merge is played by hand
// (new entries made, replaced files renamed to "name.~1~" and written anew), noted at its end as the program notes a
// copy's end, and then the person does something before Undo.
namespace {

// One played merge: where it happened and its record; the unique_ptr makes Played move-only, and
// merge() returns a reference into the record, so it is valid only while this Played lives.
struct Played
{
    QByteArray root;        // holds the destination and, beside it, what the person keeps elsewhere
    QByteArray destination; // "root/dst"
    std::unique_ptr<KeptRecord> record = std::make_unique<KeptRecord>();

    const KeptMerge &merge() const { return record->merge(); }
};

// Takes the device and inode from lstat, so a link is identified as itself and not its target; a
// missing path gives 0.
quint64 identityAt(const QByteArray &path)
{
    struct stat status;
    return ::lstat(path.constData(), &status) == 0 ? fileIdentity(status.st_dev, status.st_ino) : 0;
}

// Before: dst/old/ holding keep and a, dst/b. The merge makes new/, new/deep/, new/deep/f and old/n, and replaces old/a
// and b, as cp would with --backup=numbered. The record names the destination as given: dst, or a link to it.
Played playMerge(const QByteArray &root, const QByteArray &given = {})
{
    Played played{root, root + "/dst"};
    const QByteArray dst = played.destination;
    makeFolder(dst);
    makeFolder(dst + "/old");
    writeFile(dst + "/old/keep", "mine");
    writeFile(dst + "/old/a", "old a");
    writeFile(dst + "/b", "old b");
    // The folder times recorded next are the ones ageTree leaves here;
    // untouchedMergeComesBackWhole expects their seconds, 1000000000, back after the undo.
    ageTree(dst);

    // The record's entries spill to a file in the state folder: folders with their stat, replaced
    // files with their identity, and new entries by relative name.
    LineSpill entries(KeptRecord::stateFolder());
    struct stat folder;
    ::stat(dst.constData(), &folder);
    // The destination itself is recorded under the empty relative name, which is how undo gets its
    // times back.
    KeptEntries::addFolder(entries.writer(), folder, "");
    ::lstat((dst + "/old").constData(), &folder);
    KeptEntries::addFolder(entries.writer(), folder, "old");
    // Taken before the rename below: rename keeps the inode, so this identity is the one b.~1~
    // will have.
    KeptEntries::addReplaced(entries.writer(), identityAt(dst + "/b"), "b");
    for (const char *made : {"new", "new/deep", "new/deep/f"})
        KeptEntries::addNew(entries.writer(), made);
    KeptEntries::addReplaced(entries.writer(), identityAt(dst + "/old/a"), "old/a");
    KeptEntries::addNew(entries.writer(), "old/n");
    // The record must exist before the tree changes; given lets a test record a link's path
    // instead of dst, and without a record no test can go on.
    if (!played.record->create(root + "/src", given.isEmpty() ? dst : given, entries))
        qFatal("The record could not be written");

    // Each replaced file moves to the first numbered backup name and a new file, with a new inode,
    // takes its place.
    for (const QByteArray replaced : {"b", "old/a"}) {
        ::rename((dst + '/' + replaced).constData(), (dst + '/' + replaced + ".~1~").constData());
        writeFile(dst + '/' + replaced, "merged " + replaced);
    }
    // The four made entries, matching the addNew calls above.
    makeFolder(dst + "/new");
    makeFolder(dst + "/new/deep");
    writeFile(dst + "/new/deep/f", "merged f");
    writeFile(dst + "/old/n", "merged n");
    return played;
}

// As the program notes a copy's end. backups: what cp reported keeping that the scan did not foresee.
void endCopy(Played &played, const QList<std::pair<QByteArray, QByteArray>> &backups = {})
{
    // The end is noted with the backups cp reported that the record did not foresee, then the
    // record is marked ended; every undo below comes after this.
    recordCopyEnd(played.merge(), {}, backups);
    played.record->markEnded();
}

// A later change: a moment after the copy's end on any clock the file system uses.
void later()
{
    QTest::qSleep(20);
}

// Joins problem lines into one failure message.
QString joined(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

// Matches problem lines by substring, since they hold full paths around the names tested.
bool anyContains(const QStringList &lines, const char *text)
{
    return std::any_of(lines.cbegin(), lines.cend(),
                       [text](const QString &line) { return line.contains(QLatin1String(text)); });
}

} // namespace

class TestKeptUndo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void untouchedMergeComesBackWhole();
    void largeMergeComesBackWhole();
    void movedDestinationIsRefused();
    void linkInThePathIsNotFollowed();
    void changesAfterTheCopysEndAreTheUsers();
    void missingKeptFileIsNamed();
    void keptFileIsFoundAsCpKeptIt();
    void destinationGivenAsLinkGetsTheFolderTimes();
    void hostileRecordIsRefusedWhole_data();
    void hostileRecordIsRefusedWhole();
    void discardNamesWhatStays();
    void copyAgainTakesOnlyUnchangedCopies();

private:
    // A fresh temporary folder for each test, made in init.
    std::unique_ptr<QTemporaryDir> m_root;
    QByteArray m_path;
    std::unique_ptr<ScopedEnvironment> m_state;
};

void TestKeptUndo::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    m_path = QFile::encodeName(m_root->path());
    // Kept until cleanup so that every record of this test is written under m_path/state.
    m_state = std::make_unique<ScopedEnvironment>("XDG_STATE_HOME", m_path + "/state");
    QVERIFY(QDir().mkpath(KeptRecord::stateFolder()));
}

void TestKeptUndo::cleanup()
{
    // The environment is put back before the tree holding the state folder is removed.
    m_state.reset();
    removeTree(m_path);
}

void TestKeptUndo::untouchedMergeComesBackWhole()
{
    Played played = playMerge(m_path);
    endCopy(played);
    const KeptCounts counts = keptCounts(played.merge());
    // Made: new, new/deep, new/deep/f and old/n; replaced: b and old/a.
    QCOMPARE(counts.made, 4);
    QCOMPARE(counts.replaced, 2);

    const UndoReport report = undoMerge(played.merge());
    QVERIFY2(report.problems.isEmpty(), qPrintable(joined(report.problems)));
    QCOMPARE(report.removed, 4);
    QCOMPARE(report.restored, 2);
    const QByteArray dst = played.destination;
    // The backups and every made entry are gone; only what stood before the merge is left.
    QCOMPARE(treeSnapshot(dst).keys(), (QList<QByteArray>{"", "b", "old", "old/a", "old/keep"}));
    QCOMPARE(readFile(dst + "/old/a"), QByteArray("old a"));
    // The folders have their times back.
    struct stat folder;
    ::stat(dst.constData(), &folder);
    QCOMPARE(folder.st_mtim.tv_sec, 1000000000);
    ::stat((dst + "/old").constData(), &folder);
    QCOMPARE(folder.st_mtim.tv_sec, 1000000000);
}

// Enough entries for the record to be read in many blocks, and for the copy's end to note it in two halves at once.
void TestKeptUndo::largeMergeComesBackWhole()
{
    const QByteArray dst = m_path + "/dst";
    constexpr int kFolders = 10;
    constexpr int kFiles = 900;
    makeFolder(dst);
    // Only even-numbered files exist before the merge, so the odd ones are recorded as new.
    for (int folder = 0; folder < kFolders; ++folder) {
        makeFolder(dst + "/old" + QByteArray::number(folder));
        for (int file = 0; file < kFiles; file += 2)
            writeFile(dst + "/old" + QByteArray::number(folder) + "/file" + QByteArray::number(file), "old");
    }
    ageTree(dst);
    const auto before = treeSnapshot(dst);

    // Into each old folder the merge writes every file, over each even one; beside them, new folders.
    LineSpill entries(KeptRecord::stateFolder());
    struct stat status;
    ::stat(dst.constData(), &status);
    KeptEntries::addFolder(entries.writer(), status, "");
    for (int folder = 0; folder < kFolders; ++folder) {
        const QByteArray old = "old" + QByteArray::number(folder);
        ::stat((dst + '/' + old).constData(), &status);
        KeptEntries::addFolder(entries.writer(), status, old);
        for (int file = 0; file < kFiles; ++file) {
            const QByteArray path = old + "/file" + QByteArray::number(file);
            if (file % 2 == 0)
                KeptEntries::addReplaced(entries.writer(), identityAt(dst + '/' + path), path);
            else
                KeptEntries::addNew(entries.writer(), path);
        }
        KeptEntries::addNew(entries.writer(), "new" + QByteArray::number(folder));
        for (int file = 0; file < kFiles / 3; ++file)
            KeptEntries::addNew(entries.writer(),
                                "new" + QByteArray::number(folder) + "/file" + QByteArray::number(file));
    }
    Played played{m_path, dst};
    QVERIFY(played.record->create(m_path + "/src", dst, entries));
    for (int folder = 0; folder < kFolders; ++folder) {
        const QByteArray old = dst + "/old" + QByteArray::number(folder) + "/file";
        for (int file = 0; file < kFiles; ++file) {
            if (file % 2 == 0)
                ::rename((old + QByteArray::number(file)).constData(),
                         (old + QByteArray::number(file) + ".~1~").constData());
            writeFile(old + QByteArray::number(file), "merged");
        }
        makeFolder(dst + "/new" + QByteArray::number(folder));
        for (int file = 0; file < kFiles / 3; ++file)
            writeFile(dst + "/new" + QByteArray::number(folder) + "/file" + QByteArray::number(file), "merged");
    }
    endCopy(played);
    const KeptCounts counts = keptCounts(played.merge());
    // Per folder: 450 odd files, 1 new folder and 300 files in it, 751; times 10 folders gives
    // 7510. Replaced: 10 times 450, 4500.
    QCOMPARE(counts.made, kFolders * (kFiles / 2 + 1 + kFiles / 3));
    QCOMPARE(counts.replaced, kFolders * kFiles / 2);

    const UndoReport report = undoMerge(played.merge());
    QVERIFY2(report.problems.isEmpty(), qPrintable(joined(report.problems)));
    QCOMPARE(report.removed, counts.made);
    QCOMPARE(report.restored, counts.replaced);
    // The whole snapshot, times included, equals the one taken before the record was written.
    QCOMPARE(treeSnapshot(dst), before);
}

void TestKeptUndo::movedDestinationIsRefused()
{
    Played played = playMerge(m_path);
    endCopy(played);
    // The merged folder is renamed, and another, holding the only copies of older photos, takes its name.
    ::rename(played.destination.constData(), (m_path + "/dst-merged").constData());
    makeFolder(played.destination);
    makeFolder(played.destination + "/new");
    writeFile(played.destination + "/new/photo", "only copy");
    writeFile(played.destination + "/b", "other b");
    const auto before = treeSnapshot(played.destination);

    // Both calls run before the loop; each must refuse because the folder at the recorded path is
    // not the one recorded, and must touch nothing.
    for (const UndoReport &report : {undoMerge(played.merge()), discardKept(played.merge())}) {
        QVERIFY(report.refused);
        QCOMPARE(report.removed + report.restored, 0);
        QVERIFY2(anyContains(report.problems, "no longer at"), qPrintable(joined(report.problems)));
    }
    QCOMPARE(treeSnapshot(played.destination), before);
    // The kept file stays in the moved folder, where the merge really happened.
    QVERIFY(pathExists(m_path + "/dst-merged/b.~1~"));
}

void TestKeptUndo::linkInThePathIsNotFollowed()
{
    Played played = playMerge(m_path);
    endCopy(played);
    // The merge's new/ becomes a link to a folder of the person's own of the same shape.
    const QByteArray elsewhere = m_path + "/elsewhere";
    makeFolder(elsewhere);
    makeFolder(elsewhere + "/deep");
    writeFile(elsewhere + "/deep/f", "theirs");
    removeTree(played.destination + "/new");
    // The link has the same shape as the merge's new/, so only not following it keeps
    // elsewhere/deep/f.
    QCOMPARE(::symlink(elsewhere.constData(), (played.destination + "/new").constData()), 0);

    const UndoReport report = undoMerge(played.merge());
    QCOMPARE(readFile(elsewhere + "/deep/f"), QByteArray("theirs"));
    QVERIFY(pathExists(played.destination + "/new"));
    // The link is reported and left, while the remaining entries are still undone.
    QVERIFY2(anyContains(report.problems, "dst/new"), qPrintable(joined(report.problems)));
    // The rest is taken back.
    QCOMPARE(readFile(played.destination + "/b"), QByteArray("old b"));
    QVERIFY(!pathExists(played.destination + "/old/n"));
}

void TestKeptUndo::changesAfterTheCopysEndAreTheUsers()
{
    Played played = playMerge(m_path);
    endCopy(played);
    later();
    // During the check, or after Copy Again: these edits are the person's, whatever ran since.
    QFile appended(QFile::decodeName(played.destination + "/b"));
    QVERIFY(appended.open(QIODevice::Append));
    appended.write(" and more");
    appended.close();
    writeFile(played.destination + "/old/n", "edited n");
    // Copy Again's own copy is the merge's again.
    ::unlink((played.destination + "/new/deep/f").constData());
    writeFile(played.destination + "/new/deep/f", "copied again");
    // Marking this copy as the merge's own lets undo remove new/ as a whole, as checked below.
    recordCopiedAgain(played.merge(), {played.destination + "/new/deep/f"});

    const UndoReport report = undoMerge(played.merge());
    // b's later edit is the person's, so b is not restored and its backup b.~1~ stays beside it.
    QCOMPARE(readFile(played.destination + "/b"), QByteArray("merged b and more"));
    QCOMPARE(readFile(played.destination + "/b.~1~"), QByteArray("old b"));
    QCOMPARE(readFile(played.destination + "/old/n"), QByteArray("edited n"));
    QVERIFY(!pathExists(played.destination + "/new"));
    // Exactly two problems: dst/b and dst/old/n, the entries the person changed.
    QCOMPARE(report.problems.size(), 2);
    QVERIFY(anyContains(report.problems, "dst/b") && anyContains(report.problems, "dst/old/n"));
}

void TestKeptUndo::missingKeptFileIsNamed()
{
    Played played = playMerge(m_path);
    endCopy(played);
    ::rename((played.destination + "/b.~1~").constData(), (played.destination + "/b.saved").constData());

    const UndoReport report = undoMerge(played.merge());
    // Only old/a comes back; b's backup no longer has its name.
    QCOMPARE(report.restored, 1);
    QVERIFY2(anyContains(report.problems, "was not found") && anyContains(report.problems, "dst/b"),
             qPrintable(joined(report.problems)));
    // The merge's b stays: without its original, removing it would leave nothing.
    QCOMPARE(readFile(played.destination + "/b"), QByteArray("merged b"));
}

void TestKeptUndo::keptFileIsFoundAsCpKeptIt()
{
    const QByteArray dst = m_path + "/dst";
    makeFolder(dst);
    writeFile(dst + "/a", "counted");
    writeFile(dst + "/b", "counted");
    // The identities of the files as the scan saw them, sorted, for unforeseenBackups below.
    const QList<quint64> replaced = [&] {
        QList<quint64> identities{identityAt(dst + "/a"), identityAt(dst + "/b")};
        std::sort(identities.begin(), identities.end());
        return identities;
    }();
    LineSpill entries(KeptRecord::stateFolder());
    // Recorded before the editor's save, so a's identity here is that of the file the save then
    // replaces.
    KeptEntries::addReplaced(entries.writer(), identityAt(dst + "/a"), "a");
    KeptEntries::addReplaced(entries.writer(), identityAt(dst + "/b"), "b");
    Played played{m_path, dst};
    QVERIFY(played.record->create(m_path + "/src", dst, entries));
    // An editor saves a between the count and Start: a new file under the same name, which cp then keeps. b is kept
    // as the scan saw it.
    writeFile(dst + "/a.new", "saved by the editor");
    ::rename((dst + "/a.new").constData(), (dst + "/a").constData());
    for (const QByteArray name : {"a", "b"}) {
        ::rename((dst + '/' + name).constData(), (dst + '/' + name + ".~1~").constData());
        writeFile(dst + '/' + name, "merged");
    }
    // Only cp's word names the editor's file; the reports are many, and read in two halves.
    LineSpill reports(KeptRecord::stateFolder());
    // 5000 foreseen lines for b ahead of the single line for a, so that a's line is read in the
    // second half.
    for (int line = 0; line < 5000; ++line)
        reports.writer().append(backupLine(dst + "/b", dst + "/b.~1~"));
    reports.writer().append(backupLine(dst + "/a", dst + "/a.~1~"));
    QVERIFY(reports.flush());
    const QList<std::pair<QByteArray, QByteArray>> unforeseen = unforeseenBackups(reports.fd(), replaced);
    // b's backup has a recorded identity and is left out; a's, a new inode after the editor's
    // save, is the only one returned.
    QCOMPARE(unforeseen, (QList<std::pair<QByteArray, QByteArray>>{{dst + "/a", dst + "/a.~1~"}}));
    endCopy(played, unforeseen);

    const UndoReport report = undoMerge(played.merge());
    QVERIFY2(report.problems.isEmpty(), qPrintable(joined(report.problems)));
    QCOMPARE(report.restored, 2);
    // Undo puts back the file cp kept, which is the editor's save, not what the scan counted.
    QCOMPARE(readFile(dst + "/a"), QByteArray("saved by the editor"));
    QCOMPARE(readFile(dst + "/b"), QByteArray("counted"));
    QVERIFY(!pathExists(dst + "/a.~1~") && !pathExists(dst + "/b.~1~"));
}

void TestKeptUndo::destinationGivenAsLinkGetsTheFolderTimes()
{
    const QByteArray link = m_path + "/link";
    QCOMPARE(::symlink("dst", link.constData()), 0);
    Played played = playMerge(m_path, link);
    // The link's own times, set without following it, must survive the undo unchanged.
    const timespec linkTimes[2] = {{1100000000, 0}, {1100000000, 0}};
    ::utimensat(AT_FDCWD, link.constData(), linkTimes, AT_SYMLINK_NOFOLLOW);
    endCopy(played);

    const UndoReport report = undoMerge(played.merge());
    QVERIFY2(report.problems.isEmpty(), qPrintable(joined(report.problems)));
    struct stat status;
    ::stat(played.destination.constData(), &status);
    // The folder times go to the folder the link points at, not to the link.
    QCOMPARE(status.st_mtim.tv_sec, 1000000000);
    ::lstat(link.constData(), &status);
    QCOMPARE(status.st_mtim.tv_sec, 1100000000);
}

void TestKeptUndo::hostileRecordIsRefusedWhole_data()
{
    QTest::addColumn<QByteArray>("record");
    // Each row below breaks one rule of an otherwise valid record; DST and FOLDER are filled in by
    // the test, and "%2F" encodes a slash inside a name.
    const QByteArray header = "Varrel kept files 3\nsource /src\n";
    const QByteArray folder = "folder FOLDER\n";
    QTest::newRow("no destination") << header + folder + "N a\n";
    QTest::newRow("destination relative") << header + "destination dst\n" + folder + "N a\n";
    QTest::newRow("no folder identity") << header + "destination /\nN a\n";
    QTest::newRow("parent in a path") << header + "destination DST\n" + folder + "N ../outside/precious.txt\n";
    QTest::newRow("parent in a folder's times") << header + "destination DST\n" + folder + "T 1 0 0 0 0 ..%2Foutside\n";
    QTest::newRow("absolute path") << header + "destination DST\n" + folder + "N /etc/passwd\n";
    QTest::newRow("empty part") << header + "destination DST\n" + folder + "N a//b\n";
    QTest::newRow("kept name with a slash") << header + "destination DST\n" + folder + "K 1 a ..%2Fx\n";
    QTest::newRow("unknown line") << header + "destination DST\n" + folder + "X a\n";
    QTest::newRow("bad number") << header + "destination DST\n" + folder + "R zz a\n";
    QTest::newRow("a header line among the entries") << header + "destination DST\n" + folder + "N a\ndestination /\n";
    QTest::newRow("two ends") << header + "destination DST\n" + folder + "N a\nended 1 0\nended 2 0\n";
    QTest::newRow("an older record's lines")
        << QByteArray(header).replace(" 3\n", " 2\n") + "destination DST\n" + folder + "N a\n";
}

void TestKeptUndo::hostileRecordIsRefusedWhole()
{
    QFETCH(QByteArray, record);
    const QByteArray dst = m_path + "/dst";
    makeFolder(dst);
    writeFile(m_path + "/outside", "precious");
    // FOLDER becomes the real identity of dst, so only the row's own fault is left to refuse.
    record.replace("DST", dst).replace("FOLDER", folderIdentity(dst)->text());
    QVERIFY(QDir().mkpath(KeptRecord::stateFolder()));
    const QString path = KeptRecord::stateFolder() + QStringLiteral("/merge-hostile.record");
    QVERIFY(writeFile(QFile::encodeName(path), record));

    KeptRecord kept;
    // adopt rejects the whole record, holds nothing, and lists the file as abandoned.
    QVERIFY(!kept.adopt(path));
    QVERIFY(!kept.exists());
    // Left where it is, and not held.
    QCOMPARE(KeptRecord::abandoned(), QStringList{path});
    // No row's path reached the file outside the destination.
    QCOMPARE(readFile(m_path + "/outside"), QByteArray("precious"));
}

void TestKeptUndo::discardNamesWhatStays()
{
    Played played = playMerge(m_path);
    endCopy(played);
    const QByteArray stuck = played.destination + "/b.~1~";
    // Without an immutable flag the backup could be removed, and the test would prove nothing.
    if (!setImmutable(stuck, true))
        QSKIP("The file system here cannot make a file immutable (FS_IMMUTABLE_FL needs root and support)");
    const UndoReport report = discardKept(played.merge());
    // Cleared before the checks so cleanup can remove the file even when a check fails.
    setImmutable(stuck, false);
    // One removed: old/a.~1~; b.~1~ stays and is named among the problems.
    QCOMPARE(report.removed, 1);
    QVERIFY2(anyContains(report.problems, "b.~1~"), qPrintable(joined(report.problems)));
    QVERIFY(pathExists(stuck));
    QVERIFY(!pathExists(played.destination + "/old/a.~1~"));
}

void TestKeptUndo::copyAgainTakesOnlyUnchangedCopies()
{
    const QByteArray dst = m_path + "/dst";
    makeFolder(dst);
    writeFile(dst + "/faulty", "bad");
    writeFile(dst + "/saved", "bad");
    CopyPairs pairs;
    // Each pair is added with the size 3 of the "bad" content written above.
    QVERIFY(pairs.add("/src/faulty", dst + "/faulty", 3));
    QVERIFY(pairs.add("/src/saved", dst + "/saved", 3));
    QVERIFY(pairs.finish());
    // The person saves a file of their own under the faulty copy's name after the check.
    writeFile(dst + "/saved.new", "mine");
    ::rename((dst + "/saved.new").constData(), (dst + "/saved").constData());

    QList<QByteArray> changed;
    // unchanged() keeps the pairs whose destinations are still the checked copies and lists the
    // others in changed; the person's own save under the name "saved" must not be copied over.
    const std::shared_ptr<CopyPairs> again = pairs.unchanged(&changed);
    QCOMPARE(again->count(), 1);
    QCOMPARE(again->destinations(), QList<QByteArray>{dst + "/faulty"});
    QCOMPARE(changed, QList<QByteArray>{dst + "/saved"});
}

QTEST_GUILESS_MAIN(TestKeptUndo)
#include "tst_kept_undo.moc"
