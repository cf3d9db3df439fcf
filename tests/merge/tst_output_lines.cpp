/*
 * Tests two helpers for showing a process's text output. cutLines joins an unfinished line left
 * from earlier reads with a new read. It returns the whole lines and keeps the text after the last
 * line break for the next read. latestLinesThatFit keeps the newest non-blank lines, joined by
 * line breaks, that pass a given fits test, and shortens a single long line around an ellipsis.
 * Each test takes its cases from the matching _data table.
 */
#include "merge/logic/text/output_lines.h"

#include <QTest>

class TestOutputLines : public QObject
{
    Q_OBJECT

private slots:
    void readsAreCutIntoWholeLines_data();
    void readsAreCutIntoWholeLines();
    void latestLinesThatFit_data();
    void latestLinesThatFit();
};

void TestOutputLines::readsAreCutIntoWholeLines_data()
{
    QTest::addColumn<QString>("rest");
    QTest::addColumn<QString>("chunk");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("newRest");
    QTest::newRow("read ends inside a name")
        << QString() << QStringLiteral("'s/a' -> 'd/a'\n's/abcdef") << QStringList{QStringLiteral("'s/a' -> 'd/a'")}
        << QStringLiteral("'s/abcdef");
    // Continues the rest of the row above, so a name split across two reads comes out whole.
    QTest::newRow("next read completes it")
        << QStringLiteral("'s/abcdef") << QStringLiteral("ghijklmnopqrstuvwxyz01' -> 'd/x'\n")
        << QStringList{QStringLiteral("'s/abcdefghijklmnopqrstuvwxyz01' -> 'd/x'")} << QString();
    QTest::newRow("no line break at all")
        << QStringLiteral("'s/a") << QStringLiteral("bc") << QStringList() << QStringLiteral("'s/abc");
    // The empty string between the two breaks stays a line; only the text after the last break
    // becomes the new rest.
    QTest::newRow("several lines and an empty one")
        << QString() << QStringLiteral("one\n\ntwo\nthr")
        << QStringList{QStringLiteral("one"), QString(), QStringLiteral("two")} << QStringLiteral("thr");
    QTest::newRow("a lone line break ends the rest")
        << QStringLiteral("tail") << QStringLiteral("\n") << QStringList{QStringLiteral("tail")} << QString();
}

void TestOutputLines::readsAreCutIntoWholeLines()
{
    QFETCH(QString, rest);
    QFETCH(QString, chunk);
    QFETCH(QStringList, lines);
    QFETCH(QString, newRest);
    const OutputLines cut = cutLines(rest, chunk);
    QCOMPARE(cut.lines, lines);
    QCOMPARE(cut.rest, newRest);
}

void TestOutputLines::latestLinesThatFit_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("room"); // characters, a line break counting as one
    QTest::addColumn<QString>("shown");
    const QStringList three = {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
    QTest::newRow("all fit") << three << 100 << QStringLiteral("first\nsecond\nthird");
    // "second\nthird" is 6 + 1 + 5 = 12 characters and fits; adding "first" and its break would
    // need 18.
    QTest::newRow("the latest two") << three << 12 << QStringLiteral("second\nthird");
    // At 11 even those two lines are too long, so only the latest one is shown.
    QTest::newRow("the latest only") << three << 11 << QStringLiteral("third");
    // Seven characters are kept on each side of the ellipsis, 15 in all.
    QTest::newRow("a long latest line is cut in the middle")
        << QStringList{QStringLiteral("'src/abcdefghij' -> 'dst/abcdefghij'")} << 15
        << QStringLiteral("'src/ab…efghij'");
    const QString copied = QStringLiteral("'/home/al/source/photos/a.jpg' -> '/home/al/target/photos/a.jpg'");
    // Each path drops names from its middle, keeping its head and tail, before any single
    // characters are cut.
    QTest::newRow("paths in a long line give up names in their middle")
        << QStringList{copied} << 50 << QStringLiteral("'/home/…/photos/a.jpg' -> '/home/…/photos/a.jpg'");
    // Each path is 15 characters, and the arrow between them adds 4, so the line is 34.
    QTest::newRow("down to their first and last name")
        << QStringList{copied} << 34 << QStringLiteral("'/home/…/a.jpg' -> '/home/…/a.jpg'");
    QTest::newRow("then characters") << QStringList{copied} << 30 << QStringLiteral("'/home…a.jpg' -> '/home…a.jpg'");
    // Lines of only spaces, or empty ones, are skipped rather than shown.
    QTest::newRow("blank lines are passed over")
        << QStringList{QStringLiteral("done"), QStringLiteral("  "), QString()} << 100 << QStringLiteral("done");
    QTest::newRow("nothing yet") << QStringList() << 100 << QString();
}

void TestOutputLines::latestLinesThatFit()
{
    QFETCH(QStringList, lines);
    QFETCH(int, room);
    QFETCH(QString, shown);
    // The fits test here only counts characters against room, so every case depends on length
    // alone.
    QCOMPARE(::latestLinesThatFit(lines, [room](const QString &text) { return text.size() <= room; }), shown);
}

QTEST_GUILESS_MAIN(TestOutputLines)
#include "tst_output_lines.moc"
