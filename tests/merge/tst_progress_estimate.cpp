/*
 * Checks how the copy's progress estimate turns counts of items and bytes into a percentage, a
 * time left and display text. Each case builds a fresh estimate, gives it totals through
 * setTotals, feeds it elapsed seconds with the counts done through update, sometimes pauses it,
 * and reads figures() directly or through progressText, pausedProgressText or timeLeftText. Cases
 * that compare formatted numbers set a US English default locale first and put the C locale back
 * at the end.
 */
#include "merge/logic/copy/progress_estimate.h"

#include <QLocale>
#include <QTest>

class TestProgressEstimate : public QObject
{
    Q_OBJECT

private slots:
    void estimateWeighsItemsAndBytes_data();
    void estimateWeighsItemsAndBytes();
    void estimateNeverGoesBackNorPastTheTotals();
    void timeLeftOnlyOnceSettled();
    void timeLeftSettlesAgainAfterAPause_data();
    void timeLeftSettlesAgainAfterAPause();
    void pausedTextSaysSo();
    void timeLeftIsRounded_data();
    void timeLeftIsRounded();
};

void TestProgressEstimate::estimateWeighsItemsAndBytes_data()
{
    QTest::addColumn<qint64>("itemsTotal");
    QTest::addColumn<qint64>("bytesTotal");
    QTest::addColumn<qint64>("itemsDone");
    QTest::addColumn<qint64>("bytesDone");
    QTest::addColumn<int>("percent");
    // An item weighs as much as 16 KiB.
    QTest::newRow("many small files, half named")
        << qint64(1000) << qint64(1000 * 1024) << qint64(500) << qint64(500 * 1024) << 50;
    // Weight is 16 KiB for the item plus 1 GiB of bytes, and 256 MiB done gives 2^28 / (2^30 +
    // 16384), just under 25, so the percent is 24.
    QTest::newRow("one large file, a quarter written")
        << qint64(1) << qint64(1 << 30) << qint64(0) << qint64(1 << 28) << 24;
    // The 100 small files make up about 1.7 MB of roughly 1.08 GB of weight, well under one
    // percent, so the result is 0.
    QTest::newRow("small files done, large one to go")
        << qint64(101) << qint64(100 * 1024 + (1 << 30)) << qint64(100) << qint64(100 * 1024) << 0;
    // With no bytes, only items count: 3 of 10 gives 30.
    QTest::newRow("folders only") << qint64(10) << qint64(0) << qint64(3) << qint64(0) << 30;
    QTest::newRow("all done") << qint64(7) << qint64(7000) << qint64(7) << qint64(7000) << 100;
}

void TestProgressEstimate::estimateWeighsItemsAndBytes()
{
    QFETCH(qint64, itemsTotal);
    QFETCH(qint64, bytesTotal);
    QFETCH(qint64, itemsDone);
    QFETCH(qint64, bytesDone);
    ProgressEstimate estimate;
    estimate.setTotals(itemsTotal, bytesTotal);
    // Totals must be set before the update, or the percent stays -1.
    estimate.update(1, itemsDone, bytesDone);
    QTEST(estimate.figures().percent, "percent");
}

void TestProgressEstimate::estimateNeverGoesBackNorPastTheTotals()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ProgressEstimate estimate;
    QCOMPARE(progressText(estimate.figures()), QStringLiteral("Merge started ..."));
    // Before any totals are known the percent is -1 and the text reports only what has been done
    // so far; 5000 bytes show as 4.88 KiB.
    estimate.update(0.5, 1200, 5000);
    QCOMPARE(estimate.figures().percent, -1);
    QCOMPARE(progressText(estimate.figures()), QString::fromUtf8("1,200 items so far · 4.88 KiB"));

    estimate.setTotals(2000, 10000);
    estimate.update(1, 1000, 4000);
    // The lower byte count of 4000 does not replace the 5000 already seen, so the bytes done never
    // fall.
    QCOMPARE(estimate.figures().bytesDone, 5000);
    const int percent = estimate.figures().percent;
    QVERIFY(percent > 0 && percent < 100);
    estimate.update(1.5, 900, 3000);
    QCOMPARE(estimate.figures().itemsDone, 1200);
    QCOMPARE(estimate.figures().percent, percent);
    // Counts beyond the totals are clamped to 2000 items and 10000 bytes, and the percent stops at
    // 100.
    estimate.update(2, 2500, 20000);
    QCOMPARE(estimate.figures().itemsDone, 2000);
    QCOMPARE(estimate.figures().bytesDone, 10000);
    QCOMPARE(estimate.figures().percent, 100);
    QCOMPARE(progressText(estimate.figures()), QString::fromUtf8("2,000 of 2,000 items · 100% · 9.77 KiB of 9.77 KiB"));
    QLocale::setDefault(QLocale::c());
}

