#include "merge/logic/outcome/device_writes.h"
#include "merge/merge_run.h"
#include "support/merge_fixture.h"
#include "support/raw_files.h"
#include "support/slow_device.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

// The end of a merge waits until its data is on the device. The device here is slow on purpose: a loop device whose
// writes are held to a few megabytes a second, so that what cp wrote in a moment takes seconds to go out.
namespace {

constexpr qint64 kImage = 48 << 20;
constexpr qint64 kPace = 4 << 20;
constexpr qint64 kData = 12 << 20;

QByteArray data(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(i * 13 + i / 8191);
    return bytes;
}

} // namespace

class TestWriteOut : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void figuresOfTheKernel();
    void outcomesOfTheWait();
    void mergeEndsOnceTheDeviceHasItsData();
    void stopDuringTheWaitStopsWaiting();
    void quitDuringTheWait_data();
    void quitDuringTheWait();
    void memoryFileSystemHasNoWait();

private:
    // A source with one large file and a few small ones beside it.
    QByteArray source() const;
    bool startMerge(MergeRun &run, const QByteArray &destination) const;

    std::optional<QTemporaryDir> m_root;
    std::optional<SlowDevice> m_device;
    QString m_mountRefusal;
};

void TestWriteOut::initTestCase()
{
    // Before any thread starts: the copy's wait runs on one of its own, which must see the test's mounts.
    m_mountRefusal = enterPrivateMounts();
}

void TestWriteOut::init()
{
    m_root.emplace();
    QVERIFY(m_root->isValid());
}

void TestWriteOut::cleanup()
{
    m_device.reset();
    removeTree(QFile::encodeName(m_root->path()));
    m_root.reset();
}

QByteArray TestWriteOut::source() const
{
    const QByteArray folder = folderIn(*m_root, "source");
    writeFile(folder + "/large", data(kData));
    for (const QByteArray name : {"a", "b", "c"})
        writeFile(folder + '/' + name, name);
    return folder;
}

bool TestWriteOut::startMerge(MergeRun &run, const QByteArray &destination) const
{
    if (!run.prepare(source(), destination, ExistingFiles::Replace))
        return false;
    run.start();
    return run.isCopying();
}

void TestWriteOut::figuresOfTheKernel()
{
    // The seventh field of a device's stat counts 512-byte sectors written.
    QCOMPARE(writtenBytesInStat("  348  217  5962  20  50  28  142  40  0  72  93  0  0  0  0  22  32\n"), 142 * 512);
    QCOMPARE(writtenBytesInStat("1 2 3"), -1);
    QCOMPARE(writtenBytesInStat("1 2 3 4 5 6 x 8"), -1);
    QCOMPARE(pendingBytesInMeminfo("MemFree: 10 kB\nDirty:  46852 kB\nWriteback:  4 kB\n"), qint64(46856) * 1024);
    QCOMPARE(pendingBytesInMeminfo("Dirty:  46852 kB\n"), -1);
    // What is left is bounded by both what the device has not written and what the kernel still holds.
    QCOMPARE(bytesNotOnDevice(100, 30, 500), 70);
    QCOMPARE(bytesNotOnDevice(100, 30, 20), 20);
    QCOMPARE(bytesNotOnDevice(100, 300, 20), 0);
    QCOMPARE(bytesNotOnDevice(100, -1, -1), 100);
    QCOMPARE(bytesNotOnDevice(100, -1, 40), 40);
    QVERIFY(writeOutProgressText(0, -1).startsWith(QLatin1String("Writing to the device")));
    QCOMPARE(writeOutProgressText(3 << 20, 40),
             QStringLiteral("Writing to the device: 3.00 MiB left · about 40 s left"));
}

