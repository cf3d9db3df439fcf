/*
 * Checks that dialogHeightForWidth gives a base of 220 pixels plus 20 for each started 280-pixel
 * line of message width, so an empty message adds no line and any sliver of a further line adds a
 * whole one.
 */
#include "dialogs/dialog_height.h"

#include <QTest>

class TestDialogHeight : public QObject
{
    Q_OBJECT

private slots:
    void heightGrowsByLine_data();
    void heightGrowsByLine();
};

void TestDialogHeight::heightGrowsByLine_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("height");

    QTest::newRow("empty message") << 0.0 << 220;
    QTest::newRow("a sliver") << 0.25 << 240;
    QTest::newRow("exactly one line") << 280.0 << 240;
    QTest::newRow("just over one line") << 281.0 << 260;
    QTest::newRow("exactly two lines") << 560.0 << 260;
    QTest::newRow("just over two lines") << 560.5 << 280;
    // 28000 / 280 = 100 lines, so 220 + 100 * 20 = 2220.
    QTest::newRow("a long message") << 28000.0 << 2220;
}

void TestDialogHeight::heightGrowsByLine()
{
    QFETCH(double, width);
    QFETCH(int, height);
    QCOMPARE(dialogHeightForWidth(width), height);
}

QTEST_GUILESS_MAIN(TestDialogHeight)
#include "tst_dialog_height.moc"
