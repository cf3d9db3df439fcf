/*
 * Tests that the lines cp prints with -v are read back into CpLine records holding the exact bytes
 * of every path. unquoteShellWord is tried on each way cp quotes a word, and parseCpLine on every
 * kind of line and on lines it must refuse. Real cp runs through the shell then copy hostile
 * names: plainly, with backups, replacing, and with failures forced by a file size limit or a
 * small tmpfs. Those runs read standard output and standard error apart and compare the parsed
 * lines sorted, as the order between the two streams is lost. A benchmark times 100,000 lines.
 */
#include "merge/logic/copy/copy_command.h"
#include "merge/logic/copy/cp_lines.h"
#include "merge/logic/text/output_lines.h"
#include "support/private_mount.h"
#include "support/raw_files.h"

#include <QProcess>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <unistd.h>

// Lets both types be columns of the data tables and be read with QFETCH.
Q_DECLARE_METATYPE(CpLineKind)
Q_DECLARE_METATYPE(CpLine)

bool operator==(const CpLine &one, const CpLine &other)
{
    return one.kind == other.kind && one.source == other.source && one.destination == other.destination &&
           one.backup == other.backup && one.reason == other.reason;
}

// QTest prints this for each side of a failed comparison and frees the copy made by qstrdup.
char *toString(const CpLine &line)
{
    // Indexed by int(kind), so the names must follow the order of CpLineKind's values.
    const QByteArray kinds[] = {"Unknown",    "Copied",      "Removed",      "CreateFailed",
                                "CopyFailed", "WriteFailed", "ExtendFailed", "CloseFailed"};
    // Percent-encodes every byte but letters, digits and the listed characters, so newlines, tabs
    // and bytes that are not UTF-8 show readably in a failure message.
    const auto shown = [](const QByteArray &bytes) { return bytes.toPercentEncoding(" /'\"$()-.~:"); };
    return qstrdup(kinds[int(line.kind)] + " source=" + shown(line.source) + " destination=" + shown(line.destination) +
                   " backup=" + shown(line.backup) + " reason=" + line.reason.toUtf8());
}

class TestCpLines : public QObject
{
    Q_OBJECT

private slots:
    void unquotesWhatCpWrites_data();
    void unquotesWhatCpWrites();
    void refusesWhatIsNoWholeWord_data();
    void refusesWhatIsNoWholeWord();
    void readsEveryKindOfLine_data();
    void readsEveryKindOfLine();
    void realCpLinesGiveBackThePaths_data();
    void realCpLinesGiveBackThePaths();
    void realFailuresNameTheDestination_data();
    void realFailuresNameTheDestination();
    void largeCopyIsParsed();
};

namespace {

// A copy line as parseCpLine gives it: no reason, and by default no backup.
CpLine copied(const QByteArray &source, const QByteArray &destination, const QByteArray &backup = {})
{
    return {CpLineKind::Copied, source, destination, backup, {}};
}

// A failure line has no backup; its source is empty except for error copying.
CpLine failed(CpLineKind kind, const QByteArray &source, const QByteArray &destination, const QString &reason)
{
    return {kind, source, destination, {}, reason};
}

// cp's standard output and standard error, kept apart.
struct CpOutput
{
    QByteArray output;
    QByteArray errors;
};

// cp started by name through the shell, as the copy starts it, so that its messages begin with "cp: ". Its two
// streams apart, as the copy reads them: together they would cut lines, as cp's output goes out in blocks. English
// messages, whatever the machine's language.
CpOutput runCp(const QString &folder, const QString &command)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL would win over LC_MESSAGES, so it goes.
    environment.remove(QStringLiteral("LC_ALL"));
    environment.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("C"));
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(copyEnvironment(environment));
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    // After a minute the run counts as failed, and the note in errors makes the checks for empty
    // errors fail with it.
    if (!process.waitForFinished(60000))
        return {{}, "did not finish\n"};
    return {process.readAllStandardOutput(), process.readAllStandardError()};
}

QList<CpLine> parsed(const QByteArray &output)
{
    QList<CpLine> parsedLines;
    // Decoded as UTF-8 and cut into lines with nothing carried in; each line is then parsed on its
    // own.
    for (const QString &line : cutLines({}, QString::fromUtf8(output)).lines)
        parsedLines << parseCpLine(line);
    return parsedLines;
}

