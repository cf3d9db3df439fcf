/*
 * Tests how the copy command and its script are built and how they behave when run: path escaping,
 * refusals by exit code, existing-file rules, the splitting of names into cp batches that fit the
 * command line, the child's environment, and how dropped URLs become folder paths. Most cases go
 * through runCopy, which builds copyCommand, starts it in QProcess with copyEnvironment applied to
 * the system environment, and returns the exit code, error text and output. The batching cases put
 * a counting cp first on PATH, which logs the bytes of names each start received before running
 * /bin/cp. Every case works in its own QTemporaryDir.
 */
#include "merge/logic/copy/copy_command.h"
#include "merge/logic/copy/folder_check.h"
#include "merge/logic/text/drop_data.h"
#include "merge/logic/text/path_text.h"
#include "support/private_mount.h"
#include "support/raw_files.h"
#include "support/scoped_environment.h"
#include "support/shell_checks.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <climits>
#include <fcntl.h>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>

class TestCopyCommand : public QObject
{
    Q_OBJECT

private slots:
    void escapesOnlyWhatWouldNotSurvive_data();
    void escapesOnlyWhatWouldNotSurvive();
    void hostileNamesReachCpAsOneArgument_data();
    void hostileNamesReachCpAsOneArgument();
    void refusesWhatCannotBeMerged_data();
    void refusesWhatCannotBeMerged();
    void refusesToCopyAFolderIntoItself_data();
    void refusesToCopyAFolderIntoItself();
    void bindMountHidesNoClash_data();
    void bindMountHidesNoClash();
    void canonicalPathsClash_data();
    void canonicalPathsClash();
    void existingFilesFollowTheRule_data();
    void existingFilesFollowTheRule();
    void namesInBatchesStayWhole();
    void sourceTooLargeForOneCommandLineGoesInBatches();
    void batchesFillTheCommandLine_data();
    void batchesFillTheCommandLine();
    void shareBatchesFillTheCommandLine();
    void roomLeavesOutTheEnvironment();
    void scriptPassesTheShellsChecks();
    void childGetsUtf8Locale_data();
    void childGetsUtf8Locale();
    void childReusesCpsBuffer_data();
    void childReusesCpsBuffer();
    void childNeverWritesThroughADanglingLink();
    void dragGivesFirstFolderOnly_data();
    void dragGivesFirstFolderOnly();
    void dropTakesLocalFoldersByTheirPlainPath_data();
    void dropTakesLocalFoldersByTheirPlainPath();
    void dotSegmentsAreResolved_data();
    void dotSegmentsAreResolved();

private:
    // The outcome of one runCopy. exitCode is -1 when the process timed out or did not exit
    // normally.
    struct Run
    {
        int exitCode;
        QString errors;
        QByteArray output;
    };
    Run runCopy(const QByteArray &source, const QByteArray &destination, const QString &workingFolder,
                ExistingFiles rule = ExistingFiles::Replace, int timeout = 60000);
};

TestCopyCommand::Run TestCopyCommand::runCopy(const QByteArray &source, const QByteArray &destination,
                                              const QString &workingFolder, ExistingFiles rule, int timeout)
{
    // copyCommand builds the program and argument list that runCopy then starts unchanged.
    const CopyCommand command = copyCommand(source, destination, rule);
    QProcess process;
    process.setWorkingDirectory(workingFolder);
    // The child gets copyEnvironment's adjustments on top of the system environment, just as the
    // program's own runs do.
    process.setProcessEnvironment(copyEnvironment(QProcessEnvironment::systemEnvironment()));
    process.start(command.program, command.arguments);
    if (!process.waitForFinished(timeout))
        return {-1, QStringLiteral("did not finish"), {}};
    // A crash also gives -1; only a normal exit passes on the exit code.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError()), process.readAllStandardOutput()};
}

namespace {

// A cp first on PATH that writes down, for each start, how many names it got and the bytes they take on its command
// line (each with its NUL and pointer), then runs the real cp.
QString countingCp(const QTemporaryDir &root)
{
    const QString folder = root.filePath(QStringLiteral("bin"));
    QDir().mkpath(folder);
    // Only arguments after the first "--" are counted, because seen is set after the test that
    // adds. Each one adds its length plus 9: one NUL and an 8-byte pointer. A 20-byte path adds
    // 29. The sum is appended as one line to $CP_STARTS, and exec then replaces the script with
    // /bin/cp on the same arguments.
    const QByteArray script = "#!/bin/sh\n"
                              "n=0 seen=\n"
                              "for a do if [ -n \"$seen\" ]; then n=$((n + ${#a} + 9)); fi;"
                              " [ \"$a\" = -- ] && seen=1; done\n"
                              "printf '%s\\n' \"$n\" >>\"$CP_STARTS\"\n"
                              "exec /bin/cp \"$@\"\n";
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/cp"));
    // An empty return signals that the fake cp could not be written or made executable.
    if (!writeFile(path, script) || ::chmod(path.constData(), 0755) != 0)
        return {};
    return folder;
}

// What each cp start was given, in bytes of its names.
QList<qint64> cpStarts(const QString &log)
{
    QList<qint64> starts;
    QFile file(log);
    if (file.open(QIODevice::ReadOnly)) {
        // One line per cp start. The empty piece after the final newline is skipped, and a missing
        // log gives an empty list.
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                starts << line.toLongLong();
        }
    }
    return starts;
}

