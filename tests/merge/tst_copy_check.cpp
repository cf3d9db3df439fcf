/*
 * Tests a merge run with copy checking on, against real temporary folders. Each case builds a
 * source tree and runs MergeRun through prepare and start, mostly via the merge helper, which
 * turns checking on first. It then waits for the Ended state and reads the MergeOutcome's check
 * counts, failure sentence and error log lines. A hook set with setBeforeCheck runs between the
 * copy and the check, so a case can alter a copy or the source the way a failing device or a user
 * would. After a reported fault, copyAgain starts a second copy and check of the faulty files
 * only. checkText and checkProgressText are also tested alone for the sentences they build from
 * given figures.
 */
#include "merge/logic/check/copy_check.h"
#include "merge/logic/copy/copy_list.h"
#include "merge/logic/files/error_log.h"
#include "merge/logic/text/check_report.h"
#include "merge/merge_run.h"
#include "support/raw_files.h"
#include "support/shell_checks.h"

#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

// The check of a merge's copies, on real folders: what it finds, what it reports, and Copy Again.
namespace {

// Names a shell or a careless parser would trip over: quotes, a line break, a command, a backslash, a leading dash,
// bytes that are not UTF-8.
const QList<QByteArray> kHostileNames = {
    "it's \"quoted\"", "line\nbreak", "$(touch injected)", "back\\slash", "-rf", "caf\xc3\xa9", "raw\xff\xfe", "*",
};

// Gathers the outcome's error log as a list of lines, in log order. An outcome without a log gives
// an empty list, because the pointer is tested before each index.
QStringList errorLines(const MergeOutcome &outcome)
{
    QStringList lines;
    for (qsizetype i = 0; outcome.errors && i < outcome.errors->lineCount(); ++i)
        lines << outcome.errors->line(i);
    return lines;
}

} // namespace

// Each slot is one QtTest case, and a slot ending in _data feeds rows to the case of the same
// name. init and cleanup wrap every case, so no case sees another's folders or locale.
class TestCopyCheck : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void countsReadInTheLocalesWay();
    void sentencesSayWhatWasFound();
    void cleanMergeIsCheckedAsMatching();
    void notTurnedOnNothingIsChecked();
    void alteredCopyIsFoundAndCopyAgainMendsIt_data();
    void alteredCopyIsFoundAndCopyAgainMendsIt();
    void unreadableCopyIsReported_data();
    void unreadableCopyIsReported();
    void sourceChangedDuringTheMergeIsNotAFault();
    void keptTimeInTheFutureIsNoChange();
    void stopDuringTheCheckKeepsTheCopysOutcome();
    void keptFilesAreNotChecked();
    void copyAgainScriptPassesTheShellsChecks();

private:
    // Only valid between init and cleanup, while m_root holds a folder.
    QByteArray folder(const char *name) const { return folderIn(*m_root, name); }
    // Prepares and starts a merge whose copies are checked, with between run after the copy, and waits for its end.
    bool merge(MergeRun &run, const QByteArray &source, const QByteArray &destination,
               ExistingFiles rule = ExistingFiles::Replace);
    // Spins the event loop while polling run.state(), for at most 60000 ms. It returns false if
    // Ended never came in that time, and callers turn that into a failed QVERIFY.
    bool waitForEnd(MergeRun &run);

    // An optional, so that each case gets a new temporary folder in init and drops it in cleanup.
    std::optional<QTemporaryDir> m_root;
};

void TestCopyCheck::init()
{
    // Creates a fresh temporary folder for this case; isValid fails the case at once if it could
    // not be made.
    m_root.emplace();
    QVERIFY(m_root->isValid());
}

void TestCopyCheck::cleanup()
{
    // Removes the whole tree by its byte path before the QTemporaryDir is reset.
    removeTree(QFile::encodeName(m_root->path()));
    m_root.reset();
    // Undoes the US English default set by countsReadInTheLocalesWay, so later cases format
    // numbers in the C locale again.
    QLocale::setDefault(QLocale::c());
}

bool TestCopyCheck::waitForEnd(MergeRun &run)
{
    // The lambda takes run by reference, so each poll reads the live state.
    return QTest::qWaitFor([&run] { return run.state() == MergeRun::State::Ended; }, 60000);
}