void TestWriteOut::outcomesOfTheWait()
{
    MergeOutcome copied;
    QVERIFY(writtenOutOutcome(copied, 0).succeeded());
    QVERIFY(writtenOutOutcome(copied, 0).failure.isEmpty());
    // A device that fails to write makes a merge that copied everything fail, with the system's reason.
    const MergeOutcome refused = writtenOutOutcome(copied, EIO);
    QCOMPARE(refused.ending, MergeOutcome::Ending::Failed);
    QVERIFY2(refused.failure.contains(QString::fromLocal8Bit(std::strerror(EIO))), qPrintable(refused.failure));
    // After Stop the status line says the kernel goes on writing: as a note after success, after the failure else.
    QCOMPARE(stoppedWaitingOutcome(copied).note, writeOutStoppedText());
    QVERIFY(stoppedWaitingOutcome(copied).succeeded());
    MergeOutcome failed;
    failed.ending = MergeOutcome::Ending::Failed;
    failed.failure = QStringLiteral("cp: cannot create regular file.");
    const MergeOutcome stopped = stoppedWaitingOutcome(failed);
    QVERIFY(stopped.note.isEmpty());
    QCOMPARE(stopped.failure, failed.failure + QLatin1Char(' ') + writeOutStoppedText());
    QCOMPARE(stopped.ending, MergeOutcome::Ending::Failed);
}

void TestWriteOut::mergeEndsOnceTheDeviceHasItsData()
{
    m_device.emplace(kImage, kPace);
    if (!m_device->error().isEmpty())
        QSKIP(qPrintable(m_device->error()));
    const QByteArray destination = m_device->mountPoint();
    MergeRun run;
    QList<MergeRun::State> states;
    connect(&run, &MergeRun::stateChanged, this, [&](MergeRun::State state) { states << state; });
    QStringList texts;
    QList<int> percents;
    connect(&run, &MergeRun::progressChanged, this, [&] {
        if (run.state() != MergeRun::State::WritingOut)
            return;
        texts << run.progressText();
        percents << run.figures().percent;
    });
    QVERIFY(startMerge(run, destination));
    QVERIFY(QTest::qWaitFor([&] { return run.state() == MergeRun::State::Ended; }, 120000));

    // The device itself has written all of it by the time the merge says it ended.
    QVERIFY2(m_device->bytesWritten() >= kData, qPrintable(QString::number(m_device->bytesWritten())));
    QVERIFY(run.outcome().succeeded());
    QVERIFY(run.outcome().note.isEmpty());
    QVERIFY(states.contains(MergeRun::State::WritingOut));
    QCOMPARE(states.indexOf(MergeRun::State::WritingOut), states.indexOf(MergeRun::State::Copying) + 1);
    QCOMPARE(run.figures().percent, 100);
    // The phase shows, and its figures move while the device writes.
    QVERIFY2(texts.size() >= 3, qPrintable(texts.join(QLatin1Char('\n'))));
    for (const QString &text : std::as_const(texts))
        QVERIFY2(text.startsWith(QLatin1String("Writing to the device")), qPrintable(text));
    QVERIFY2(texts.removeDuplicates() < texts.size() - 1, qPrintable(texts.join(QLatin1Char('\n'))));
    QVERIFY2(percents.first() < 100 && std::is_sorted(percents.cbegin(), percents.cend()),
             qPrintable(QString::number(percents.first())));
    QVERIFY(percents.last() > percents.first());
    QCOMPARE(readFile(destination + "/large"), data(kData));
}

void TestWriteOut::stopDuringTheWaitStopsWaiting()
{
    m_device.emplace(kImage, kPace);
    if (!m_device->error().isEmpty())
        QSKIP(qPrintable(m_device->error()));
    const QByteArray destination = m_device->mountPoint();
    MergeRun run;
    QVERIFY(startMerge(run, destination));
    QVERIFY(QTest::qWaitFor([&] { return run.state() == MergeRun::State::WritingOut; }, 60000));
    run.stop();
    // While the device still writes: the stop ends the wait, not the writing.
    QVERIFY(QTest::qWaitFor([&] { return run.state() == MergeRun::State::Ended; }, 1000));
    QVERIFY2(m_device->bytesWritten() < kData, qPrintable(QString::number(m_device->bytesWritten())));
    QVERIFY(run.outcome().succeeded());
    QCOMPARE(run.outcome().note, writeOutStoppedText());
    QVERIFY(!run.isCopying());
    // The kernel went on writing: once it is done, the data is all there.
    QVERIFY(QTest::qWaitFor([&] { return m_device->bytesWritten() >= kData; }, 60000));
    QCOMPARE(readFile(destination + "/large"), data(kData));
}