void TestProgressEstimate::timeLeftOnlyOnceSettled()
{
    ProgressEstimate estimate;
    estimate.setTotals(100, 0);
    // No time left is given until the copy has run long enough; 2.9 s is still too soon.
    estimate.update(2.9, 50, 0);
    QCOMPARE(estimate.figures().secondsLeft, -1);
    // 50 of 100 items in 4 s leaves 50 items at the same pace, so 4 s.
    estimate.update(4, 50, 0);
    QCOMPARE(estimate.figures().secondsLeft, 4);
    // 75 items in 30 s is 2.5 per second, so the 25 left take 10 s.
    estimate.update(30, 75, 0);
    QCOMPARE(estimate.figures().secondsLeft, 10);
    QVERIFY(progressText(estimate.figures()).endsWith(QStringLiteral(" · about 10 s left")));
}

void TestProgressEstimate::timeLeftSettlesAgainAfterAPause_data()
{
    QTest::addColumn<double>("secondsAfterThePause");
    QTest::addColumn<qint64>("secondsLeft");
    // Paused at 10 s of copying with half done; the pace counts the copy's own seconds only.
    QTest::newRow("just after") << 0.0 << qint64(-1);
    QTest::newRow("not yet settled") << 2.9 << qint64(-1);
    // At 14 s of copying with 50 of 100 done, the other 50 take another 14 s.
    QTest::newRow("settled again") << 4.0 << qint64(14);
}

void TestProgressEstimate::timeLeftSettlesAgainAfterAPause()
{
    QFETCH(double, secondsAfterThePause);
    ProgressEstimate estimate;
    estimate.setTotals(100, 0);
    estimate.update(10, 50, 0);
    QCOMPARE(estimate.figures().secondsLeft, 10);
    // Pausing drops the time left to -1 but keeps the percent.
    estimate.pause(10);
    QCOMPARE(estimate.figures().secondsLeft, -1);
    QCOMPARE(estimate.figures().percent, 50);
    estimate.update(10 + secondsAfterThePause, 50, 0);
    QTEST(estimate.figures().secondsLeft, "secondsLeft");
}

void TestProgressEstimate::pausedTextSaysSo()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ProgressEstimate estimate;
    QCOMPARE(pausedProgressText(estimate.figures()), QStringLiteral("Paused"));
    estimate.setTotals(10, 10000);
    // 3 of 10 items weigh 49152 and 5000 bytes of 10000 add to that, 54152 out of 173840 in all,
    // so 31%.
    estimate.update(5, 3, 5000);
    QVERIFY(estimate.figures().secondsLeft >= 0);
    estimate.pause(5);
    QCOMPARE(pausedProgressText(estimate.figures()),
             QString::fromUtf8("Paused · 3 of 10 items · 31% · 4.88 KiB of 9.77 KiB"));
    QLocale::setDefault(QLocale::c());
}

void TestProgressEstimate::timeLeftIsRounded_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    // Times left are coarse: 1 s shows as 5 s, 42 s as 40 s, 90 s as whole minutes and hours keep
    // minutes but drop seconds.
    QTest::newRow("a moment") << qint64(1) << QStringLiteral("about 5 s left");
    QTest::newRow("seconds") << qint64(42) << QStringLiteral("about 40 s left");
    QTest::newRow("a minute and a half") << qint64(90) << QStringLiteral("about 2 min left");
    QTest::newRow("hours") << qint64(2 * 3600 + 20 * 60 + 10) << QStringLiteral("about 2 h 20 min left");
}

void TestProgressEstimate::timeLeftIsRounded()
{
    QFETCH(qint64, seconds);
    QTEST(timeLeftText(seconds), "text");
}

QTEST_GUILESS_MAIN(TestProgressEstimate)
#include "tst_progress_estimate.moc"