bool TestCopyCheck::merge(MergeRun &run, const QByteArray &source, const QByteArray &destination, ExistingFiles rule)
{
    // Checking is turned on before prepare. A failed prepare returns false without starting
    // anything, so the caller fails at once instead of waiting the full 60 seconds.
    run.setCheckCopies(true);
    if (!run.prepare(source, destination, rule))
        return false;
    run.start();
    return waitForEnd(run);
}

void TestCopyCheck::countsReadInTheLocalesWay()
{
    // With the US English locale, 3214 must be written with a group separator as 3,214.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    CopyCheckResult result;
    result.files = result.compared = result.matching = 3214;
    QCOMPARE(checkText(result), QStringLiteral("All 3,214 copies match their source."));
    // 3212 matching and 2 differing out of 3214: the sentence now names only the differing count.
    result.matching = 3212;
    result.differing = 2;
    QCOMPARE(checkText(result), QStringLiteral("2 copies differ from their source."));
}

void TestCopyCheck::sentencesSayWhatWasFound()
{
    // An all-zero result has no files, which gives the nothing-to-check sentence.
    CopyCheckResult result;
    QCOMPARE(checkText(result), QStringLiteral("No file was copied, so there was nothing to check."));
    result.files = 30;
    result.compared = 12;
    // 11 matching plus 1 changed make up the 12 compared. With stopped set, the stop sentence
    // leads and the changed sentence follows.
    result.matching = 11;
    result.changed = 1;
    result.stopped = true;
    QCOMPARE(checkText(result), QStringLiteral("Check stopped: 12 of 30 copies compared. 1 files changed in the source "
                                               "during the merge."));
    // With the stop cleared, the unreadable count leads and the changed sentence still follows.
    result.stopped = false;
    result.unreadable = 3;
    QCOMPARE(checkText(result), QStringLiteral("3 files could not be read for the check. 1 files changed in the "
                                               "source during the merge."));
    ProgressFigures figures;
    // Default figures, with nothing known yet, give only the plain progress line.
    QCOMPARE(checkProgressText(figures), QStringLiteral("Checking the copies ..."));
    figures.itemsTotal = 4;
    figures.itemsDone = 1;
    figures.bytesTotal = 2048;
    figures.bytesDone = 1024;
    figures.percent = 50;
    // 1024 of 2048 bytes is written as 1.00 KiB of 2.00 KiB, beside the file counts and the
    // percent.
    QCOMPARE(checkProgressText(figures), QStringLiteral("Checking: 1 of 4 files · 50% · 1.00 KiB of 2.00 KiB"));
}

void TestCopyCheck::cleanMergeIsCheckedAsMatching()
{
    const QByteArray source = folder("source");
    QVERIFY(makeFolder(source + "/sub") && writeFile(source + "/sub/deep", "deep") && writeFile(source + "/empty", ""));
    // 3 << 20 bytes is 3 MiB of 'x', with a few more bytes after it, so the comparison has to read
    // well beyond the first bytes of the file.
    QVERIFY(writeFile(source + "/large", QByteArray(3 << 20, 'x') + "end"));
    for (const QByteArray &name : kHostileNames)
        QVERIFY(writeFile(source + '/' + name, name));
    // A link is copied as a link, and no file of its own to check.
    QVERIFY(::symlink("sub/deep", (source + "/link").constData()) == 0);
    const QByteArray destination = folder("destination");
    MergeRun run;
    QVERIFY(merge(run, source, destination));
    const MergeOutcome &outcome = run.outcome();
    QVERIFY2(outcome.succeeded() && outcome.failure.isEmpty(), qPrintable(outcome.failure));
    QVERIFY(outcome.check);
    // The files are deep, empty and large, plus one per hostile name: 3 + 8 = 11. The link is not
    // counted.
    const qint64 files = 3 + kHostileNames.size();
    QCOMPARE(outcome.check->files, files);
    QCOMPARE(outcome.check->matching, files);
    QCOMPARE(outcome.check->compared, files);
    QVERIFY(!outcome.check->hasProblems());
    QCOMPARE(checkText(*outcome.check), QStringLiteral("All %1 copies match their source.").arg(files));
    // A check with no problems leaves nothing for Copy Again.
    QVERIFY(!run.mayCopyAgain());
    // The "$(touch injected)" name would create a file called injected if any shell ran it, either
    // in the destination or in the working folder. Neither file may exist.
    QVERIFY(!pathExists(destination + "/injected") && !pathExists(QByteArray("injected")));
    // Progress ends on the count of checked files, with the link left out.
    QCOMPARE(run.figures().itemsDone, files);
}