// Runs a command of the copy script with its room for cp's names replaced (empty: the script measures it).
QProcess *startWithRoom(CopyCommand command, const QString &room, const QString &bin, const QString &log,
                        QObject *parent)
{
    // Argument slot 6 holds the room for cp's names, so the command must carry at least seven
    // arguments.
    command.arguments[6] = room;
    auto *process = new QProcess(parent);
    QProcessEnvironment environment = copyEnvironment(QProcessEnvironment::systemEnvironment());
    // Putting the fake cp's folder first on PATH makes the script find it before the real cp.
    environment.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    // The fake cp appends to the file named by CP_STARTS.
    environment.insert(QStringLiteral("CP_STARTS"), log);
    process->setProcessEnvironment(environment);
    process->start(command.program, command.arguments);
    return process;
}

// Names of 60 bytes, sorted as the shell's glob sorts them.
QList<QByteArray> flatFolder(const QByteArray &folder, int count)
{
    QList<QByteArray> names;
    for (int i = 0; i < count; ++i) {
        // 5 + 6 + 1 + 48 = 60 bytes. Zero-padding the number makes byte order match creation
        // order, so the list is already in glob order. Any failed write gives an empty list.
        names << "file-" + QByteArray::number(i).rightJustified(6, '0') + '-' + QByteArray(48, 'x');
        if (!writeFile(folder + '/' + names.constLast(), names.constLast()))
            return {};
    }
    return names;
}

bool setModified(const QByteArray &path, time_t seconds)
{
    // Access and modification times are both set to whole seconds.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return ::utimensat(AT_FDCWD, path.constData(), times, 0) == 0;
}

} // namespace

void TestCopyCommand::escapesOnlyWhatWouldNotSurvive_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("argument");
    // Only a backslash, a newline and non-ASCII bytes become a backslash, a 0 and three octal
    // digits. Blanks, quotes and shell characters pass unchanged.
    QTest::newRow("plain") << QByteArray("/data/in") << QStringLiteral("/data/in");
    QTest::newRow("shell characters pass as they are")
        << QByteArray("/a b/$x`y`;|*?[c]'\"") << QStringLiteral("/a b/$x`y`;|*?[c]'\"");
    // A backslash is byte 92, which is 134 in octal, so it becomes \0134.
    QTest::newRow("backslash") << QByteArray("/a\\c") << QStringLiteral("/a\\0134c");
    // A newline is byte 10, or 12 in octal.
    QTest::newRow("newline") << QByteArray("/a\nb") << QStringLiteral("/a\\0012b");
    QTest::newRow("utf-8") << QByteArray("/\xc3\xbc") << QStringLiteral("/\\0303\\0274");
    QTest::newRow("not utf-8") << QByteArray("/\xff") << QStringLiteral("/\\0377");
}

void TestCopyCommand::escapesOnlyWhatWouldNotSurvive()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, argument);
    QCOMPARE(escapedPathArgument(path), argument);
}

void TestCopyCommand::hostileNamesReachCpAsOneArgument_data()
{
    QTest::addColumn<QByteArray>("name");
    const QList<QByteArray> names = {
        "with blanks",    "quote'd",       "double\"quote",    "$HOME",        "`touch pwned`",
        "$(touch pwned)", "a;touch pwned", "a|touch pwned",    "star*",        "what?",
        "[ab]",           "new\nline",     "trailing\n",       "-rf",          "--",
        "back\\slash\\c", "%b%s",          "\xc3\xbc\xc3\xb1", "\xff\xfe raw", "<b>html"};
    for (const QByteArray &name : names)
        QTest::newRow(name.toHex().constData()) << name;
}

void TestCopyCommand::hostileNamesReachCpAsOneArgument()
{
    QFETCH(QByteArray, name);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QByteArray base = QFile::encodeName(root.path()) + '/';
    // The hostile name sits in both folder paths as well as in a file name.
    const QByteArray source = base + "src " + name;
    const QByteArray destination = base + "dst " + name;
    QVERIFY(makeFolder(source) && makeFolder(source + "/sub") && makeFolder(destination) &&
            makeFolder(destination + "/sub"));
    QVERIFY(writeFile(source + "/a.txt", "new") && writeFile(source + "/sub/b.txt", "b") &&
            writeFile(source + "/.hidden", "h") && writeFile(source + "/" + name, "named"));
    // The destination's own extra files must survive, because the copy merges into it and does not
    // replace it.
    QVERIFY(writeFile(destination + "/a.txt", "old") && writeFile(destination + "/sub/c.txt", "c") &&
            writeFile(destination + "/keep.txt", "k"));

    const Run run = runCopy(source, destination, root.path());
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.exitCode, 0);

    QCOMPARE(readFile(destination + "/a.txt"), QByteArray("new"));
    QCOMPARE(readFile(destination + "/sub/b.txt"), QByteArray("b"));
    QCOMPARE(readFile(destination + "/sub/c.txt"), QByteArray("c"));
    QCOMPARE(readFile(destination + "/keep.txt"), QByteArray("k"));
    QCOMPARE(readFile(destination + "/" + name), QByteArray("named"));
    // Dot entries are left out of the copy.
    QVERIFY(!pathExists(destination + "/.hidden"));
    // Nothing but the copy ran: no command hidden in a name left its mark, and nothing landed elsewhere.
    QCOMPARE(entryCount(base), 2);
    QVERIFY(!QFile::exists(QDir::home().filePath(QStringLiteral("pwned"))));
    removeTree(base);
}

