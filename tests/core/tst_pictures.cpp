#include "core/globals.h"
#include "core/pictures.h"

#include <QFile>
#include <QTest>

// This test runs from a folder of its own, so it can lay out and take away the Resources folder the accessors read.
class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void loadsOnFirstSuccessAndKeepsIt();
    void brokenPictureIsNullNotFatal();
    void maskGreyBecomesAlpha();

private:
    QString picturePath(const char *name) const { return FS_GetResourcesFolder().filePath(QLatin1String(name)); }
};

void TestPictures::cleanup()
{
    FS_GetResourcesFolder().removeRecursively();
}

void TestPictures::loadsOnFirstSuccessAndKeepsIt()
{
    QVERIFY(!FS_GetResourcesFolder().exists());
    QVERIFY(varrel().isNull());

    // Tried again on the next call, once the file is there.
    QVERIFY(FS_GetResourcesFolder().mkpath(QStringLiteral(".")));
    QImage drawn(16, 8, QImage::Format_RGB32);
    drawn.fill(Qt::red);
    QVERIFY(drawn.save(picturePath("varrel.jpg")));
    QCOMPARE(varrel().size(), QSize(16, 8));

    // Kept for the rest of the run, even when the file goes away.
    QVERIFY(QFile::remove(picturePath("varrel.jpg")));
    QCOMPARE(varrel().size(), QSize(16, 8));
}

void TestPictures::brokenPictureIsNullNotFatal()
{
    QVERIFY(FS_GetResourcesFolder().mkpath(QStringLiteral(".")));
    QFile broken(picturePath("banner2.jpg"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    QVERIFY(banner2().isNull());
    QVERIFY(banner1().isNull());
}

void TestPictures::maskGreyBecomesAlpha()
{
    QImage icon(2, 1, QImage::Format_RGB32);
    icon.fill(Qt::blue);
    QImage mask(2, 1, QImage::Format_Grayscale8);
    mask.setPixel(0, 0, 0xffffffff);
    mask.setPixel(1, 0, 0xff000000);
    const QImage masked = maskedPicture(icon, mask);
    QCOMPARE(qAlpha(masked.pixel(0, 0)), 255);
    QCOMPARE(qAlpha(masked.pixel(1, 0)), 0);
    QVERIFY(maskedPicture(icon, QImage()).isNull());
    QVERIFY(maskedPicture(QImage(), mask).isNull());
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