void TestCopyCheck::notTurnedOnNothingIsChecked()
{
    const QByteArray source = folder("source");
    QVERIFY(writeFile(source + "/a", "a"));
    MergeRun run;
    bool checked = false;
    connect(&run, &MergeRun::stateChanged, this,
            [&checked](MergeRun::State state) { checked = checked || state == MergeRun::State::Checking; });
    QVERIFY(run.prepare(source, folder("destination"), ExistingFiles::Replace));
    run.start();
    QVERIFY(waitForEnd(run));
    QVERIFY(run.outcome().succeeded());
    // Without setCheckCopies the outcome holds no check result at all.
    QVERIFY(!run.outcome().check);
    QVERIFY(!checked);
}

void TestCopyCheck::alteredCopyIsFoundAndCopyAgainMendsIt_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("altered");
    // The flipped row changes only the case of the first letter, so the size stays the same. The
    // cut-short row leaves a shorter copy.
    QTest::newRow("a byte flipped") << QByteArray("photo.jpg") << QByteArray("Photo.jpg-content");
    QTest::newRow("cut short") << QByteArray("photo.jpg") << QByteArray("photo");
    for (const QByteArray &name : kHostileNames)
        QTest::newRow(name.toPercentEncoding().constData()) << name << QByteArray(name.size(), '?');
}

void TestCopyCheck::alteredCopyIsFoundAndCopyAgainMendsIt()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, altered);
    const QByteArray source = folder("source");
    // In the hostile rows the file's content is its own name.
    const QByteArray content = name == "photo.jpg" ? QByteArray("photo.jpg-content") : name;
    QVERIFY(writeFile(source + '/' + name, content) && writeFile(source + "/other", "other"));
    const QByteArray destination = folder("destination");
    const QByteArray copy = destination + '/' + name;
    MergeRun run;
    // As a failing device would: the copy's bytes change after cp wrote them.
    run.setBeforeCheck([&] { QVERIFY(writeFile(copy, altered)); });
    QVERIFY(merge(run, source, destination));
    QVERIFY(run.outcome().succeeded());
    QVERIFY(run.outcome().check);
    // The altered file differs, and "other" still matches.
    QCOMPARE(run.outcome().check->differing, 1);
    QCOMPARE(run.outcome().check->matching, 1);
    QCOMPARE(run.outcome().failure, QStringLiteral("1 copies differ from their source."));
    QCOMPARE(errorLines(run.outcome()),
             QStringList{QStringLiteral("Differs from its source: ") + QFile::decodeName(copy)});
    // The run succeeded, but with a check fault it did not end cleanly.
    QVERIFY(!run.outcome().endedCleanly());

    // The hook is cleared so that the second copy is not altered again.
    run.setBeforeCheck({});
    QVERIFY(run.mayCopyAgain());
    run.copyAgain();
    // copyAgain moves straight back to Copying without a new prepare.
    QCOMPARE(run.state(), MergeRun::State::Copying);
    QVERIFY(waitForEnd(run));
    QVERIFY2(run.outcome().succeeded() && run.outcome().failure.isEmpty(), qPrintable(run.outcome().failure));
    QCOMPARE(readFile(copy), content);
    QCOMPARE(readFile(destination + "/other"), QByteArray("other"));
    // Only the faulty file was copied and checked again.
    QVERIFY(run.outcome().check);
    QCOMPARE(run.outcome().check->files, 1);
    QCOMPARE(run.outcome().check->matching, 1);
    QVERIFY(!run.mayCopyAgain());
}

void TestCopyCheck::unreadableCopyIsReported_data()
{
    // 0 leaves the copy removed, 1 puts an empty folder in its place, and 2 puts a symbolic link
    // back to the source file in its place.
    QTest::addColumn<int>("replacement");
    QTest::newRow("removed") << 0;
    QTest::newRow("a folder in its place") << 1;
    QTest::newRow("a link to the source in its place") << 2;
}