// Writes a file until its disk is full.
bool fillUp(const QByteArray &path)
{
    std::FILE *file = std::fopen(path.constData(), "wb");
    if (!file)
        return false;
    const QByteArray block(64 * 1024, 'f');
    // Stops at the first short write; with fwrite's buffering the error may come a few blocks
    // after the disk filled.
    while (std::fwrite(block.constData(), 1, block.size(), file) == size_t(block.size()))
        ;
    // errno is read before fclose, which could change it; any error other than a full disk counts
    // as failure.
    const bool full = errno == ENOSPC;
    std::fclose(file);
    return full;
}

bool byDestination(const CpLine &one, const CpLine &other)
{
    // By destination, then kind, so each Copied line comes just before the failure for the same
    // destination, whichever stream each came from.
    return std::make_pair(one.destination, int(one.kind)) < std::make_pair(other.destination, int(other.kind));
}

// Names that must come back byte for byte: every way cp has of quoting, and text that looks like its own.
const QList<QPair<const char *, QByteArray>> hostileNames = {
    {"plain", "plain"},
    {"blanks", "with  blanks "},
    {"newline", "new\nline"},
    {"trailing newline", "trailing\n"},
    {"apostrophe", "it's"},
    {"apostrophe and dollar", "it's $HOME"},
    {"double quote", "say \"hi\""},
    {"backslash", "back\\slash\\n"},
    {"leading dash", "-rf"},
    {"two dashes", "--"},
    {"command", "$(touch x)`y`"},
    {"tab", "tab\there"},
    {"not utf-8", "\xff\xfe raw"},
    {"accent", "caf\xc3\xa9"},
    {"japanese", "\xe6\x97\xa5\xe6\x9c\xac"},
    {"beyond 16 bits", "emoji \xf0\x9f\x98\x80"},
    {"delete", "\x7f"},
    {"c1 control", "\xc2\x85next"},
    {"line separator", "x\xe2\x80\xa8y"},
    {"all at once", "a'\n\xff\xc3\xa9\"\\ -> 'b"},
    {"looks like an arrow", "a' -> 'b"},
    {"looks like a backup", "x (backup: 'y')"},
    {"looks like removed", "removed 'x'"},
};

} // namespace

void TestCpLines::unquotesWhatCpWrites_data()
{
    // Each row gives the text, the index to start at, the bytes expected and the index just past
    // the word, counted in UTF-16 units.
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("from");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("end");
    QTest::newRow("plain") << QStringLiteral("'s/a b'") << qsizetype(0) << QByteArray("s/a b") << qsizetype(7);
    // The word stops at its closing quote, index 3, before the arrow.
    QTest::newRow("ends where the word ends")
        << QStringLiteral("'a' -> 'b'") << qsizetype(0) << QByteArray("a") << qsizetype(3);
    QTest::newRow("starts where asked") << QStringLiteral("'a' -> 'b'") << qsizetype(7) << QByteArray("b")
                                        << qsizetype(10);
    QTest::newRow("empty") << QStringLiteral("''") << qsizetype(0) << QByteArray() << qsizetype(2);
    // '\'' closes the quote, adds an escaped apostrophe and opens again: 12 units in all for it's
    // $x.
    QTest::newRow("apostrophe between quotes")
        << QStringLiteral("'it'\\''s $x'") << qsizetype(0) << QByteArray("it's $x") << qsizetype(12);
    QTest::newRow("apostrophe in double quotes")
        << QStringLiteral("\"it's\" ->") << qsizetype(0) << QByteArray("it's") << qsizetype(6);
    // Quoted pieces and a $'...' piece with no blank between them make one word: 5 + 5 + 6 = 16
    // units.
    QTest::newRow("newline") << QStringLiteral("'new'$'\\n''line'") << qsizetype(0) << QByteArray("new\nline")
                             << qsizetype(16);
    QTest::newRow("escapes only") << QStringLiteral("$'\\n'") << qsizetype(0) << QByteArray("\n") << qsizetype(5);
    QTest::newRow("every letter escape") << QStringLiteral("$'\\a\\b\\f\\n\\r\\t\\v'") << qsizetype(0)
                                         << QByteArray("\a\b\f\n\r\t\v") << qsizetype(17);
    // Three octal digits per byte, \377 for 0xff and \000 for a zero byte, which the explicit
    // length 5 keeps in the expected bytes.
    QTest::newRow("octal bytes") << QStringLiteral("'x'$'\\377\\001\\177\\000'") << qsizetype(0)
                                 << QByteArray("x\xff\x01\x7f\0", 5) << qsizetype(22);
    // Between single quotes a backslash is an ordinary byte.
    QTest::newRow("backslash stays as it is")
        << QStringLiteral("'a\\n\\'") << qsizetype(0) << QByteArray("a\\n\\") << qsizetype(6);
    // The é counts as one unit of text but comes back as its two UTF-8 bytes; 5 + 9 + 3 + 2 + 3 =
    // 22.
    QTest::newRow("everything mixed") << QStringLiteral("'mix'$'\\n\\377''\u00e9'\\''x'") << qsizetype(0)
                                      << QByteArray("mix\n\xff\xc3\xa9'x") << qsizetype(22);
    // Two characters, four units with their quotes, give six bytes of UTF-8.
    QTest::newRow("utf-8") << QStringLiteral("'\u65e5\u672c'") << qsizetype(0) << QByteArray("\xe6\x97\xa5\xe6\x9c\xac")
                           << qsizetype(4);
    // A character beyond 16 bits takes two units, joined back into four bytes of UTF-8.
    QTest::newRow("surrogate pair") << QString::fromUtf8("'\xf0\x9f\x98\x80'") << qsizetype(0)
                                    << QByteArray("\xf0\x9f\x98\x80") << qsizetype(4);
    // Inside double quotes a backslash before a quote, a backslash or n gives a quote, a backslash
    // or a newline.
    QTest::newRow("escapes in double quotes")
        << QStringLiteral("\"a\\\"b\\\\c\\n\"") << qsizetype(0) << QByteArray("a\"b\\c\n") << qsizetype(11);
}

