/*
 * Tests ErrorLog, which gathers lines of text, and ErrorListModel, which lists them as rows
 * together with a failure message. heapInUse measures the heap through glibc's mallinfo2, so a
 * test can bound what a large log costs in memory. failureLine builds numbered lines, so each row
 * can be checked by its number. With an empty log the model shows the failure message alone. When
 * the log could not keep its lines, the model shows the message followed by a row that counts
 * them.
 */
#include "merge/logic/files/error_log.h"
#include "merge/logic/text/error_list_model.h"
#include "support/scoped_environment.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <QTest>

#include <malloc.h>

namespace {

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    // uordblks counts bytes in use from the main heap and hblkhd counts bytes in mmapped blocks;
    // the sum also covers large allocations.
    return info.uordblks + info.hblkhd;
}

QString failureLine(int number)
{
    return QStringLiteral("cp: cannot create regular file '/srv/destination/folder/file-%1.txt': Permission denied")
        .arg(number);
}

} // namespace

class TestErrorLog : public QObject
{
    Q_OBJECT

private slots:
    void keepsEveryLineOutsideMemory();
    void listsEveryLineAndTheFailureAlone();
    void countsLinesItCouldNotKeep();
};

void TestErrorLog::keepsEveryLineOutsideMemory()
{
    const int count = 150000;
    const size_t before = heapInUse();
    auto log = std::make_shared<ErrorLog>();
    for (int number = 0; number < count; ++number)
        log->addLine(failureLine(number));
    // This all-blank line is added last, yet rowCount stays at count and lastLine stays the last
    // numbered line, so blank lines are not kept.
    log->addLine(QStringLiteral("  "));
    ErrorListModel model;
    model.setErrors(log, QStringLiteral("Merge failed: cp: ..."));
    QCOMPARE(model.rowCount(), count);
    for (const int row : {0, count / 2, count - 1})
        QCOMPARE(model.data(model.index(row)).toString(), failureLine(row));
    // As strings the lines would take over 25 MB; where each starts takes 1.2 MB.
    const size_t grown = heapInUse() - before;
    // 4 << 20 is 4 MiB, well under the size of the lines themselves.
    QVERIFY2(grown < 4 << 20, qPrintable(QString::number(grown)));

    QCOMPARE(log->lastLine(), failureLine(count - 1));
    QBuffer saved;
    saved.open(QIODevice::WriteOnly);
    QVERIFY(model.writeTo(saved));
    const QList<QByteArray> lines = saved.data().split('\n');
    // Each row is written with a trailing newline, so splitting gives count lines plus one empty
    // final piece.
    QCOMPARE(lines.size(), count + 1);
    QCOMPARE(lines.at(count / 2), failureLine(count / 2).toUtf8());
    QCOMPARE(lines.at(count - 1), failureLine(count - 1).toUtf8());
    QVERIFY(lines.constLast().isEmpty());
}

void TestErrorLog::listsEveryLineAndTheFailureAlone()
{
    auto log = std::make_shared<ErrorLog>();
    ErrorListModel model;
    // With an empty log, the only row is the failure message.
    model.setErrors(log, QStringLiteral("Nothing to copy"));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.data(model.index(0)).toString(), QStringLiteral("Nothing to copy"));

    log->addLine(QStringLiteral("cp: cannot stat 'ü\u00a0': gone"));
    log->addLine(QStringLiteral("cp: a much longer line than the first one"));
    model.setErrors(log, QStringLiteral("Merge failed: cp: a much longer line than the first one"));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(0)).toString(), QStringLiteral("cp: cannot stat 'ü\u00a0': gone"));
    // longestRow gives the index of the longest line, here the second one, so 1.
    QCOMPARE(model.longestRow(), 1);
    model.setRowSize(QSize(500, 20));
    // setRowSize fixes the size hint that the rows report.
    QCOMPARE(model.data(model.index(0), Qt::SizeHintRole).toSize(), QSize(500, 20));
}

void TestErrorLog::countsLinesItCouldNotKeep()
{
    // A temporary "folder" that is a file takes no file at all.
    QTemporaryFile notAFolder;
    QVERIFY(notAFolder.open());
    // TMPDIR now names a regular file, so the log cannot create its temporary file. Every line is
    // counted as lost, but the last one is still remembered.
    const ScopedEnvironment noTemporaryFolder("TMPDIR", QFile::encodeName(notAFolder.fileName()));
    auto log = std::make_shared<ErrorLog>();
    for (int number = 0; number < 3; ++number)
        log->addLine(failureLine(number));
    QCOMPARE(log->lineCount(), 0);
    QCOMPARE(log->lostLines(), 3);
    QCOMPARE(log->lastLine(), failureLine(2));
    ErrorListModel model;
    model.setErrors(log, QStringLiteral("Merge failed: the last line"));
    // Row 0 is the failure message and row 1 reports the 3 lines that were not kept.
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(0)).toString(), QStringLiteral("Merge failed: the last line"));
    QVERIFY(model.data(model.index(1)).toString().startsWith(QLatin1String("... 3 more line(s) could not be kept")));
}

QTEST_GUILESS_MAIN(TestErrorLog)
#include "tst_error_log.moc"
