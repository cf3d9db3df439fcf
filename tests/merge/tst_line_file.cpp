/*
 * Checks LineSpill and LineReader by writing text through a spill's writer, flushing it, and
 * reading the lines back by file descriptor between two offsets, forward and then backward. Each
 * line read is compared with expectedLines, and the reader's offset is checked against the
 * original text. The data rows cover empty input, a last line with no newline, runs of empty
 * lines, files of many blocks, a range starting mid-file, lines longer than a block, and an end
 * offset past the file. The second test gathers lines into two unnamed spills, joins them with
 * appendFile, reads the result back, and checks lineEndFrom.
 */
#include "merge/logic/keeping/line_file.h"

#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// Lines read a block at a time, forward and backward, from files larger and smaller than a block.
class TestLineFile : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryLineEitherWay_data();
    void readsEveryLineEitherWay();
    void aWriterGathersAndASpillCopies();
};

namespace {

// The lines of text between two offsets, as a reader should give them.
QList<QByteArray> expectedLines(const QByteArray &text, qint64 from, qint64 until)
{
    // mid clamps to the text, so an until past the end simply takes the rest; e.g. "a\nb\n" from 0
    // to 100 yields a and b.
    QList<QByteArray> lines = text.mid(from, until - from).split('\n');
    // Readers skip empty lines: "\n\na\n\n\nb\n\n" is expected to yield only "a" and "b".
    lines.removeAll(QByteArray());
    return lines;
}

} // namespace

void TestLineFile::readsEveryLineEitherWay_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("until");
    QByteArray many;
    // Twenty thousand short lines add up to several hundred kilobytes, so a reader has to cross
    // many block boundaries.
    for (int line = 0; line < 20000; ++line)
        many += "N path/number/" + QByteArray::number(line) + '\n';
    const QByteArray longLine(200000, 'x');
    QTest::newRow("empty") << QByteArray() << qint64(0) << qint64(0);
    QTest::newRow("one line without its newline") << QByteArray("N a") << qint64(0) << qint64(3);
    QTest::newRow("empty lines between") << QByteArray("\n\na\n\n\nb\n\n") << qint64(0) << qint64(9);
    QTest::newRow("many blocks") << many << qint64(0) << qint64(many.size());
    QTest::newRow("a range of them, from a line's start")
        << many << qint64(many.indexOf("N path/number/7000\n")) << qint64(many.indexOf("N path/number/15000\n"));
    // The text is 2 + 200000 + 1 + 2 + 200000 = 400005 bytes, so this range is the whole file, and
    // it ends in a long line with no newline.
    QTest::newRow("lines longer than a block")
        << QByteArray("a\n" + longLine + "\nb\n" + longLine) << qint64(0) << qint64(longLine.size() * 2 + 5);
    QTest::newRow("until past the file's end") << QByteArray("a\nb\n") << qint64(0) << qint64(100);
}

void TestLineFile::readsEveryLineEitherWay()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, from);
    QFETCH(qint64, until);
    QTemporaryDir folder;
    LineSpill file(folder.path());
    file.writer().append(text);
    // The writer gathers text in memory, so the flush must succeed before anything can be read
    // through fd().
    QVERIFY(file.flush());
    const QList<QByteArray> expected = expectedLines(text, from, until);

    QList<QByteArray> forward;
    LineReader reader(file.fd(), from, until);
    for (QByteArrayView line; reader.next(&line);) {
        forward << line.toByteArray();
        // Where the line starts: what a record's reader notes to come back to.
        QCOMPARE(text.mid(reader.offset(), line.size()), forward.last());
    }
    QCOMPARE(forward, expected);

    QList<QByteArray> backward;
    LineReader back(file.fd(), from, until, LineReader::Direction::Backward);
    for (QByteArrayView line; back.next(&line);) {
        // Reading backward yields the last line first, so prepending puts the lines back in file
        // order for the comparison.
        backward.prepend(line.toByteArray());
        QCOMPARE(text.mid(back.offset(), line.size()), backward.first());
    }
    QCOMPARE(backward, expected);
}

void TestLineFile::aWriterGathersAndASpillCopies()
{
    QTemporaryDir folder;
    LineSpill first(folder.path());
    LineSpill second(folder.path());
    // Unnamed: nothing shows in the folder.
    QVERIFY(first.fd() >= 0 && QDir(folder.path()).isEmpty());
    QByteArray text;
    for (int line = 0; line < 10000; ++line) {
        const QByteArray one = "line " + QByteArray::number(line) + '\n';
        (line < 5000 ? first : second).writer().append(one);
        text += one;
    }
    QVERIFY(first.flush() && second.flush());
    // Copies the second spill's content onto the end of the first, so the first now holds all
    // 10000 lines in order.
    QVERIFY(appendFile(first.fd(), second.fd()));
    QList<QByteArray> read;
    // With no end offset given, the reader must run to the end of the file for the comparison with
    // the whole text to hold.
    LineReader reader(first.fd(), 0);
    for (QByteArrayView line; reader.next(&line);)
        read << line.toByteArray();
    QCOMPARE(read, expectedLines(text, 0, text.size()));
    // Where a half of a record ends: past the newline of the line it falls in.
    QCOMPARE(lineEndFrom(first.fd(), 3, text.size()), qint64(text.indexOf('\n') + 1));
    // The last byte is itself a newline, so the end is the text's full size.
    QCOMPARE(lineEndFrom(first.fd(), text.size() - 1, text.size()), qint64(text.size()));
}

QTEST_GUILESS_MAIN(TestLineFile)
#include "tst_line_file.moc"
