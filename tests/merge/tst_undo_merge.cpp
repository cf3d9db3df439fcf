/*
 * Builds source and destination trees from short entry lists, runs merges with Keep Replaced Files
 * on through MergeFixture, and then undoes, discards, stops, copies again or kills the merge. Each
 * test compares tree snapshots or single files with what they were before the merge. init gives
 * every test its own XDG_STATE_HOME, so KeptRecord state does not carry from one test to the next.
 * initTestCase enters private mounts once, and only the full-disk test needs them. keepingMerge
 * must run before undo, and undo expects the fixture to see a second end.
 */
#include "merge/logic/keeping/kept_record.h"
#include "merge/logic/scan/merge_scan.h"
#include "merge/main_window.h"
#include "merge/merge_keeping.h"
#include "merge/merge_menu.h"
#include "merge/merge_run.h"
#include "merge/undo_merge.h"
#include "support/large_file.h"
#include "support/merge_fixture.h"
#include "support/modal_answer.h"
#include "support/private_mount.h"
#include "support/raw_files.h"
#include "support/scoped_environment.h"
#include "support/tree_snapshot.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

// Keeping replaced files and taking a merge back, on real folders: the destination after Undo must equal, entry for
// entry, what it was before the merge, times of folders included.
namespace {

using Tree = QMap<QByteArray, QByteArray>;

// A socket bound at path and let go: the entry stays.
void makeSocket(const QByteArray &path)
{
    // Zero-initialised, so sun_path still ends in a NUL after at most all but its last byte are
    // filled below.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path longer than sun_path is cut short, so the socket would be bound under a shorter name.
    std::memcpy(address.sun_path, path.constData(), std::min(sizeof address.sun_path - 1, std::size_t(path.size())));
    const int bound = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ::bind(bound, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::close(bound);
}

// A fixture's folders, written as "path=content" for a file, "path/" for a folder, "path->target" for a link,
// "path|pipe" and "path|socket".
void build(const QByteArray &root, const QList<QByteArray> &entries)
{
    // The root comes first so that every entry below lands inside it.
    makeFolder(root);
    for (const QByteArray &entry : entries) {
        // The suffix tests come before the '/' and "->" tests: "sub/s|socket" ends in neither '/'
        // nor holds "->", and it becomes a socket named "sub/s" once the 7 characters of "|socket"
        // are chopped. A link needs "->" after at least one character.
        if (entry.endsWith("|pipe")) {
            ::mkfifo((root + '/' + entry.chopped(5)).constData(), 0644);
        } else if (entry.endsWith("|socket")) {
            makeSocket(root + '/' + entry.chopped(7));
        } else if (entry.endsWith('/')) {
            // "old/" becomes the folder "old".
            makeFolder(root + '/' + entry.chopped(1));
        } else if (const qsizetype arrow = entry.indexOf("->"); arrow > 0) {
            ::symlink(entry.mid(arrow + 2).constData(), (root + '/' + entry.left(arrow)).constData());
        } else {
            // Any other entry is a file, named by what comes before the first '=' with the rest as
            // its content: "old/b=new" writes "new" to root/old/b. With no '=', indexOf gives -1,
            // and both left(-1) and mid(0) give the whole entry.
            const qsizetype equals = entry.indexOf('=');
            writeFile(root + '/' + entry.left(equals), entry.mid(equals + 1));
        }
    }
}

// AT_SYMLINK_NOFOLLOW sets a link's own times rather than its target's.
void setModified(const QByteArray &path, time_t seconds)
{
    // Access time first, modification time second, both to whole seconds.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW);
}

// Every error line of the outcome, in order, or an empty list when outcome.errors is null, because
// the loop condition then fails at once.
QStringList errorLines(const MergeOutcome &outcome)
{
    QStringList lines;
    for (qsizetype index = 0; outcome.errors && index < outcome.errors->lineCount(); ++index)
        lines << outcome.errors->line(index);
    return lines;
}

// The entries that differ, each with what it was and what it is, for a failure's message.
QByteArray differences(const Tree &before, const Tree &after)
{
    QByteArray said;
    QSet<QByteArray> names(before.keyBegin(), before.keyEnd());
    for (auto name = after.keyBegin(); name != after.keyEnd(); ++name)
        names.insert(*name);
    // QSet has no fixed order, so the lines of the message can come in any order. Values are cut
    // to 40 bytes so a large file does not flood the message.
    for (const QByteArray &name : std::as_const(names)) {
        if (before.value(name) != after.value(name))
            said += "\"" + name + "\": " + before.value(name, "<none>").left(40) + " -> " +
                    after.value(name, "<none>").left(40) + '\n';
    }
    return said;
}

// Answers the next question with a key once it is up, as a person at the keyboard would, and keeps its text. Belongs to
// the scope that made it, like ModalAnswer.
class KeyAnswer
{
public:
    // The lambda captures this, so the timer must not outlive the object; it does not, being a
    // member. Polling fires only while some event loop runs, such as the modal window's own.
    explicit KeyAnswer(Qt::Key key)
    {
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this, key] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            // Stopped before the key is sent: the key may close the modal window, and a later
            // modal one must not be answered as well.
            m_poll.stop();
            // The question stays empty when the modal window has no label with that name, which
            // the last check of undoAsksFirst would catch.
            if (const auto *text = modal->findChild<QLabel *>(QStringLiteral("StaticText1")))
                m_question = text->text();
            QTest::keyClick(modal, key);
        });
        m_poll.start(10);
    }
    // True only after a key was sent, since only that path stops the timer.
    bool answered() const { return !m_poll.isActive(); }
    QString question() const { return m_question; }