void TestCopyCommand::refusesWhatCannotBeMerged_data()
{
    QTest::addColumn<QByteArray>("sourceEntry");
    QTest::addColumn<bool>("removeSource");
    QTest::addColumn<QByteArray>("destinationFile");
    QTest::addColumn<int>("exitCode");
    // Each row sets up one case that the script refuses before copying, and gives the exit code
    // the script must end with.
    QTest::newRow("source gone") << QByteArray("x") << true << QByteArray() << int(SourceNotFolder);
    QTest::newRow("source empty") << QByteArray() << false << QByteArray() << int(NothingToCopy);
    // A source holding only dot entries has nothing to copy, just like an empty one.
    QTest::newRow("source holds only dot entries") << QByteArray(".dot") << false << QByteArray() << int(NothingToCopy);
    QTest::newRow("destination is now a file")
        << QByteArray("x") << false << QByteArray("precious") << int(DestinationNotFolder);
}

void TestCopyCommand::refusesWhatCannotBeMerged()
{
    QFETCH(QByteArray, sourceEntry);
    QFETCH(bool, removeSource);
    QFETCH(QByteArray, destinationFile);
    QFETCH(int, exitCode);
    QTemporaryDir root;
    const QByteArray source = QFile::encodeName(root.filePath(QStringLiteral("src")));
    const QByteArray destination = QFile::encodeName(root.filePath(QStringLiteral("dst")));
    QVERIFY(makeFolder(source));
    if (!sourceEntry.isEmpty())
        QVERIFY(writeFile(source + "/" + sourceEntry, "entry"));
    if (removeSource)
        QVERIFY(QDir(QFile::decodeName(source)).removeRecursively());
    if (destinationFile.isEmpty())
        QVERIFY(makeFolder(destination));
    else
        QVERIFY(writeFile(destination, destinationFile));

    QCOMPARE(runCopy(source, destination, root.path()).exitCode, exitCode);
    if (!destinationFile.isEmpty())
        QCOMPARE(readFile(destination), destinationFile);
}

void TestCopyCommand::refusesToCopyAFolderIntoItself_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("destination");
    QTest::addColumn<int>("exitCode");
    // The source's name is one the shell would read as a pattern, were it not quoted.
    QTest::newRow("same folder") << QByteArray("src [ab]*") << QByteArray("src [ab]*") << int(SameFolder);
    QTest::newRow("same folder through a link")
        << QByteArray("src [ab]*") << QByteArray("link to src") << int(SameFolder);
    QTest::newRow("destination inside the source")
        << QByteArray("src [ab]*") << QByteArray("src [ab]*/sub") << int(DestinationInsideSource);
    QTest::newRow("deeper inside") << QByteArray("src [ab]*") << QByteArray("src [ab]*/sub/deeper")
                                   << int(DestinationInsideSource);
    QTest::newRow("inside through a link")
        << QByteArray("src [ab]*") << QByteArray("link to sub") << int(DestinationInsideSource);
    // The sibling's name starts with the source's bytes but is not inside it, so the check must
    // compare whole path components.
    QTest::newRow("a sibling that starts alike")
        << QByteArray("src [ab]*") << QByteArray("src [ab]*-other") << int(CopySucceeded);
    // Copying a subfolder into the folder that holds it is allowed.
    QTest::newRow("source inside the destination")
        << QByteArray("src [ab]*/sub") << QByteArray("src [ab]*") << int(CopySucceeded);
}

void TestCopyCommand::refusesToCopyAFolderIntoItself()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, destination);
    QFETCH(int, exitCode);
    QTemporaryDir root;
    const QByteArray base = QFile::encodeName(root.path()) + '/';
    QVERIFY(makeFolder(base + "src [ab]*") && makeFolder(base + "src [ab]*/sub") &&
            makeFolder(base + "src [ab]*/sub/deeper") && makeFolder(base + "src [ab]*-other"));
    QVERIFY(writeFile(base + "src [ab]*/a.txt", "a") && writeFile(base + "src [ab]*/sub/b.txt", "b"));
    // Link targets are relative to the links' own folder, the root.
    QVERIFY(::symlink("src [ab]*", (base + "link to src").constData()) == 0);
    QVERIFY(::symlink("src [ab]*/sub", (base + "link to sub").constData()) == 0);

    // Told before the question is asked, and again right before cp, by the same rule.
    QCOMPARE(int(folderClash(base + source, base + destination)), exitCode);
    QCOMPARE(runCopy(base + source, base + destination, root.path()).exitCode, exitCode);
    // The same by paths relative to where the shell starts.
    QCOMPARE(runCopy(source, destination, root.path()).exitCode, exitCode);
    if (exitCode != CopySucceeded) {
        // On refusal nothing was copied: the source still holds a.txt and sub, and sub still holds
        // b.txt and deeper.
        QCOMPARE(entryCount(base + "src [ab]*"), 2);
        QCOMPARE(entryCount(base + "src [ab]*/sub"), 2);
    }
}

void TestCopyCommand::bindMountHidesNoClash_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("destination");
    QTest::addColumn<int>("exitCode");
    // "alias" shows the source folder, whose name has a line break and starts with a dash, a second time.
    QTest::newRow("same folder") << QByteArray("-src\n[ab]*") << QByteArray("alias") << int(SameFolder);
    QTest::newRow("destination inside the source")
        << QByteArray("-src\n[ab]*") << QByteArray("alias/sub") << int(DestinationInsideSource);
    QTest::newRow("deeper inside") << QByteArray("-src\n[ab]*") << QByteArray("alias/sub/deeper")
                                   << int(DestinationInsideSource);
    QTest::newRow("source through the mount")
        << QByteArray("alias") << QByteArray("-src\n[ab]*/sub") << int(DestinationInsideSource);
    QTest::newRow("mount and a link") << QByteArray("alias") << QByteArray("link to sub")
                                      << int(DestinationInsideSource);
    QTest::newRow("source inside the destination")
        << QByteArray("alias/sub") << QByteArray("-src\n[ab]*") << int(CopySucceeded);
    // "." is the root, which holds the source folder rather than lying inside it, so the copy is
    // allowed.
    QTest::newRow("the folder holding both") << QByteArray("alias") << QByteArray(".") << int(CopySucceeded);
    QTest::newRow("a folder beside") << QByteArray("alias") << QByteArray("other") << int(CopySucceeded);
}