void TestCopyCheck::unreadableCopyIsReported()
{
    QFETCH(int, replacement);
    const QByteArray source = folder("source");
    QVERIFY(writeFile(source + "/card", "card"));
    const QByteArray destination = folder("destination");
    const QByteArray copy = destination + "/card";
    MergeRun run;
    run.setBeforeCheck([&] {
        // The copy is unlinked in every row. The || forms then make the folder or the link only in
        // their own row.
        QVERIFY(::unlink(copy.constData()) == 0);
        QVERIFY(replacement != 1 || makeFolder(copy));
        QVERIFY(replacement != 2 || ::symlink((source + "/card").constData(), copy.constData()) == 0);
    });
    QVERIFY(merge(run, source, destination));
    QVERIFY(run.outcome().check);
    QCOMPARE(run.outcome().check->unreadable, 1);
    QCOMPARE(run.outcome().failure, QStringLiteral("1 files could not be read for the check."));
    const QStringList lines = errorLines(run.outcome());
    QCOMPARE(lines.size(), 1);
    // A removed copy reports the system's error text. A folder, or a link (even a readable one),
    // is reported as no longer a file, so the check does not follow links.
    const QString reason =
        replacement == 0 ? QStringLiteral("No such file or directory") : QStringLiteral("no longer a file");
    QCOMPARE(lines.first(),
             QStringLiteral("Could not be read for the check (%1): %2").arg(reason, QFile::decodeName(copy)));
    // An unreadable copy counts as a fault that Copy Again can mend.
    QVERIFY(run.mayCopyAgain());
    // cp refuses to put a file where a folder is.
    if (replacement == 1)
        return;
    // A question asked and cancelled in between names other folders; Copy Again still mends the checked ones.
    const QByteArray elsewhere = folder("elsewhere");
    QVERIFY(run.prepare(folder("other source"), elsewhere, ExistingFiles::Replace));
    // While prepared for other folders, Copy Again is not offered.
    QVERIFY(!run.mayCopyAgain());
    run.cancel();
    run.setBeforeCheck({});
    // After the cancel, the checked run's folders are used again, not the ones just prepared.
    run.copyAgain();
    QVERIFY(waitForEnd(run));
    QVERIFY2(run.outcome().failure.isEmpty(), qPrintable(run.outcome().failure));
    QCOMPARE(readFile(copy), QByteArray("card"));
    struct stat status
    {
    };
    // lstat does not follow links, so this proves the copy is now a regular file and no longer the
    // link.
    QVERIFY(::lstat(copy.constData(), &status) == 0 && S_ISREG(status.st_mode));
    // cp replaced the link itself rather than writing through it into the source.
    QCOMPARE(readFile(source + "/card"), QByteArray("card"));
    // Nothing was copied into the folders of the cancelled question.
    QCOMPARE(entryCount(elsewhere), 0);
}

void TestCopyCheck::sourceChangedDuringTheMergeIsNotAFault()
{
    const QByteArray source = folder("source");
    QVERIFY(writeFile(source + "/notes.txt", "first draft") && writeFile(source + "/same.txt", "same"));
    MergeRun run;
    // Someone saves the file after cp copied it; one that is only touched but not changed still matches.
    run.setBeforeCheck([&] {
        QVERIFY(writeFile(source + "/notes.txt", "second draft"));
        // A null times array sets both times to now, so the file looks touched while its content
        // stays the same.
        QVERIFY(::utimensat(AT_FDCWD, (source + "/same.txt").constData(), nullptr, 0) == 0);
    });
    QVERIFY(merge(run, source, folder("destination")));
    QVERIFY(run.outcome().check);
    // The rewritten file counts as changed and not as differing, and the touched file still
    // matches.
    QCOMPARE(run.outcome().check->changed, 1);
    QCOMPARE(run.outcome().check->differing, 0);
    QCOMPARE(run.outcome().check->matching, 1);
    QCOMPARE(run.outcome().failure, QStringLiteral("1 files changed in the source during the merge."));
    QCOMPARE(errorLines(run.outcome()), QStringList{QStringLiteral("Changed in the source during the merge: ") +
                                                    QFile::decodeName(source + "/notes.txt")});
    // A change in the source is no faulty copy, so nothing is offered for Copy Again.
    QVERIFY(!run.mayCopyAgain());
}