private:
    QTimer m_poll;
    QString m_question;
};

// Counts cp's numbered form "name.~N~". QDir::System takes in pipes and sockets too, and names
// starting with a dot are left out because QDir::Hidden is not given.
int keptFilesIn(const QByteArray &folder)
{
    return QDir(QFile::decodeName(folder)).entryList({QStringLiteral("*.~*~")}, QDir::Files | QDir::System).size();
}

} // namespace

// Qt Test runs initTestCase once and init before each test. Every test but
// keptFilesCountAsUsedSpace and keepingIsBusyUntilItsEndIsTold makes its own MergeFixture, which
// ends with the test.
class TestUndoMerge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void undoPutsBackEverything_data();
    void undoPutsBackEverything();
    void changedAfterMergeSurvives();
    void stopPutsBackTheFileBeingWritten();
    void fullDiskFailureIsUndone();
    void discardRemovesKeptFiles();
    void nextMergeAndQuitRemoveKeptFiles();
    void abnormalEndIsOfferedAtNextStart();
    void keptFilesCountAsUsedSpace();
    void keepingIsBusyUntilItsEndIsTold();
    void undoAsksFirst();
    void editsAfterTheCopysEndSurviveCheckAndCopyAgain();
    void copyAgainLeavesAFileSavedSinceTheCheck();
    void startSaysWhenKeptFilesCouldNotGo();
    void movedDestinationIsRefused();
    void missingKeptFileMakesTheUndoPartial();

private:
    // A merge with Keep Replaced Files on; true when it ended as expected.
    bool keepingMerge(MergeFixture &fixture, const QByteArray &source, const QByteArray &destination,
                      ExistingFiles rule = ExistingFiles::Replace, bool keepTimes = false);
    bool undo(MergeFixture &fixture);
    // Empty when the private mounts were entered, otherwise the reason they were not, which
    // fullDiskFailureIsUndone gives when it skips.
    QString m_mountRefusal;
    // The folder XDG_STATE_HOME points at during one test.
    std::unique_ptr<QTemporaryDir> m_state;
    // Holds the variable's change while it lives; resetting it drops the change.
    std::unique_ptr<ScopedEnvironment> m_stateHome;
};

void TestUndoMerge::initTestCase()
{
    // Before any thread exists, so that the copy's worker threads see the mounts too.
    m_mountRefusal = enterPrivateMounts();
}

void TestUndoMerge::init()
{
    // Every test has a state folder of its own: a record left behind must not reach the next.
    m_stateHome.reset();
    // The override is already gone when this assignment destroys the previous test's folder, so
    // the variable never names a folder that has been removed.
    m_state = std::make_unique<QTemporaryDir>();
    m_stateHome = std::make_unique<ScopedEnvironment>("XDG_STATE_HOME", QFile::encodeName(m_state->path()));
}

// Short-circuits in order: folders taken, merge started, merge ended within 60 s, kept files
// reported. A merge that failed still passes if it kept files. startSaysWhenKeptFilesCouldNotGo
// relies on a false result when the merge does not start.
bool TestUndoMerge::keepingMerge(MergeFixture &fixture, const QByteArray &source, const QByteArray &destination,
                                 ExistingFiles rule, bool keepTimes)
{
    fixture.items()->keepItem()->setChecked(true);
    fixture.items()->keepTimesItem()->setChecked(keepTimes);
    fixture.items()->ruleItem(rule)->setChecked(true);
    return fixture.takeFolders(source, destination) && fixture.merge() && fixture.waitForEnd(60000) &&
           fixture.run()->hasKeptFiles();
}

// true only when every step holds: the item was triggered, the question was answered, the run was
// in Undoing right after the answer, it ended, no kept files are left, and the Undo item is off.
// movedDestinationIsRefused expects false.
bool TestUndoMerge::undo(MergeFixture &fixture)
{
    QAction *undoItem = fixture.items()->undoItem();
    // Called before the trigger, as for Discard and Copy Again, so the end awaited below is the
    // undo's and not the merge's that came before.
    fixture.expectAnotherEnd();
    // The question before an undo, answered with Undo.
    const ModalAnswer undoIt(QStringLiteral("PushButton3_1"));
    return MergeFixture::triggerEnabled(undoItem) && undoIt.answered() &&
           fixture.run()->state() == MergeRun::State::Undoing && fixture.waitForEnd() &&
           !fixture.run()->hasKeptFiles() && !undoItem->isEnabled();
}