void TestCopyCommand::bindMountHidesNoClash()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, destination);
    QFETCH(int, exitCode);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QByteArray base = QFile::encodeName(root.path()) + '/';
    QVERIFY(makeFolder(base + "-src\n[ab]*") && makeFolder(base + "-src\n[ab]*/sub") &&
            makeFolder(base + "-src\n[ab]*/sub/deeper") && makeFolder(base + "alias") && makeFolder(base + "other"));
    QVERIFY(::symlink("-src\n[ab]*/sub", (base + "link to sub").constData()) == 0);
    // Unmounted before root is removed, which would otherwise go through it into the source.
    const ScopedMount alias(base + "-src\n[ab]*", base + "alias", nullptr, MS_BIND);
    if (!alias.error().isEmpty())
        QSKIP(qPrintable(alias.error()));
    // The mount really shows the source: the paths differ, the folder is one.
    QVERIFY(canonicalPath(base + "alias") != canonicalPath(base + "-src\n[ab]*"));
    QVERIFY(pathExists(base + "alias/sub/deeper"));

    QCOMPARE(int(folderClash(base + source, base + destination)), exitCode);
    // The copy script checks again right before cp, by the same rule, and copies nothing into the source.
    if (exitCode != CopySucceeded) {
        QCOMPARE(runCopy(base + source, base + destination, root.path()).exitCode, exitCode);
        // On refusal the source still holds only sub, and sub holds only deeper.
        QCOMPARE(entryCount(base + "-src\n[ab]*"), 1);
        QCOMPARE(entryCount(base + "-src\n[ab]*/sub"), 1);
    }
}

void TestCopyCommand::canonicalPathsClash_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("destination");
    QTest::addColumn<int>("clash");
    QTest::newRow("same") << QByteArray("/a") << QByteArray("/a") << int(SameFolder);
    QTest::newRow("inside") << QByteArray("/a") << QByteArray("/a/b") << int(DestinationInsideSource);
    // "/ab" only begins with "/a" and is not inside it.
    QTest::newRow("prefix of a name") << QByteArray("/a") << QByteArray("/ab") << int(CopySucceeded);
    QTest::newRow("root holds everything") << QByteArray("/") << QByteArray("/x") << int(DestinationInsideSource);
    QTest::newRow("parent as destination") << QByteArray("/a/b") << QByteArray("/a") << int(CopySucceeded);
}

void TestCopyCommand::canonicalPathsClash()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, destination);
    QFETCH(int, clash);
    QCOMPARE(int(canonicalClash(source, destination)), clash);
}

void TestCopyCommand::existingFilesFollowTheRule_data()
{
    QTest::addColumn<ExistingFiles>("rule");
    QTest::addColumn<QByteArray>("olderBecomes");
    QTest::addColumn<QByteArray>("newerBecomes");
    // Every source file gets a past time. The destination's "older" files are an hour earlier and
    // its "newer" ones an hour later. Replace overwrites both, ReplaceOlder only the older, and
    // Keep neither.
    QTest::newRow("replace") << ExistingFiles::Replace << QByteArray("source") << QByteArray("source");
    QTest::newRow("replace only older") << ExistingFiles::ReplaceOlder << QByteArray("source") << QByteArray("newer");
    QTest::newRow("keep") << ExistingFiles::Keep << QByteArray("older") << QByteArray("newer");
}

void TestCopyCommand::existingFilesFollowTheRule()
{
    QFETCH(ExistingFiles, rule);
    QFETCH(QByteArray, olderBecomes);
    QFETCH(QByteArray, newerBecomes);
    QTemporaryDir root;
    const QByteArray source = QFile::encodeName(root.filePath(QStringLiteral("src")));
    const QByteArray destination = QFile::encodeName(root.filePath(QStringLiteral("dst")));
    // One fixed time used for every source file.
    const time_t past = 1000000000;
    QVERIFY(makeFolder(source) && makeFolder(source + "/sub") && makeFolder(destination) &&
            makeFolder(destination + "/sub"));
    // sub/older tests the rule one level down.
    for (const QByteArray &name : {QByteArray("older"), QByteArray("newer"), QByteArray("sub/older")}) {
        QVERIFY(writeFile(source + '/' + name, "source") && setModified(source + '/' + name, past));
        QVERIFY(writeFile(destination + '/' + name, name.endsWith("older") ? "older" : "newer"));
        QVERIFY(setModified(destination + '/' + name, name.endsWith("older") ? past - 3600 : past + 3600));
    }
    // fresh exists only in the source and is copied under every rule. own exists only in the
    // destination and is always left.
    QVERIFY(writeFile(source + "/fresh", "fresh") && writeFile(destination + "/own", "own"));

    const Run run = runCopy(source, destination, root.path(), rule);
    // A file kept by the rule is no failure: nothing on the error stream, and a clean end.
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(readFile(destination + "/older"), olderBecomes);
    QCOMPARE(readFile(destination + "/sub/older"), olderBecomes);
    QCOMPARE(readFile(destination + "/newer"), newerBecomes);
    QCOMPARE(readFile(destination + "/fresh"), QByteArray("fresh"));
    QCOMPARE(readFile(destination + "/own"), QByteArray("own"));
}