void TestWriteOut::quitDuringTheWait_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("waits");
    QTest::newRow("Stop and Quit") << QStringLiteral("PushButton3_1") << false;
    QTest::newRow("Quit When Done") << QStringLiteral("PushButton3_0") << true;
}

void TestWriteOut::quitDuringTheWait()
{
    QFETCH(QString, answer);
    QFETCH(bool, waits);
    m_device.emplace(kImage, kPace);
    if (!m_device->error().isEmpty())
        QSKIP(qPrintable(m_device->error()));
    MergeFixture fx;
    QPointer<Window1> window = fx.window();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QVERIFY(fx.takeFolders(source(), m_device->mountPoint()));
    QVERIFY(fx.merge());
    QVERIFY(QTest::qWaitFor([&] { return fx.run()->state() == MergeRun::State::WritingOut; }, 60000));
    // The window shows the phase: the status line, the bar's description and the title.
    QTRY_VERIFY(window->findChild<QLabel *>(QStringLiteral("Label3"))
                    ->text()
                    .startsWith(QLatin1String("Writing to the device")));
    const auto *bar = window->findChild<QProgressBar *>();
    QVERIFY(bar && bar->isVisible());
    QVERIFY(bar->accessibleDescription().startsWith(QLatin1String("Writing to the device")));
    QVERIFY(window->windowTitle().startsWith(QLatin1String("Writing to the device")));
    // The manual's picture of the phase, where the build asks for one, once the time left is known.
    if (const QString shots = qEnvironmentVariable("VARREL_SCREENSHOTS"); waits && !shots.isEmpty()) {
        QTRY_VERIFY(window->windowTitle().contains(QLatin1String(" s left")));
        QVERIFY(QDir().mkpath(shots));
        QVERIFY(window->grab().save(shots + QStringLiteral("/main-window-writing-out.png")));
    }
    {
        const ModalAnswer quit(answer);
        QVERIFY(!window->close());
        QVERIFY(quit.answered());
    }
    if (!waits) {
        // Closed without waiting for the device, which still writes.
        QTRY_VERIFY_WITH_TIMEOUT(!window, 5000);
        QVERIFY(m_device->bytesWritten() < kData);
        return;
    }
    QVERIFY(window->windowTitle().endsWith(QLatin1String(" - closes when the copy ends")));
    QTRY_VERIFY_WITH_TIMEOUT(!window, 120000);
    QVERIFY2(m_device->bytesWritten() >= kData, qPrintable(QString::number(m_device->bytesWritten())));
}

void TestWriteOut::memoryFileSystemHasNoWait()
{
    QTemporaryDir memory;
    QVERIFY(memory.isValid());
    const QByteArray mountPoint = QFile::encodeName(memory.path());
    const ScopedMount tmpfs("tmpfs", mountPoint, "tmpfs", 0, "size=64m");
    if (!tmpfs.error().isEmpty())
        QSKIP(qPrintable(tmpfs.error()));
    QCOMPARE(deviceUnder(mountPoint), dev_t(0));
    MergeRun run;
    QList<MergeRun::State> states;
    connect(&run, &MergeRun::stateChanged, this, [&](MergeRun::State state) { states << state; });
    QVERIFY(startMerge(run, mountPoint));
    QVERIFY(QTest::qWaitFor([&] { return run.state() == MergeRun::State::Ended; }, 60000));
    QVERIFY(run.outcome().succeeded());
    QVERIFY(!states.contains(MergeRun::State::WritingOut));
    QCOMPARE(readFile(mountPoint + "/large"), data(kData));
}

QTEST_MAIN(TestWriteOut)
#include "tst_write_out.moc"