void TestUndoMerge::undoPutsBackEverything_data()
{
    QTest::addColumn<QList<QByteArray>>("source");
    QTest::addColumn<QList<QByteArray>>("destination");
    QTest::addColumn<ExistingFiles>("rule");
    QTest::addColumn<bool>("succeeds");
    // Shared between two cp processes, each keeping what it replaces.
    QTest::addColumn<bool>("shared");
    // With File > Keep File Times, cp sets the times of folders merged into as well: the undo puts those back too.
    QTest::addColumn<bool>("keepTimes");

    // Each row is added twice, and the ", times kept" suffix keeps the row names apart.
    for (const bool keepTimes : {false, true}) {
        const char *const times = keepTimes ? ", times kept" : "";

        const auto replace = ExistingFiles::Replace;
        // A hidden file, folders two deep and a link to a are new; "old/stays" must stay, and
        // "old" itself must return to its times.
        QTest::addRow("new files and nested folders%s", times)
            << QList<QByteArray>{"a=new", "old/b=new", "new/deeper/c=new", "new/.hidden=new", "new/link->a"}
            << QList<QByteArray>{"old/", "old/stays=old", "other=old"} << replace << true << false << keepTimes;
        QTest::addRow("replaced files%s", times)
            << QList<QByteArray>{"a=new", "old/b=new", "old/c=new"}
            << QList<QByteArray>{"a=old", "old/b=old", "old/keep=old"} << replace << true << false << keepTimes;
        // cp's own numbering goes past names that a person kept that way before.
        QTest::addRow("earlier kept names%s", times)
            << QList<QByteArray>{"a=new"} << QList<QByteArray>{"a=old", "a.~1~=mine", "a.~7~=mine too"} << replace
            << true << false << keepTimes;
        // "newer" is replaced, "older" is made older than its destination at setModified below so
        // cp -u leaves it, and "fresh" is new.
        QTest::addRow("replace older%s", times)
            << QList<QByteArray>{"newer=new", "older=new", "fresh=new"} << QList<QByteArray>{"newer=old", "older=old"}
            << ExistingFiles::ReplaceOlder << true << false << keepTimes;
        // With Keep, "a" stays old and only "b" is added.
        QTest::addRow("keep existing%s", times) << QList<QByteArray>{"a=new", "b=new"} << QList<QByteArray>{"a=old"}
                                                << ExistingFiles::Keep << true << false << keepTimes;
        // A source folder x meets a destination file x, and a source file y meets a destination
        // folder y, so the merge fails; the undo must still restore all of it.
        QTest::addRow("folder and file clash%s", times)
            << QList<QByteArray>{"x/", "x/f=new", "y=new", "z=new", "w/", "w/v=new"}
            << QList<QByteArray>{"x=old", "y/", "y/inside=old", "w/"} << replace << false << false << keepTimes;
        // The link leads out of the destination: kept, it is renamed away rather than written through.
        QTest::addRow("link where a file lands%s", times)
            << QList<QByteArray>{"l=new", "m=new"} << QList<QByteArray>{"l->../outside/f", "m->nowhere"} << replace
            << true << false << keepTimes;
        // cp renames them aside like any file it replaces, rather than open them for writing.
        QTest::addRow("pipe and socket where files land%s", times)
            << QList<QByteArray>{"p=new", "sub/", "sub/s=new"} << QList<QByteArray>{"p|pipe", "sub/", "sub/s|socket"}
            << replace << true << false << keepTimes;
        // Newlines, quotes, a leading dash, raw bytes, a space and shell substitution text: none
        // of them may be read as anything but a name.
        QTest::addRow("hostile names%s", times)
            << QList<QByteArray>{"new\nline=new", "it's \"q\"=new", "-dash=new",
                                 "\xff\xfe=new",  "sp ace/-x=new",  "$(date)=new"}
            << QList<QByteArray>{"new\nline=old", "it's \"q\"=old", "-dash=old", "\xff\xfe=old", "sp ace/"} << replace
            << true << false << keepTimes;
        // Run with two copy processes, which the count check after the merge confirms.
        QTest::addRow("shared between processes%s", times)
            << QList<QByteArray>{"a=new", "old/", "old/b=new", "old/deeper/c=new", "new/", "new/d=new", "e=new"}
            << QList<QByteArray>{"a=old", "old/", "old/b=old", "e=old"} << replace << true << true << keepTimes;
    }
}