void TestCopyCommand::namesInBatchesStayWhole()
{
    // Enough long names that they go to cp in batches, the hostile ones among them.
    QTemporaryDir root;
    const QByteArray base = QFile::encodeName(root.path()) + '/';
    const QByteArray source = base + "src";
    const QByteArray destination = base + "dst";
    QVERIFY(makeFolder(source) && makeFolder(destination));
    QList<QByteArray> names = {"with blanks", "quote'd",        "$(touch pwned)", "a;touch pwned",
                               "star*",       "new\nline",      "trailing\n",     "-rf",
                               "--",          "back\\slash\\c", "%b%s",           "\xff\xfe raw"};
    // 2000 names of 4 digits plus 240 bytes, 244 bytes each, come to about 488,000 bytes of names
    // before the source path is added.
    for (int i = 0; i < 2000; ++i)
        names << QByteArray::number(i).rightJustified(4, '0') + QByteArray(240, 'n');
    for (const QByteArray &name : std::as_const(names))
        QVERIFY(writeFile(source + '/' + name, name));

    const Run run = runCopy(source, destination, root.path());
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.exitCode, 0);
    // Every name arrived whole: as many entries as names, each holding its own name as content.
    QCOMPARE(entryCount(destination), names.size());
    for (const QByteArray &name : std::as_const(names))
        QCOMPARE(readFile(destination + '/' + name), name);
    QCOMPARE(entryCount(base), 2);
    QVERIFY(!QFile::exists(QDir::home().filePath(QStringLiteral("pwned"))));
    removeTree(base);
}

void TestCopyCommand::sourceTooLargeForOneCommandLineGoesInBatches()
{
    // What the names add up to, the source's path repeated in each, decides: a source deep down holding a few hundred
    // entries already needs more than one cp. Once, they all went to a single cp, which refused them.
    QTemporaryDir root;
    QByteArray source = QFile::encodeName(root.path());
    // Each step adds '/' and 200 bytes, until the path is at least 3600 bytes long.
    while (source.size() < 3600) {
        source += '/' + QByteArray(200, 'd');
        QVERIFY(makeFolder(source));
    }
    const QByteArray destination = QFile::encodeName(root.filePath(QStringLiteral("dst")));
    QVERIFY(makeFolder(destination));
    const int count = 300;
    QList<QByteArray> names;
    for (int i = 1; i <= count; ++i) {
        // Each name is 12 bytes, but every argument carries the whole source path as well, so 300
        // of them come to over 1 MB.
        names << QByteArray("IMG_") + QByteArray::number(i).rightJustified(4, '0') + ".jpg";
        QVERIFY(writeFile(source + '/' + names.constLast(), names.constLast()));
    }

    const Run run = runCopy(source, destination, root.path());
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(entryCount(destination), count);
    // One line per entry, in the glob's order, just as a single cp would print them.
    const QList<QByteArray> lines = run.output.split('\n');
    // The output ends with a newline, so splitting it gives one empty piece more than there are
    // lines.
    QCOMPARE(lines.size(), count + 1);
    for (int i = 0; i < count; ++i) {
        // cp -v writes each copy as 'source' -> 'destination'.
        const QByteArray expected = "'" + source + '/' + names.at(i) + "' -> '" + destination + '/' + names.at(i) + "'";
        if (lines.at(i) != expected)
            QFAIL(qPrintable(QStringLiteral("line %1: %2").arg(i).arg(QString::fromUtf8(lines.at(i)))));
    }
}

void TestCopyCommand::batchesFillTheCommandLine_data()
{
    // The room is what the program measured (0), what the script measures itself (-1), or a part of what the names
    // take. 3,000 names of some 100 bytes as passed once went to cp in three starts of 128 KiB each.
    QTest::addColumn<int>("part");
    QTest::newRow("every name fits the room measured by the program") << 0;
    QTest::newRow("every name fits the room the script measures") << -1;
    QTest::newRow("a room for about a third of them") << 3;
    QTest::newRow("a room for about a tenth of them") << 10;
}

