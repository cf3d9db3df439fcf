#include "core/globals.h"
#include "core/pictures.h"
#include "merge/main_window.h"
#include "support/gui_fixture.h"

#include <QLabel>
#include <QPainter>
#include <QTest>

// Runs at QT_SCALE_FACTOR=2 (set in CMake), from a folder of its own, so that it can lay out the Resources folder
// that the pictures come from. The 1x and 2x pictures differ in colour, so each pixel tells which one it came from.
class TestHighDpi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void wellShowsTheDoubledPicture();
    void missingDoubleFallsBackToSingle();
    void maskedIconKeepsItsLogicalSize_data();
    void maskedIconKeepsItsLogicalSize();

private:
    // Lossless content under the picture's name: the loader goes by content, and colours stay exact.
    static void save(const char *name, QSize size, const QColor &left, const QColor &right);
};

void TestHighDpi::save(const char *name, QSize size, const QColor &left, const QColor &right)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(left);
    QPainter(&image).fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), right);
    QVERIFY(image.save(FS_GetResourcesFolder().filePath(QLatin1String(name)), "PNG"));
}

void TestHighDpi::initTestCase()
{
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
    QVERIFY(FS_GetResourcesFolder().mkpath(QStringLiteral(".")));
}

void TestHighDpi::cleanupTestCase()
{
    FS_GetResourcesFolder().removeRecursively();
}

void TestHighDpi::cleanup()
{
    QVERIFY(GuiFixture::noWindowLeft());
}

void TestHighDpi::wellShowsTheDoubledPicture()
{
    save("varrel.jpg", {256, 256}, Qt::red, Qt::red);
    save("varrel@2x.jpg", {512, 512}, Qt::blue, Qt::green);
    GuiFixture fixture;
    Window1 window;
    auto *well = window.findChild<QLabel *>(QStringLiteral("folder_0"));
    QVERIFY(well);
    // Same logical geometry as at 1x.
    QCOMPARE(window.centralWidget()->size(), QSize(512, 400));
    QCOMPARE(well->size(), QSize(256, 256));
    QCOMPARE(well->pixmap().deviceIndependentSize(), QSizeF(256, 256));

    // Every device pixel of the well comes from the 2x picture: blue on the left, green on the right, no red.
    const QImage shown = well->grab().toImage();
    QCOMPARE(shown.devicePixelRatio(), 2.0);
    QCOMPARE(shown.size(), QSize(512, 512));
    for (const int y : {20, 256, 490}) {
        QCOMPARE(shown.pixelColor(20, y), QColor(Qt::blue));
        QCOMPARE(shown.pixelColor(250, y), QColor(Qt::blue));
        QCOMPARE(shown.pixelColor(262, y), QColor(Qt::green));
        QCOMPARE(shown.pixelColor(490, y), QColor(Qt::green));
    }
}

void TestHighDpi::missingDoubleFallsBackToSingle()
{
    QVERIFY(banner1().isNull());
    save("banner1.jpg", {460, 55}, Qt::red, Qt::red);
    const QImage single = banner1();
    QCOMPARE(single.size(), QSize(460, 55));
    QCOMPARE(single.devicePixelRatio(), 1.0);

    // Once a picture is kept, a 2x file that turns up later does not replace it.
    save("banner1@2x.jpg", {920, 110}, Qt::blue, Qt::blue);
    QCOMPARE(banner1().pixelColor(0, 0), QColor(Qt::red));
}

void TestHighDpi::maskedIconKeepsItsLogicalSize_data()
{
    QTest::addColumn<bool>("doubleMask");
    QTest::newRow("2x icon, 2x mask") << true;
    QTest::newRow("2x icon, 1x mask") << false;
}

void TestHighDpi::maskedIconKeepsItsLogicalSize()
{
    QFETCH(bool, doubleMask);
    // Icon and mask of each row come from pictures of their own: the accessors keep what they load.
    const char *icon = doubleMask ? "buttonicon@2x.jpg" : "iconaction@2x.jpg";
    const char *mask = doubleMask ? "buttoniconmask@2x.jpg" : "iconactionmask.jpg";
    const int maskSize = doubleMask ? 256 : 128;
    save(icon, {256, 256}, Qt::blue, Qt::blue);
    save(mask, {maskSize, maskSize}, Qt::white, Qt::black);

    const QImage masked =
        doubleMask ? maskedPicture(buttonicon(), buttoniconmask()) : maskedPicture(iconaction(), iconactionmask());
    QCOMPARE(masked.devicePixelRatio(), 2.0);
    QCOMPARE(masked.deviceIndependentSize(), QSizeF(128, 128));
    QCOMPARE(qAlpha(masked.pixel(20, 128)), 255);
    QCOMPARE(qAlpha(masked.pixel(236, 128)), 0);
}

QTEST_MAIN(TestHighDpi)
#include "tst_high_dpi.moc"