void TestUndoMerge::undoPutsBackEverything()
{
    QFETCH(QList<QByteArray>, source);
    QFETCH(QList<QByteArray>, destination);
    QFETCH(ExistingFiles, rule);
    QFETCH(bool, succeeds);
    QFETCH(bool, shared);
    QFETCH(bool, keepTimes);
    // "2" or empty while the test runs; copyProcessCount is then expected to be 2 or 1.
    const ScopedEnvironment processes("VARREL_COPY_PROCESSES", shared ? "2" : "");
    MergeFixture fixture;
    const QByteArray from = fixture.path("source");
    const QByteArray into = fixture.path("destination");
    build(from, source);
    build(into, destination);
    // build does not report failures, so the pipes and sockets are confirmed here before the merge
    // depends on them.
    for (const QByteArray &entry : std::as_const(destination)) {
        struct stat special;
        if (entry.contains('|'))
            QVERIFY2(::lstat((into + '/' + entry.left(entry.indexOf('|'))).constData(), &special) == 0, entry);
    }
    // The link row's target; after the merge it must still hold "outside", so cp did not write
    // through the link.
    build(fixture.path("outside"), {"f=outside"});
    ageTree(into);
    // Older than the destination's, for cp -u to leave.
    setModified(from + "/older", 900000000);
    // Taken after all setup, as the tree the undo must give back exactly.
    const Tree before = treeSnapshot(into);

    QVERIFY(keepingMerge(fixture, from, into, rule, keepTimes));
    QCOMPARE(fixture.succeeded(), succeeds);
    // Keeping times, every folder merged into or made has its source's modification time.
    for (const QByteArray &entry : std::as_const(source)) {
        struct stat original;
        struct stat copy;
        // Skipped unless times are kept, the entry is a source folder, and the destination holds a
        // folder there: in the clash row, "x/" meets a destination file x, so lstat sees a file
        // and x is skipped.
        if (!keepTimes || !entry.endsWith('/') || ::lstat((into + '/' + entry).constData(), &copy) != 0 ||
            !S_ISDIR(copy.st_mode))
            continue;
        QVERIFY(::lstat((from + '/' + entry).constData(), &original) == 0);
        // Seconds and nanoseconds both, since a copy true to the second only would still differ
        // here.
        QVERIFY2(copy.st_mtim.tv_sec == original.st_mtim.tv_sec && copy.st_mtim.tv_nsec == original.st_mtim.tv_nsec,
                 entry.constData());
    }
    QCOMPARE(fixture.run()->copyProcessCount(), shared ? 2 : 1);
    // The merge must have changed something, or an equal tree after the undo would prove nothing.
    QVERIFY(treeSnapshot(into) != before);
    QCOMPARE(readFile(fixture.path("outside/f")), QByteArray("outside"));

    QVERIFY(undo(fixture));
    // The message lists the undo's error lines.
    QVERIFY2(fixture.succeeded(), qPrintable(errorLines(fixture.run()->outcome()).join(QLatin1Char('\n'))));
    QVERIFY(fixture.status().startsWith(QLatin1String("Merge undone.")));
    QVERIFY2(treeSnapshot(into) == before, differences(before, treeSnapshot(into)).constData());
    // After a successful undo, no record is left to be offered at the next start, and the state
    // folder holds no file.
    QVERIFY(KeptRecord::abandoned().isEmpty());
    QVERIFY(QDir(KeptRecord::stateFolder()).entryList(QDir::Files).isEmpty());
}

void TestUndoMerge::changedAfterMergeSurvives()
{
    MergeFixture fixture;
    const QByteArray from = fixture.folder("source", {"new", "replaced", "untouched"});
    const QByteArray into = fixture.path("destination");
    build(into, {"replaced=old", "gone=old"});
    QVERIFY(keepingMerge(fixture, from, into));
    QVERIFY(fixture.succeeded());
    // After the merge, the person goes on working: these are theirs now.
    writeFile(into + "/new", "edited");
    writeFile(into + "/replaced", "edited too");
    ::mkdir((into + "/folder of mine").constData(), 0755);

    // The undo itself runs to its end, yet it does not count as a success, because some entries
    // were left.
    QVERIFY(undo(fixture));
    QVERIFY(!fixture.succeeded());
    // Both edited files keep the edits; the old "replaced" stays under its kept name, since it
    // cannot go back over the edit.
    QCOMPARE(readFile(into + "/new"), QByteArray("edited"));
    QCOMPARE(readFile(into + "/replaced"), QByteArray("edited too"));
    QCOMPARE(readFile(into + "/replaced.~1~"), QByteArray("old"));
    // Copied by the merge and not touched since, so the undo removes it; the folder made
    // afterwards stays.
    QVERIFY(!pathExists(into + "/untouched"));
    QVERIFY(pathExists(into + "/folder of mine"));
    const QString lines = errorLines(fixture.run()->outcome()).join(QLatin1Char('\n'));
    QVERIFY2(lines.contains(QLatin1String("/new")) && lines.contains(QLatin1String("/replaced")), qPrintable(lines));
    // Exactly one line for each edited file; the folder made after the merge gives none.
    QCOMPARE(errorLines(fixture.run()->outcome()).size(), 2);
}

void TestUndoMerge::stopPutsBackTheFileBeingWritten()
{
    LargeFile large;
    QVERIFY(large.make());
    MergeFixture fixture;
    const QByteArray from = fixture.folder("source", {"a"});
    QVERIFY(large.linkInto(from));
    const QByteArray into = fixture.path("destination");
    build(into, {"zz-large=the original", "a=old"});
    ageTree(into);
    const Tree before = treeSnapshot(into);
    fixture.items()->keepItem()->setChecked(true);
    QVERIFY(fixture.takeFolders(from, into));
    QVERIFY(fixture.merge());
    // cp is writing the new file, the original renamed away.
    QVERIFY(QTest::qWaitFor([&] { return fileSize(into + "/zz-large") > 4096; }, 60000));
    // Called on the run directly, so no question is asked.
    fixture.run()->stop();
    QVERIFY(fixture.waitForEnd());
    QCOMPARE(fixture.run()->outcome().ending, MergeOutcome::Ending::Stopped);
    QVERIFY(fixture.run()->outcome().endedCleanly());
    // Right after the stop, the original is back under its own name and no kept copy is left.
    QCOMPARE(readFile(into + "/zz-large"), QByteArray("the original"));
    QVERIFY(!pathExists(into + "/zz-large.~1~"));

    // The undo then also takes back "a", so the whole tree matches.
    QVERIFY(undo(fixture));
    QVERIFY2(treeSnapshot(into) == before, differences(before, treeSnapshot(into)).constData());
}