// Whatever the room, the destination holds what one cp makes, every name copied once in the glob's order; the names
// go in as few cp starts as the room allows, none over it.
void TestCopyCommand::batchesFillTheCommandLine()
{
    // 3000 names of 60 bytes are created in the source, in glob order.
    QFETCH(int, part);
    QTemporaryDir root;
    const QByteArray source = QFile::encodeName(root.filePath(QStringLiteral("src")));
    const QByteArray destination = QFile::encodeName(root.filePath(QStringLiteral("dst")));
    const QByteArray reference = QFile::encodeName(root.filePath(QStringLiteral("ref")));
    QVERIFY(makeFolder(source) && makeFolder(destination) && makeFolder(reference));
    const QList<QByteArray> names = flatFolder(source, 3000);
    QCOMPARE(names.size(), 3000);
    const QString bin = countingCp(root);
    QVERIFY(!bin.isEmpty());
    const QString log = root.filePath(QStringLiteral("starts"));
    // Each name as passed, with its NUL and its pointer.
    qint64 total = 0;
    for (const QByteArray &name : names)
        total += source.size() + 1 + name.size() + 1 + 8;

    const CopyCommand command = copyCommand(source, destination);
    // The program's own measured room must hold every name, so rows 0 and -1 expect all names to
    // fit.
    const qint64 measured = command.arguments.at(6).toLongLong();
    QVERIFY(measured > total);
    // For part 3 the room is a third of the total plus 1000 bytes, so it takes about three starts.
    // For rows 0 and -1 the program's figure is the limit, which the script's own measurement must
    // also keep to.
    const qint64 limit = part > 0 ? total / part + 1000 : measured;
    // An empty room argument leaves the script to measure.
    const QString room = part < 0 ? QString() : QString::number(limit);
    QProcess *copy = startWithRoom(command, room, bin, log, this);
    QVERIFY(copy->waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(copy->readAllStandardError()), QString());
    QCOMPARE(copy->exitCode(), 0);
    const QList<QByteArray> lines = copy->readAllStandardOutput().split('\n');
    // The process was parented to this object; deleting it here frees it before the checks that
    // follow.
    delete copy;
    QCOMPARE(lines.size(), names.size() + 1);
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(lines.at(i), "'" + source + '/' + names.at(i) + "' -> '" + destination + '/' + names.at(i) + "'");

    const QList<qint64> starts = cpStarts(log);
    // This rounds up: a total of 300,000 bytes with a limit of 101,000 needs at least 3 starts.
    // One start more than that is tolerated.
    const qsizetype least = (total + limit - 1) / limit;
    QVERIFY2(starts.size() >= least && starts.size() <= least + 1, qPrintable(QString::number(starts.size())));
    for (qsizetype i = 0; i < starts.size(); ++i) {
        QVERIFY2(starts.at(i) <= limit, qPrintable(QString::number(starts.at(i))));
        // Near the limit, the last batch aside.
        if (i + 1 < starts.size())
            QVERIFY2(starts.at(i) > limit * 3 / 4, qPrintable(QString::number(starts.at(i))));
    }

    // One cp given every name at once leaves the same tree.
    QProcess one;
    // -t names the target folder first, and -- ends the options, so names starting with a dash
    // stay names.
    QStringList arguments = {QStringLiteral("-R"), QStringLiteral("-t"), QFile::decodeName(reference),
                             QStringLiteral("--")};
    for (const QByteArray &name : names)
        arguments << QFile::decodeName(source + '/' + name);
    one.start(QStringLiteral("/bin/cp"), arguments);
    QVERIFY(one.waitForFinished(60000) && one.exitCode() == 0);
    QCOMPARE(entryCount(destination), entryCount(reference));
    for (const QByteArray &name : names)
        QCOMPARE(readFile(destination + '/' + name), readFile(reference + '/' + name));
}

// A share's paths come on standard input: xargs hands them to cp in batches that fill the room, each path once.
void TestCopyCommand::shareBatchesFillTheCommandLine()
{
    QTemporaryDir root;
    const QByteArray source = QFile::encodeName(root.filePath(QStringLiteral("src")));
    const QByteArray destination = QFile::encodeName(root.filePath(QStringLiteral("dst")));
    QVERIFY(makeFolder(source) && makeFolder(source + "/all") && makeFolder(destination) &&
            makeFolder(destination + "/all"));
    const QList<QByteArray> names = flatFolder(source + "/all", 2000);
    QCOMPARE(names.size(), 2000);
    const QString bin = countingCp(root);
    const QString log = root.filePath(QStringLiteral("starts"));
    QList<QByteArray> paths;
    for (const QByteArray &name : names)
        paths << "all/" + name;
    // "all" and an empty last argument are passed as the share's settings.
    const CopyCommand command = copyShareCommand(source, destination, ExistingFiles::Replace, "all", {});
    // The run is repeated with the command's own room and with 60000 bytes, each time into a
    // freshly emptied destination and a new log.
    for (const QString &room : {command.arguments.at(6), QStringLiteral("60000")}) {
        removeTree(destination + "/all");
        QVERIFY(makeFolder(destination + "/all"));
        QFile::remove(log);
        QProcess *copy = startWithRoom(command, room, bin, log, this);
        // Closing the write channel ends standard input, so xargs can finish its last batch.
        copy->write(shareInput(source, paths));
        copy->closeWriteChannel();
        QVERIFY(copy->waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(copy->readAllStandardError()), QString());
        QCOMPARE(copy->exitCode(), 0);
        QCOMPARE(copy->readAllStandardOutput().count('\n'), names.size());
        delete copy;
        QCOMPARE(entryCount(destination + "/all"), names.size());
        const QList<qint64> starts = cpStarts(log);
        const qint64 limit = room.toLongLong();
        const qint64 total = std::accumulate(starts.cbegin(), starts.cend(), qint64(0));
        // With a 60000-byte limit, batches must average over 45000 bytes, give or take one start.
        QVERIFY2(starts.size() <= total / (limit * 3 / 4) + 1, qPrintable(QString::number(starts.size())));
        for (const qint64 bytes : starts)
            QVERIFY2(bytes <= limit, qPrintable(QString::number(bytes)));
    }
}

void TestCopyCommand::roomLeavesOutTheEnvironment()
{
    QProcessEnvironment environment;
    // With no environment, only 4 * PATH_MAX is held back from the limit.
    QCOMPARE(commandLineRoom(environment, 2097152), 2097152 - 4 * PATH_MAX);
    // Each variable with its NUL and its pointer.
    environment.insert(QStringLiteral("A"), QStringLiteral("bc"));
    // "N=é" is 4 bytes in UTF-8 because é takes two, the same as "A=bc". Each variable costs its
    // bytes plus a NUL and an 8-byte pointer: 13.
    environment.insert(QStringLiteral("N"), QString::fromUtf8("é"));
    QCOMPARE(commandLineRoom(environment, 2097152), 2097152 - 4 * PATH_MAX - (4 + 1 + 8) - (4 + 1 + 8));
    // A limit below the reserve gives 0, never a negative room.
    QCOMPARE(commandLineRoom(environment, 1000), 0);
}