// A camera whose clock ran ahead leaves photos dated next year; kept, that time is the copy's too. A copy that the
// device damaged is still a faulty copy, for Copy Again, not a file that changed during the merge.
void TestCopyCheck::keptTimeInTheFutureIsNoChange()
{
    const QByteArray source = folder("source");
    QVERIFY(writeFile(source + "/photo.jpg", "photo"));
    // Access and modification times are both set to 365 days of 86400 seconds from now.
    const timespec nextYear[2] = {{std::time(nullptr) + 365 * 86400, 0}, {std::time(nullptr) + 365 * 86400, 0}};
    QVERIFY(::utimensat(AT_FDCWD, (source + "/photo.jpg").constData(), nextYear, 0) == 0);
    const QByteArray destination = folder("destination");
    MergeRun run;
    run.setCheckCopies(true);
    run.setBeforeCheck([&] { QVERIFY(writeFile(destination + "/photo.jpg", "PHOTO")); });
    // The braced rule passes Replace together with two further settings of the rule.
    QVERIFY(run.prepare(source, destination, {ExistingFiles::Replace, false, true}));
    run.start();
    QVERIFY(waitForEnd(run));
    QVERIFY(run.outcome().check);
    // Although the kept time lies in the future, the source is not seen as changed, and the
    // damaged copy still counts as differing.
    QCOMPARE(run.outcome().check->changed, 0);
    QCOMPARE(run.outcome().check->differing, 1);
    QVERIFY(run.mayCopyAgain());
}

void TestCopyCheck::stopDuringTheCheckKeepsTheCopysOutcome()
{
    const QByteArray source = folder("source");
    for (int i = 0; i < 20; ++i)
        QVERIFY(writeFile(source + "/f" + QByteArray::number(i), QByteArray::number(i)));
    const QByteArray destination = folder("destination");
    MergeRun run;
    // Stops the run on entering Checking. isCopying() is still true there, so the check counts as
    // part of the copy run.
    connect(&run, &MergeRun::stateChanged, this, [&run](MergeRun::State state) {
        if (state == MergeRun::State::Checking) {
            QVERIFY(run.isCopying());
            run.stop();
        }
    });
    QVERIFY(merge(run, source, destination));
    const MergeOutcome &outcome = run.outcome();
    // Stopping the check keeps the copy's success, and no failure sentence is added.
    QVERIFY(outcome.succeeded());
    QVERIFY(outcome.failure.isEmpty());
    QVERIFY(outcome.check && outcome.check->stopped);
    // With 20 files, the stop arrives before every copy is compared.
    QVERIFY(outcome.check->compared < 20);
    QVERIFY2(checkText(*outcome.check).startsWith(QLatin1String("Check stopped: ")),
             qPrintable(checkText(*outcome.check)));
    // Every file was still copied before the stop.
    QCOMPARE(entryCount(destination), 20);
}

void TestCopyCheck::keptFilesAreNotChecked()
{
    // cp -n names no file it leaves alone, and such a file is no copy of the merge's.
    const QByteArray source = folder("source");
    QVERIFY(writeFile(source + "/kept", "new") && writeFile(source + "/added", "added"));
    const QByteArray destination = folder("destination");
    // The destination's kept file is older content that the Keep rule must leave alone.
    QVERIFY(writeFile(destination + "/kept", "old"));
    MergeRun run;
    QVERIFY(merge(run, source, destination, ExistingFiles::Keep));
    QVERIFY(run.outcome().check);
    // Only "added" was copied, so it is the one file checked.
    QCOMPARE(run.outcome().check->files, 1);
    QCOMPARE(run.outcome().check->matching, 1);
    QVERIFY(run.outcome().failure.isEmpty());
}

void TestCopyCheck::copyAgainScriptPassesTheShellsChecks()
{
    const CopyCommand command = copyAgainCommand(QStringLiteral("/tmp/list"));
    // The command carries five arguments. The fifth is empty unless times are kept, and then it is
    // --preserve=timestamps.
    QCOMPARE(command.arguments.size(), 5);
    QVERIFY(command.arguments.at(4).isEmpty());
    QCOMPARE(copyAgainCommand(QStringLiteral("/tmp/list"), true).arguments.at(4),
             QStringLiteral("--preserve=timestamps"));
    const QString script = m_root->filePath(QStringLiteral("copy_again.sh"));
    // The second argument is the script text, whose cp line takes the $times value.
    QVERIFY(command.arguments.at(1).contains(QLatin1String("cp -v --remove-destination $times -T --")));
    // The script is written to a file so shellCheckFailure can read it. An empty return means it
    // passed.
    QVERIFY(writeFile(QFile::encodeName(script), command.arguments.at(1).toUtf8()));
    const QString failure = shellCheckFailure(script);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QTEST_GUILESS_MAIN(TestCopyCheck)
#include "tst_copy_check.moc"