void TestUndoMerge::fullDiskFailureIsUndone()
{
    if (!m_mountRefusal.isEmpty())
        QSKIP(qPrintable(m_mountRefusal));
    MergeFixture fixture;
    const QByteArray from = fixture.path("source");
    // 700 KiB cannot fit in the 512 KiB file system below, while "a-small" can; "c-never" sorts
    // after the file that fills the disk.
    build(from, {"a-small=new", "b-grows=" + QByteArray(700 * 1024, 'n'), "c-never=new"});
    const QByteArray into = fixture.path("destination");
    makeFolder(into);
    // Mounted over the destination for the test's length.
    const ScopedMount small("none", into, "tmpfs", 0, "size=512k");
    QVERIFY2(small.error().isEmpty(), qPrintable(small.error()));
    // Written after the mount, so the old files sit on the small file system and count against its
    // space.
    build(into, {"a-small=old", "b-grows=" + QByteArray(100 * 1024, 'o')});
    ageTree(into);
    const Tree before = treeSnapshot(into);

    // The merge fails on the full disk, yet it must have kept files.
    QVERIFY(keepingMerge(fixture, from, into));
    QVERIFY(!fixture.succeeded());
    // The file cp could not finish is gone, and the one it replaced is back at once.
    QCOMPARE(readFile(into + "/b-grows"), QByteArray(100 * 1024, 'o'));
    QVERIFY(undo(fixture));
    QVERIFY2(treeSnapshot(into) == before, differences(before, treeSnapshot(into)).constData());
}

void TestUndoMerge::discardRemovesKeptFiles()
{
    MergeFixture fixture;
    const QByteArray from = fixture.folder("source", {"a", "b"});
    const QByteArray into = fixture.path("destination");
    // "b.~1~" is the person's own, so the merge keeps its old "b" under the next number: "a.~1~"
    // and "b.~2~", 3 in all with "mine".
    build(into, {"a=old", "b=old", "b.~1~=mine"});
    QVERIFY(keepingMerge(fixture, from, into));
    QCOMPARE(keptFilesIn(into), 3);

    fixture.expectAnotherEnd();
    QVERIFY(MergeFixture::triggerEnabled(fixture.items()->discardItem()));
    QVERIFY(fixture.waitForEnd());
    QVERIFY(fixture.succeeded());
    QVERIFY(!fixture.run()->hasKeptFiles());
    QVERIFY(!fixture.items()->undoItem()->isEnabled());
    // Only the merge's own: a name of the same form that was there before stays.
    QCOMPARE(keptFilesIn(into), 1);
    QCOMPARE(readFile(into + "/b.~1~"), QByteArray("mine"));
    QCOMPARE(readFile(into + "/a"), QByteArray("a"));
    QVERIFY(QDir(KeptRecord::stateFolder()).entryList(QDir::Files).isEmpty());
}

void TestUndoMerge::nextMergeAndQuitRemoveKeptFiles()
{
    MergeFixture fixture;
    const QByteArray from = fixture.folder("source", {"a"});
    const QByteArray into = fixture.path("destination");
    build(into, {"a=old"});
    QVERIFY(keepingMerge(fixture, from, into));
    QVERIFY(pathExists(into + "/a.~1~"));

    // The next merge keeps its own: the first one's kept file went before cp ran, so the numbering starts again.
    writeFile(from + "/a", "newer");
    QVERIFY(keepingMerge(fixture, from, into));
    // Holds "a", the first merge's copy, which the second one replaced.
    QStringList kept = QDir(QFile::decodeName(into)).entryList({QStringLiteral("*.~*~")}, QDir::Files);
    QCOMPARE(kept, QStringList{QStringLiteral("a.~1~")});
    QCOMPARE(readFile(into + "/a.~1~"), QByteArray("a"));
    // One record, the second merge's.
    QCOMPARE(QDir(KeptRecord::stateFolder()).entryList(QDir::Files).size(), 1);

    // Quitting takes them.
    delete fixture.window();
    // Deleting the window is quitting: the kept files and the record are gone, and the merged
    // content stays.
    QCOMPARE(keptFilesIn(into), 0);
    QCOMPARE(readFile(into + "/a"), QByteArray("newer"));
    QVERIFY(QDir(KeptRecord::stateFolder()).entryList(QDir::Files).isEmpty());
}