void TestCopyCommand::scriptPassesTheShellsChecks()
{
    QTemporaryDir root;
    const QString script = root.filePath(QStringLiteral("copy.sh"));
    QVERIFY(writeFile(QFile::encodeName(script), copyScript().toUtf8()));
    // The script's cp line copies recursively and names each copy it makes.
    QVERIFY(copyScript().contains(QLatin1String("cp -R -v")));
    const QString failure = shellCheckFailure(script);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestCopyCommand::childGetsUtf8Locale_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    // With no locale set, or with LANG=C, LC_CTYPE is set to C.UTF-8.
    QTest::newRow("nothing set") << QStringList() << QStringLiteral("LC_CTYPE") << QStringLiteral("C.UTF-8");
    QTest::newRow("C") << QStringList{QStringLiteral("LANG=C")} << QStringLiteral("LC_CTYPE")
                       << QStringLiteral("C.UTF-8");
    // LC_ALL overrides LANG, so it is LC_ALL that must become C.UTF-8.
    QTest::newRow("LC_ALL C wins") << QStringList{QStringLiteral("LC_ALL=C"), QStringLiteral("LANG=de_DE.UTF-8")}
                                   << QStringLiteral("LC_ALL") << QStringLiteral("C.UTF-8");
    // A LANG that already names UTF-8 is left as it is.
    QTest::newRow("already utf-8 is kept")
        << QStringList{QStringLiteral("LANG=de_DE.utf8")} << QStringLiteral("LANG") << QStringLiteral("de_DE.utf8");
}

void TestCopyCommand::childGetsUtf8Locale()
{
    QFETCH(QStringList, variables);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QProcessEnvironment environment;
    for (const QString &variable : variables)
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    QCOMPARE(copyEnvironment(environment).value(name), value);
}

void TestCopyCommand::childReusesCpsBuffer_data()
{
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("mmapThreshold");
    QTest::addColumn<QString>("trimThreshold");
    // With no tunables of the user's, the child gets mmap_threshold 0x400000 and trim_threshold
    // 0x800000.
    QTest::newRow("none set") << QString() << QStringLiteral("0x400000") << QStringLiteral("0x800000");
    // A trim threshold set by the user (1000, listed in hex as 0x3e8) replaces the added one,
    // while the mmap threshold is still added.
    QTest::newRow("the user's own win") << QStringLiteral("glibc.malloc.trim_threshold=1000")
                                        << QStringLiteral("0x400000") << QStringLiteral("0x3e8");
}

// The dynamic loader lists the tunables in effect: a misspelt one would be left out without a word.
void TestCopyCommand::childReusesCpsBuffer()
{
    QFETCH(QString, theirs);
    QFETCH(QString, mmapThreshold);
    QFETCH(QString, trimThreshold);
    const QString loader = QStringLiteral("/lib64/ld-linux-x86-64.so.2");
    // The case needs the x86-64 glibc loader, since it alone is asked to list the tunables.
    if (!QFileInfo(loader).isExecutable())
        QSKIP("no x86-64 glibc loader to list the tunables");
    QProcessEnvironment environment;
    if (!theirs.isEmpty())
        environment.insert(QStringLiteral("GLIBC_TUNABLES"), theirs);
    QProcess process;
    process.setProcessEnvironment(copyEnvironment(environment));
    // --list-tunables prints each tunable in effect along with its value.
    process.start(loader, {QStringLiteral("--list-tunables")});
    QVERIFY(process.waitForFinished());
    const QString listed = QString::fromUtf8(process.readAllStandardOutput());
    // The trailing space keeps one value from passing as the prefix of a longer one.
    QVERIFY2(listed.contains(QLatin1String("glibc.malloc.mmap_threshold: ") + mmapThreshold + QLatin1Char(' ')),
             qPrintable(listed));
    QVERIFY2(listed.contains(QLatin1String("glibc.malloc.trim_threshold: ") + trimThreshold + QLatin1Char(' ')),
             qPrintable(listed));
}

void TestCopyCommand::childNeverWritesThroughADanglingLink()
{
    // Under the rule that keeps what is there, the link stays; POSIXLY_CORRECT would let cp create its target.
    QTemporaryDir root;
    const QByteArray base = QFile::encodeName(root.path()) + '/';
    QVERIFY(makeFolder(base + "src") && makeFolder(base + "dst") && makeFolder(base + "outside"));
    QVERIFY(writeFile(base + "src/notes", "source"));
    // dst/notes is a link to a file in outside that does not exist.
    QVERIFY(::symlink("../outside/made", (base + "dst/notes").constData()) == 0);
    // The variable is set only for the length of this case.
    const ScopedEnvironment posix("POSIXLY_CORRECT", "1");
    const Run run = runCopy(base + "src", base + "dst", root.path(), ExistingFiles::Keep);
    // cp refuses the dangling link and says so on the error stream, so here an error is the
    // expected result.
    QVERIFY(run.errors.contains(QLatin1String("not writing through dangling symlink")));
    QCOMPARE(entryCount(base + "outside"), 0);
}

void TestCopyCommand::dragGivesFirstFolderOnly_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("takenIndex");
    // A trailing '/' makes the entry a folder, "gone" is never created, and takenIndex is the
    // entry whose path is expected, or -1 for none.
    QTest::newRow("folder") << QStringList{QStringLiteral("dir/")} << 0;
    QTest::newRow("file") << QStringList{QStringLiteral("file")} << -1;
    QTest::newRow("first of two folders") << QStringList{QStringLiteral("one/"), QStringLiteral("two/")} << 0;
    // Only the first URL counts: a file first gives nothing, even with a folder after it.
    QTest::newRow("file first, then a folder") << QStringList{QStringLiteral("file"), QStringLiteral("dir/")} << -1;
    QTest::newRow("missing") << QStringList{QStringLiteral("gone")} << -1;
    QTest::newRow("name not utf-8") << QStringList{QStringLiteral("%FF%FEdir/")} << 0;
}