void TestCpLines::unquotesWhatCpWrites()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, from);
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, end);
    const ShellWord word = unquoteShellWord(text, from);
    QCOMPARE(word.bytes, bytes);
    QCOMPARE(word.end, end);
}

void TestCpLines::refusesWhatIsNoWholeWord_data()
{
    // Each text must give end -1: no quoted word at index 0, a word that never closes, or an
    // escape cp does not write.
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << QString();
    QTest::newRow("unquoted") << QStringLiteral("name");
    QTest::newRow("starts with a blank") << QStringLiteral(" 'a'");
    QTest::newRow("unclosed") << QStringLiteral("'a");
    QTest::newRow("unclosed after a closed piece") << QStringLiteral("'a''b");
    QTest::newRow("unclosed escapes") << QStringLiteral("$'\\n");
    QTest::newRow("unclosed double quotes") << QStringLiteral("\"a");
    QTest::newRow("escape cp does not write") << QStringLiteral("$'\\q'");
    // Octal escapes take exactly three digits and go no higher than 377.
    QTest::newRow("short octal") << QStringLiteral("$'\\12'");
    QTest::newRow("octal beyond a byte") << QStringLiteral("$'\\400'");
    QTest::newRow("backslash at the end") << QStringLiteral("$'\\");
}

void TestCpLines::refusesWhatIsNoWholeWord()
{
    QFETCH(QString, text);
    // Called with the start left at its default, the beginning of the text.
    QCOMPARE(unquoteShellWord(text).end, qsizetype(-1));
}