void TestUndoMerge::abnormalEndIsOfferedAtNextStart()
{
    MergeFixture fixture;
    const QByteArray from = fixture.path("source");
    build(from, {"a=a", "b=b", "sub/", "sub/c=sub/c"});
    const QByteArray into = fixture.path("destination");
    build(into, {"a=old", "sub/", "sub/c=old"});
    ageTree(into);
    const Tree before = treeSnapshot(into);

    // cp has copied everything and still runs when the program is killed.
    fixture.useGatedCp(true);
    // A separate program, so that killing it leaves its record behind as a crash would.
    QProcess merge;
    merge.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/varrel_merge_runner"));
    merge.setArguments({QStringLiteral("--keep"), QFile::decodeName(from), QFile::decodeName(into)});
    merge.start();
    // Waits until the runner has written something, before any file is checked.
    QVERIFY(merge.waitForReadyRead(30000));
    // Both the kept file in the subfolder and the new "b" exist.
    QVERIFY(QTest::qWaitFor([&] { return pathExists(into + "/sub/c.~1~") && pathExists(into + "/b"); }, 30000));
    ::kill(pid_t(merge.processId()), SIGKILL);
    // Then the gate is opened, so the gated cp that is still running can finish.
    QVERIFY(merge.waitForFinished(10000));
    fixture.openGate();
    // The new content is complete in the destination, and one record is left to be offered.
    QCOMPARE(readFile(into + "/sub/c"), QByteArray("sub/c"));
    QCOMPARE(KeptRecord::abandoned().size(), 1);

    // Cancel leaves the choice for later: the menu offers both, told without a change of state.
    QVERIFY(!fixture.items()->undoItem()->isEnabled());
    // Counts the keptFilesChanged signals sent while the offer is made.
    QSignalSpy told(fixture.run(), &MergeRun::keptFilesChanged);
    {
        // Answers Cancel, the third button.
        const ModalAnswer later(QStringLiteral("PushButton3_2"));
        fixture.window()->offerAbandonedMerge();
        QVERIFY(later.answered());
    }
    // Told once, while the state stays Idle.
    QCOMPARE(told.size(), 1);
    QCOMPARE(fixture.run()->state(), MergeRun::State::Idle);
    QVERIFY(fixture.items()->discardItem()->isEnabled());
    // The offered merge can then be undone like one this program ran.
    QVERIFY(undo(fixture));
    QVERIFY2(fixture.succeeded(), qPrintable(errorLines(fixture.run()->outcome()).join(QLatin1Char('\n'))));
    QVERIFY2(treeSnapshot(into) == before, differences(before, treeSnapshot(into)).constData());
    QVERIFY(KeptRecord::abandoned().isEmpty());
    QVERIFY(QDir(KeptRecord::stateFolder()).entryList(QDir::Files).isEmpty());
}

void TestUndoMerge::keptFilesCountAsUsedSpace()
{
    QTemporaryDir root;
    const QByteArray from = QFile::encodeName(root.filePath(QStringLiteral("source")));
    const QByteArray into = QFile::encodeName(root.filePath(QStringLiteral("destination")));
    build(from, {"a=" + QByteArray(64 * 1024, 'n')});
    build(into, {"a=" + QByteArray(64 * 1024, 'o')});
    // Never set, so both scans run to their end.
    const std::atomic_bool stop = false;
    // Scanned once with keeping off and once with it on; the only change is the second option.
    const MergeScan freed = scanMerge(from, into, {ExistingFiles::Replace, false}, stop);
    const MergeScan kept = scanMerge(from, into, {ExistingFiles::Replace, true}, stop);
    QCOMPARE(kept.replaced, 1);
    // The replaced 64 KiB file stays as a kept file, so it adds to the space the merge needs
    // instead of being freed.
    QCOMPARE(kept.spaceNeeded - freed.spaceNeeded, 64 * 1024);
    // The question text follows the two flags: one says the merge can be undone, the other that
    // the previous merge's kept files go.
    QVERIFY(UndoMerge::question(true, false).contains(QLatin1String("can be undone")));
    QVERIFY(UndoMerge::question(false, true).contains(QLatin1String("previous merge will be removed")));
}

// A merge that starts waits for the discard of the kept files before it: until the discard's end has come through the
// event loop, which then removes the old record, the new one must not be written, or that removal takes it.
void TestUndoMerge::keepingIsBusyUntilItsEndIsTold()
{
    QTemporaryDir root;
    const QByteArray into = QFile::encodeName(root.filePath(QStringLiteral("destination")));
    // The new file and one kept file beside it.
    build(into, {"a=new", "a.~1~=kept"});
    MergeKeeping keeping;
    QVERIFY(QDir().mkpath(KeptRecord::stateFolder()));
    // One record line written in the state folder, for begin to take.
    LineSpill entries(KeptRecord::stateFolder());
    entries.writer().append("N a\n");
    QVERIFY(keeping.begin(into, into, &entries, {}));
    // Discarding starts work in the global thread pool.
    keeping.discard();
    // The work itself is over.
    QThreadPool::globalInstance()->waitForDone();
    // Still busy and still there, since neither changes before the end is delivered.
    QVERIFY(keeping.isWorking());
    QVERIFY(keeping.exists());
    QSignalSpy finished(&keeping, &MergeKeeping::finished);
    // wait runs the event loop until finished arrives; only then is the record removed.
    QVERIFY(finished.wait());
    QVERIFY(!keeping.isWorking());
    QVERIFY(!keeping.exists());
    QVERIFY(QDir(KeptRecord::stateFolder()).entryList(QDir::Files).isEmpty());
}