void TestCopyCommand::dragGivesFirstFolderOnly()
{
    QFETCH(QStringList, entries);
    QFETCH(int, takenIndex);
    QTemporaryDir root;
    const QByteArray base = QFile::encodeName(root.path()) + '/';
    QList<QUrl> urls;
    QList<QByteArray> paths;
    for (const QString &entry : entries) {
        // Percent-decoding turns the entry into its raw name bytes, so names that are not UTF-8
        // can be made.
        const QByteArray name = QByteArray::fromPercentEncoding(entry.toLatin1());
        const QByteArray path = base + name.chopped(name.endsWith('/') ? 1 : 0);
        if (name.endsWith('/'))
            QVERIFY(makeFolder(path));
        else if (entry != QLatin1String("gone"))
            QVERIFY(writeFile(path, "x"));
        // The base is percent-encoded except for its slashes, and the entry is appended as it was
        // written.
        urls << QUrl::fromEncoded("file://" + base.toPercentEncoding("/") + entry.toLatin1());
        paths << path;
    }
    QMimeData mime;
    mime.setUrls(urls);
    QCOMPARE(folderFromMimeData(&mime), takenIndex < 0 ? QByteArray() : paths.at(takenIndex));

    QMimeData text;
    text.setText(QFile::decodeName(paths.constFirst()));
    // Plain text holding a path gives nothing; only URLs are taken.
    QCOMPARE(folderFromMimeData(&text), QByteArray());
    removeTree(base);
}

void TestCopyCommand::dropTakesLocalFoldersByTheirPlainPath_data()
{
    QTest::addColumn<QByteArray>("url"); // %1 stands for the test's folder, ending in a slash
    QTest::addColumn<QByteArray>("taken");
    // A URL with no host, or with localhost in any case, is taken as local. Any other host is
    // refused.
    QTest::newRow("no host") << QByteArray("file://%1dir") << QByteArray("dir");
    QTest::newRow("localhost") << QByteArray("file://localhost%1dir") << QByteArray("dir");
    QTest::newRow("localhost in capitals") << QByteArray("file://LocalHost%1dir") << QByteArray("dir");
    QTest::newRow("another host") << QByteArray("file://otherhost%1dir") << QByteArray();
    QTest::newRow("another host, by address") << QByteArray("file://192.0.2.7%1dir") << QByteArray();
    // Dot segments and doubled slashes are removed, so each URL names the same folder in its plain
    // form.
    QTest::newRow("dot segments") << QByteArray("file://%1dir/./../dir/.") << QByteArray("dir");
    QTest::newRow("doubled slashes") << QByteArray("file://%1/dir//") << QByteArray("dir");
    QTest::newRow("name not utf-8, with dot segments") << QByteArray("file://%1%FF%FEdir/../%FF%FEdir/./")
                                                       << QByteArray("\xff\xfe"
                                                                     "dir");
    QTest::newRow("dot-dot after a link leads where the link points")
        << QByteArray("file://%1link/../x") << QByteArray("a/x");
}

void TestCopyCommand::dropTakesLocalFoldersByTheirPlainPath()
{
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, taken);
    QTemporaryDir root;
    // The canonical path keeps any link above the temporary folder out of the expected paths.
    const QByteArray base = QFile::encodeName(QDir(root.path()).canonicalPath()) + '/';
    for (const QByteArray name : {"dir",
                                  "\xff\xfe"
                                  "dir",
                                  "x", "a", "a/b", "a/x"})
        QVERIFY(makeFolder(base + name));
    QVERIFY(::symlink("a/b", (base + "link").constData()) == 0);

    QMimeData mime;
    // The base is percent-encoded except for its slashes and put in place of %1.
    mime.setUrls({QUrl::fromEncoded(QByteArray(url).replace("%1", base.toPercentEncoding("/")))});
    QCOMPARE(folderFromMimeData(&mime), taken.isEmpty() ? QByteArray() : base + taken);
    removeTree(base);
}

void TestCopyCommand::dotSegmentsAreResolved_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("plain");
    // Cleaned by the bytes alone: "." segments, doubled and trailing slashes go, and ".." removes
    // the name before it.
    QTest::newRow("plain already") << QByteArray("/a/b") << QByteArray("/a/b");
    QTest::newRow("dots and doubled slashes") << QByteArray("/a/./b//c/") << QByteArray("/a/b/c");
    QTest::newRow("dot-dot") << QByteArray("/a/b/../c") << QByteArray("/a/c");
    // ".." at the root stays at the root.
    QTest::newRow("dot-dot above the root") << QByteArray("/../../a") << QByteArray("/a");
    // Names that only begin with dots are kept as they are.
    QTest::newRow("names that only start with dots") << QByteArray("/...a/..b/.c") << QByteArray("/...a/..b/.c");
    QTest::newRow("bytes that are not utf-8") << QByteArray("/\xff/./\xfe") << QByteArray("/\xff/\xfe");
    // "/.." reduces to the root, which keeps its single slash.
    QTest::newRow("root") << QByteArray("/..") << QByteArray("/");
}

void TestCopyCommand::dotSegmentsAreResolved()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, plain);
    QCOMPARE(withoutDotSegments(path), plain);
}

QTEST_GUILESS_MAIN(TestCopyCommand)
#include "tst_copy_command.moc"