void TestCpLines::readsEveryKindOfLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<CpLine>("expected");
    const QString noSpace = QStringLiteral("No space left on device");
    QTest::newRow("copy") << QStringLiteral("'s/a' -> 'd/a'") << copied("s/a", "d/a");
    QTest::newRow("copy in double quotes") << QStringLiteral("\"s/it's\" -> \"d/it's\"") << copied("s/it's", "d/it's");
    // The arrow that parts source from destination is the one outside any quoted word; those
    // inside the names stay in the paths.
    QTest::newRow("arrow inside a name") << QStringLiteral("'s/a'\\'' -> '\\''b' -> 'd/a'\\'' -> '\\''b'")
                                         << copied("s/a' -> 'b", "d/a' -> 'b");
    // A backup in parentheses after the destination fills the third path.
    QTest::newRow("copy with backup") << QStringLiteral("'s/n'$'\\n''l' -> 'd/n'$'\\n''l' (backup: 'd/n'$'\\n''l.~1~')")
                                      << copied("s/n\nl", "d/n\nl", "d/n\nl.~1~");
    QTest::newRow("backup inside a name")
        << QStringLiteral("'s/x (backup: '\\''y'\\'')' -> 'd/x (backup: '\\''y'\\'')' (backup: 'd/x.~1~')")
        << copied("s/x (backup: 'y')", "d/x (backup: 'y')", "d/x.~1~");
    // A removed line names only the destination.
    QTest::newRow("removed") << QStringLiteral("removed 'd/'$'\\377'")
                             << CpLine{CpLineKind::Removed, {}, "d/\xff", {}, {}};
    // Error lines start with "cp: " and end with the reason, after the last quoted word and a
    // colon.
    QTest::newRow("cannot create") << QStringLiteral("cp: cannot create regular file 'd/a': ") + noSpace
                                   << failed(CpLineKind::CreateFailed, {}, "d/a", noSpace);
    // The " to " inside the quoted source does not split it; only the one between words does.
    QTest::newRow("error copying") << QStringLiteral("cp: error copying 's/a'\\'' to '\\''b' to \"d/it's\": ") + noSpace
                                   << failed(CpLineKind::CopyFailed, "s/a' to 'b", "d/it's", noSpace);
    QTest::newRow("error writing") << QStringLiteral("cp: error writing \"d/it's\": ") + noSpace
                                   << failed(CpLineKind::WriteFailed, {}, "d/it's", noSpace);
    // A colon inside the quoted name is not taken as the start of the reason.
    QTest::newRow("failed to extend") << QStringLiteral("cp: failed to extend 'd/a: b': File too large")
                                      << failed(CpLineKind::ExtendFailed, {}, "d/a: b",
                                                QStringLiteral("File too large"));
    QTest::newRow("failed to close") << QStringLiteral("cp: failed to close 'd/a': Input/output error")
                                     << failed(CpLineKind::CloseFailed, {}, "d/a",
                                               QStringLiteral("Input/output error"));
    // Each must give an empty CpLine: text after the word, a missing or other arrow, an open quote
    // or parenthesis, a trailing blank, a message of a kind not read, no reason, no "to", cp named
    // by its path, and a line from xargs.
    const QStringList unknown = {
        QString(),
        QStringLiteral("'s/a' -> 'd/a' and more"),
        QStringLiteral("'s/a' -> "),
        QStringLiteral("'s/a' => 'd/a'"),
        QStringLiteral("'s/a -> 'd/a'"),
        QStringLiteral("'s/a' -> 'd/a' (backup: 'd/a.~1~'"),
        QStringLiteral("'s/a' -> 'd/a' (backup: 'd/a.~1~') "),
        QStringLiteral("removed 'd/a' twice"),
        QStringLiteral("removed d/a"),
        QStringLiteral("cp: cannot stat 's/a': No such file or directory"),
        QStringLiteral("cp: error writing 'd/a'"),
        QStringLiteral("cp: error copying 's/a' 'd/a': No space left on device"),
        QStringLiteral("cp: error copying 's/a' to: No space left on device"),
        QStringLiteral("/bin/cp: error writing 'd/a': No space left on device"),
        QStringLiteral("xargs: cp: terminated by signal 9"),
    };
    for (const QString &line : unknown)
        QTest::newRow(qPrintable(QStringLiteral("unknown: ") + line)) << line << CpLine();
}

void TestCpLines::readsEveryKindOfLine()
{
    QFETCH(QString, line);
    QFETCH(CpLine, expected);
    QCOMPARE(parseCpLine(line), expected);
}

void TestCpLines::realCpLinesGiveBackThePaths_data()
{
    QTest::addColumn<QByteArray>("name");
    // One row for each hostile name.
    for (const auto &[row, name] : hostileNames)
        QTest::newRow(row) << name;
}