// Ctrl+Z and the menu item ask before they remove anything; Cancel, the default, and Escape leave all as it is.
void TestUndoMerge::undoAsksFirst()
{
    MergeFixture fixture;
    const QByteArray from = fixture.folder("source", {"a", "new"});
    const QByteArray into = fixture.path("destination");
    build(into, {"a=old"});
    QVERIFY(keepingMerge(fixture, from, into));
    const Tree merged = treeSnapshot(into);

    fixture.window()->show();
    // Escape first, then Return, which takes the default, Cancel: neither may change anything.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        // The question before gave the window's activation away.
        fixture.window()->activateWindow();
        QApplication::setActiveWindow(fixture.window());
        QVERIFY(QTest::qWaitForWindowActive(fixture.window()));
        // Made before Ctrl+Z, because the shortcut opens the question and blocks in its loop.
        const KeyAnswer answer(key);
        QTest::keyClick(fixture.window(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(answer.answered());
        const QString asked = answer.question();
        QVERIFY2(asked.startsWith(QStringLiteral("Undo the merge into “") + QFile::decodeName(into)),
                 qPrintable(asked));
        // One new item, "new", and one replaced file, "a".
        QVERIFY2(asked.contains(QLatin1String("1 item")) && asked.contains(QLatin1String("1 replaced file")),
                 qPrintable(asked));
        // The run stays Ended, with kept files and the merged tree as they were.
        QCOMPARE(fixture.run()->state(), MergeRun::State::Ended);
        QVERIFY(fixture.run()->hasKeptFiles());
        QCOMPARE(treeSnapshot(into), merged);
    }
    // The menu item is checked the same way, answered with Escape.
    const KeyAnswer answer(Qt::Key_Escape);
    QVERIFY(MergeFixture::triggerEnabled(fixture.items()->undoItem()));
    QVERIFY(answer.answered() && !answer.question().isEmpty());
    QCOMPARE(treeSnapshot(into), merged);
}

// What the person does after the copy's end is theirs, also when Copy Again ran after it: Undo leaves it and names it.
void TestUndoMerge::editsAfterTheCopysEndSurviveCheckAndCopyAgain()
{
    MergeFixture fixture;
    const QByteArray from = fixture.folder("source", {"a", "new", "photo"});
    const QByteArray into = fixture.path("destination");
    build(into, {"a=old"});
    fixture.items()->checkCopiesItem()->setChecked(true);
    // Runs before the check and writes over the copy of "photo", so the check finds a bad copy and
    // Copy Again is enabled.
    fixture.run()->setBeforeCheck([&] { QVERIFY(writeFile(into + "/photo", "PHOTO")); });
    QVERIFY(keepingMerge(fixture, from, into));
    QVERIFY2(fixture.items()->copyAgainItem()->isEnabled(), qPrintable(fixture.status()));
    // Cleared, so Copy Again's own check is not disturbed.
    fixture.run()->setBeforeCheck({});
    // Appended after the copy's end: "a" becomes "a edited".
    QFile appended(QFile::decodeName(into + "/a"));
    QVERIFY(appended.open(QIODevice::Append));
    appended.write(" edited");
    appended.close();
    QVERIFY(writeFile(into + "/new", "edited too"));
    fixture.expectAnotherEnd();
    QVERIFY(MergeFixture::triggerEnabled(fixture.items()->copyAgainItem()));
    QVERIFY(fixture.waitForEnd());
    // Copy Again wrote over the bad copy.
    QCOMPARE(readFile(into + "/photo"), QByteArray("photo"));

    QVERIFY(undo(fixture));
    // The edited file stays, so the old "a" stays under its kept name.
    QCOMPARE(readFile(into + "/a"), QByteArray("a edited"));
    QCOMPARE(readFile(into + "/a.~1~"), QByteArray("old"));
    QCOMPARE(readFile(into + "/new"), QByteArray("edited too"));
    // Copy Again's copy is the merge's.
    QVERIFY(!pathExists(into + "/photo"));
    // Two lines, one for "new" and one for "a", the files edited after the copy's end.
    const QString lines = errorLines(fixture.run()->outcome()).join(QLatin1Char('\n'));
    QCOMPARE(errorLines(fixture.run()->outcome()).size(), 2);
    QVERIFY2(lines.contains(QLatin1String("/destination/new")) && lines.contains(QLatin1String("/destination/a")),
             qPrintable(lines));
}

void TestUndoMerge::copyAgainLeavesAFileSavedSinceTheCheck()
{
    MergeFixture fixture;
    const QByteArray from = fixture.folder("source", {"photo", "other"});
    const QByteArray into = fixture.folder("destination");
    fixture.items()->checkCopiesItem()->setChecked(true);
    // Both copies are made bad before the check.
    fixture.run()->setBeforeCheck([&] {
        QVERIFY(writeFile(into + "/photo", "PHOTO"));
        QVERIFY(writeFile(into + "/other", "OTHER"));
    });
    QVERIFY(fixture.takeFolders(from, into) && fixture.merge() && fixture.waitForEnd());
    fixture.run()->setBeforeCheck({});
    // Saved over the faulty copy after the check: a new file of the person's own.
    QVERIFY(writeFile(into + "/photo.saving", "my edit"));
    QCOMPARE(::rename((into + "/photo.saving").constData(), (into + "/photo").constData()), 0);

    fixture.expectAnotherEnd();
    QVERIFY(MergeFixture::triggerEnabled(fixture.items()->copyAgainItem()));
    QVERIFY(fixture.waitForEnd());
    // The saved "photo" is left, while "other" is copied again.
    QCOMPARE(readFile(into + "/photo"), QByteArray("my edit"));
    QCOMPARE(readFile(into + "/other"), QByteArray("other"));
    QVERIFY(!fixture.succeeded());
    QVERIFY2(
        errorLines(fixture.run()->outcome())
            .contains(QStringLiteral("Changed since the check, left as it is: ") + QFile::decodeName(into + "/photo")),
        qPrintable(errorLines(fixture.run()->outcome()).join(' ')));
}

// A kept file the next merge's Start cannot remove keeps its record, and the merge does not start over it unsaid.
void TestUndoMerge::startSaysWhenKeptFilesCouldNotGo()
{
    MergeFixture fixture;
    const QByteArray from = fixture.folder("source", {"a"});
    const QByteArray into = fixture.path("destination");
    build(into, {"a=old"});
    QVERIFY(keepingMerge(fixture, from, into));
    // The kept file from the first merge, which the next Start has to remove.
    const QByteArray stuck = into + "/a.~1~";
    if (!setImmutable(stuck, true))
        QSKIP("The file system here cannot make a file immutable (FS_IMMUTABLE_FL needs root and support)");
    writeFile(from + "/a", "newer");
    // Asks for a second merge, which must not start.
    const bool merged = keepingMerge(fixture, from, into);
    // Cleared before any check, so a failed check cannot leave a file in the temporary folder that
    // no one can remove.
    setImmutable(stuck, false);
    QVERIFY(!merged && fixture.ended());
    QVERIFY2(fixture.status().startsWith(QLatin1String("Merge not started")), qPrintable(fixture.status()));
    QVERIFY(errorLines(fixture.run()->outcome()).join(' ').contains(QFile::decodeName(stuck)));
    // The destination still holds the first merge's content.
    QCOMPARE(readFile(into + "/a"), QByteArray("a"));
    // Offered again at the next start.
    QCOMPARE(KeptRecord::abandoned().size(), 1);
}

void TestUndoMerge::movedDestinationIsRefused()
{
    MergeFixture fixture;
    const QByteArray from = fixture.folder("source", {"a", "photo"});
    const QByteArray into = fixture.path("destination");
    build(into, {"a=old"});
    QVERIFY(keepingMerge(fixture, from, into));
    // The merged folder is moved away, and a different folder with the same name takes its place.
    QCOMPARE(::rename(into.constData(), fixture.path("destination-merged").constData()), 0);
    build(into, {"photo=the only copy", "a=another a"});
    const Tree before = treeSnapshot(into);

    // The undo must refuse, so undo() is false.
    QVERIFY(undo(fixture) == false);
    QVERIFY(fixture.ended());
    QCOMPARE(
        fixture.status(),
        QStringLiteral("The folder merged into is no longer at %1; nothing was changed.").arg(QFile::decodeName(into)));
    // The new folder is left untouched, and the kept files are still there at the moved folder.
    QCOMPARE(treeSnapshot(into), before);
    QVERIFY(fixture.run()->hasKeptFiles());
    QVERIFY(pathExists(fixture.path("destination-merged") + "/a.~1~"));
}

void TestUndoMerge::missingKeptFileMakesTheUndoPartial()
{
    MergeFixture fixture;
    const QByteArray from = fixture.folder("source", {"a", "b"});
    const QByteArray into = fixture.path("destination");
    build(into, {"a=old", "b=old"});
    QVERIFY(keepingMerge(fixture, from, into));
    // One kept file is removed before the undo.
    QCOMPARE(::unlink((into + "/a.~1~").constData()), 0);

    // The undo runs to its end but does not count as a success.
    QVERIFY(undo(fixture));
    QVERIFY(!fixture.succeeded());
    QVERIFY2(fixture.status().startsWith(QLatin1String("Merge undone, except for 1 item")),
             qPrintable(fixture.status()));
    // The only error names the file whose kept file is missing.
    QCOMPARE(errorLines(fixture.run()->outcome()),
             QStringList{QStringLiteral("The file it replaced was not found: ") + QFile::decodeName(into + "/a")});
    // The other replaced file is still put back.
    QCOMPARE(readFile(into + "/b"), QByteArray("old"));
}

// Creates the application object and runs every private slot as a test.
QTEST_MAIN(TestUndoMerge)
#include "tst_undo_merge.moc"