// A folder and a file in it, both by the hostile name, copied, copied again with backups, then again replacing.
void TestCpLines::realCpLinesGiveBackThePaths()
{
    QFETCH(QByteArray, name);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Paths as bytes, as the names need not be UTF-8.
    const QByteArray base = QFile::encodeName(root.path());
    // QTemporaryDir cannot remove names that are not UTF-8.
    const auto removeFixture = qScopeGuard([&] { removeTree(base); });
    QVERIFY(makeFolder(base + "/src") && makeFolder(base + "/dst") && makeFolder(base + "/src/" + name));
    QVERIFY(writeFile(base + "/src/" + name + '/' + name, "x"));
    const QByteArray folder = '/' + name;
    const QByteArray file = folder + '/' + name;
    // The first run prints the folder and the file; the second finds the folder there and prints
    // only the file with its numbered backup; the third removes the file in dst before copying it
    // again.
    const struct
    {
        const char *options;
        QList<CpLine> expected;
    } runs[] = {
        {"", {copied("src" + folder, "dst" + folder), copied("src" + file, "dst" + file)}},
        {"--backup=numbered", {copied("src" + file, "dst" + file, "dst" + file + ".~1~")}},
        {"--remove-destination", {{CpLineKind::Removed, {}, "dst" + file, {}, {}}, copied("src" + file, "dst" + file)}},
    };
    for (const auto &run : runs) {
        // Run from the root, so cp prints relative paths, src/... and dst/...; the -- keeps names
        // such as -rf from being read as options.
        const CpOutput cp =
            runCp(root.path(), QStringLiteral("cp -R -v %1 -t dst -- src/*").arg(QLatin1String(run.options)));
        // Every name must copy without an error.
        QCOMPARE(cp.errors, QByteArray());
        // Every byte that is not a printable character came as an escape, so the text is whole UTF-8 and ends with
        // a line break.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(cp.output);
        QVERIFY(!decoder.hasError());
        QVERIFY(text.endsWith(u'\n'));
        // The parsed lines must match, in order, byte for byte.
        QCOMPARE(parsed(cp.output), run.expected);
    }
    // The backup made by the second run survives the third and holds the file's content.
    QCOMPARE(readFile(base + "/dst" + file + ".~1~"), QByteArray("x"));
}

void TestCpLines::realFailuresNameTheDestination_data()
{
    // Columns: the source's content, a size to stretch it to with a hole, a shell prefix setting a
    // size limit, tmpfs options, whether the full tmpfs holds the sources too, and the failure
    // kind and reason expected.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("sparseSize");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QByteArray>("tmpfsOptions");
    QTest::addColumn<bool>("fullDiskHoldsSources");
    QTest::addColumn<CpLineKind>("kind");
    QTest::addColumn<QString>("reason");
    const QByteArray large(256 * 1024, 'x');
    const QString tooLarge = QStringLiteral("File too large");
    const QString noSpace = QStringLiteral("No space left on device");
    // dash counts the size limit in blocks of 512 bytes; cp is to get an error, not the signal.
    const QString eightKiB = QStringLiteral("trap '' XFSZ; ulimit -f 16; ");
    // On one file system cp copies by copy_file_range; a file with holes it reads and writes itself.
    QTest::newRow("copied beyond the size limit")
        << large << qint64(0) << eightKiB << QByteArray() << false << CpLineKind::CopyFailed << tooLarge;
    QTest::newRow("written beyond the size limit")
        << large << qint64(1024 * 1024) << eightKiB << QByteArray() << false << CpLineKind::WriteFailed << tooLarge;
    // Only 3 bytes of data and a hole out to 1 MiB, so the failure comes when the file is extended
    // past the limit.
    QTest::newRow("hole beyond the size limit") << QByteArray("abc") << qint64(1024 * 1024) << eightKiB << QByteArray()
                                                << false << CpLineKind::ExtendFailed << tooLarge;
    // Sources on a 1 MiB tmpfs filled to the end, with dst on it too, so the copy itself finds no
    // room.
    QTest::newRow("disk full") << QByteArray("abc") << qint64(0) << QString() << QByteArray("size=1m") << true
                               << CpLineKind::CopyFailed << noSpace;
    QTest::newRow("destination's disk full")
        << large << qint64(0) << QString() << QByteArray("size=64k") << false << CpLineKind::WriteFailed << noSpace;
    // A single inode leaves none for the files, so creating them fails.
    QTest::newRow("no inode left") << QByteArray("abc") << qint64(0) << QString() << QByteArray("nr_inodes=1") << false
                                   << CpLineKind::CreateFailed << noSpace;
}

// Each file gets its copy line and then a failure line that names the same destination, whatever its name.
void TestCpLines::realFailuresNameTheDestination()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, sparseSize);
    QFETCH(QString, limit);
    QFETCH(QByteArray, tmpfsOptions);
    QFETCH(bool, fullDiskHoldsSources);
    QFETCH(CpLineKind, kind);
    QFETCH(QString, reason);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QByteArray base = QFile::encodeName(root.path());
    // QTemporaryDir cannot remove names that are not UTF-8.
    const auto removeFixture = qScopeGuard([&] { removeTree(base); });
    // Made only for rows with tmpfs options; declared after the guard, so it is destroyed before
    // the tree is removed.
    std::unique_ptr<ScopedMount> tmpfs;
    if (!tmpfsOptions.isEmpty()) {
        // Either the whole root or dst alone is mounted over; the root exists already, so only dst
        // has to be made.
        const QByteArray target = fullDiskHoldsSources ? base : base + "/dst";
        QVERIFY(fullDiskHoldsSources || makeFolder(target));
        tmpfs = std::make_unique<ScopedMount>("none", target, "tmpfs", 0, tmpfsOptions.constData());
        // Where the mount cannot be made, the row is skipped with the reason given.
        if (!tmpfs->error().isEmpty())
            QSKIP(qPrintable(tmpfs->error()));
    }
    // dst may already exist as the mount point.
    QVERIFY(makeFolder(base + "/src") && (pathExists(base + "/dst") || makeFolder(base + "/dst")));
    QList<CpLine> expected;
    for (const auto &[row, name] : hostileNames) {
        const QByteArray source = base + "/src/" + name;
        QVERIFY(writeFile(source, content));
        // Stretches the file to sparseSize, the added part a hole.
        if (sparseSize > 0)
            QVERIFY(::truncate(source.constData(), sparseSize) == 0);
        // Only error copying names the source in its line.
        const QByteArray failedSource = kind == CpLineKind::CopyFailed ? "src/" + name : QByteArray();
        expected << copied("src/" + name, "dst/" + name) << failed(kind, failedSource, "dst/" + name, reason);
    }
    // The filler goes in after the sources, so they are whole before the disk is full.
    if (fullDiskHoldsSources)
        QVERIFY(fillUp(base + "/filler"));

    // The limit prefix runs in the same shell, so cp inherits it.
    const CpOutput cp = runCp(root.path(), limit + QStringLiteral("cp -R -v -t dst -- src/*"));
    // Copy lines come on output and failures on errors; sorting both lists by destination and kind
    // pairs them however the streams interleave.
    QList<CpLine> lines = parsed(cp.output) + parsed(cp.errors);
    std::sort(lines.begin(), lines.end(), byDestination);
    std::sort(expected.begin(), expected.end(), byDestination);
    QCOMPARE(lines, expected);
}

// Shows what parsing a large copy's lines costs, 100,000 of them, as QBENCHMARK's figure.
void TestCpLines::largeCopyIsParsed()
{
    QStringList lines;
    QList<QByteArray> sources;
    QList<QByteArray> destinations;
    for (int index = 0; index < 100000; ++index) {
        // Every tenth name ends in a newline, a byte that is not UTF-8, an é and an apostrophe;
        // the others end in .txt.
        const QByteArray name = "folder " + QByteArray::number(index / 100) + "/file " + QByteArray::number(index) +
                                (index % 10 == 0 ? "\n\xff\xc3\xa9'" : ".txt");
        sources << "/home/someone/source/" + name;
        destinations << "/home/someone/target/" + name;
        // Quoted as cp quotes that ending: the quote closes, $'\n\377' gives two bytes, then é, an
        // escaped apostrophe and an empty quoted piece.
        const QString quoted = index % 10 == 0 ? QStringLiteral("'$'\\n\\377''\u00e9'\\'''") : QStringLiteral(".txt'");
        const QString stem = QStringLiteral("folder %1/file %2").arg(index / 100).arg(index);
        // The quote opened before each path is closed by its ending.
        lines << QStringLiteral("'/home/someone/source/%1%2 -> '/home/someone/target/%1%2").arg(stem, quoted);
    }
    // Reset inside the block, as QBENCHMARK may run it several times.
    qsizetype wrong = 0;
    QBENCHMARK
    {
        wrong = 0;
        for (qsizetype index = 0; index < lines.size(); ++index) {
            const CpLine line = parseCpLine(lines.at(index));
            // Counts each line whose source or destination differs from the name built for it.
            wrong += line.source != sources.at(index) || line.destination != destinations.at(index);
        }
    }
    QCOMPARE(wrong, 0);
}

// A main with a QCoreApplication only.
QTEST_GUILESS_MAIN(TestCpLines)
#include "tst_cp_lines.moc"
