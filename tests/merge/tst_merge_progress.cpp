#include "core/text_constants.h"
#include "dialogs/dialog_height.h"
#include "merge/main_window.h"
#include "merge/merge_preview.h"
#include "merge/merge_run.h"
#include "support/gui_fixture.h"
#include "support/held_scan.h"
#include "support/merge_fixture.h"
#include "support/modal_answer.h"
#include "support/raw_files.h"
#include "support/scoped_environment.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>

using namespace gTavolenLanguageStrings;

namespace {

QLabel *messageOf(QWidget *dialog)
{
    return dialog->findChild<QLabel *>(QStringLiteral("StaticText1"));
}

} // namespace

class TestMergeProgress : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void confirmationSummarisesTheMerge();
    void answersOtherThanStartStopTheScan_data();
    void answersOtherThanStartStopTheScan();
    void startWaitsForTheCount();
    void emptyDestinationDoesNotWaitForTheCount();
    void sourceWithoutFoldersDoesNotWaitForTheCount();
    void stopWhileWaitingForTheCount();
    void pauseWhileWaitingForTheCountHoldsBackTheCopy();
    void progressMovesInsideOneLargeFile();
    void everyMergeStartsFromNothing();

private:
    QLabel *label3() const { return m_window->findChild<QLabel *>(QStringLiteral("Label3")); }
    QProgressBar *progressBar() const { return m_window->findChild<QProgressBar *>(QStringLiteral("MergeProgress")); }
    QByteArray path(const char *name) const { return m_fx->path(name); }
    void chooseFolders();
    // A merge of one file into the empty destination, started while its count is held; the count ends complete once
    // released. Shared copies wait for the count that plans them; where one cp copies all, it starts at once. Empty
    // processes leave the count of cp processes to the merge.
    std::shared_ptr<HeldScan> startWhileCounting(const QByteArray &processes = "2");
    // Presses Merge and runs step on the confirmation once it is up; step must answer it.
    void mergeAnswering(const std::function<void(QWidget *dialog)> &step);

    std::optional<MergeFixture> m_fx;
    Window1 *m_window = nullptr;
    std::optional<ScopedEnvironment> m_processes;
};

void TestMergeProgress::init()
{
    m_fx.emplace();
    m_window = m_fx->window();
    QVERIFY(makeFolder(path("source")) && makeFolder(path("destination")));
}

void TestMergeProgress::cleanup()
{
    m_fx.reset();
    m_processes.reset();
    QVERIFY(GuiFixture::noWindowLeft());
}

void TestMergeProgress::chooseFolders()
{
    QVERIFY(dropUrls(m_window->findChild<QWidget *>(QStringLiteral("folder_0")),
                     {QUrl::fromLocalFile(QFile::decodeName(path("source")))}));
    QVERIFY(dropUrls(m_window->findChild<QWidget *>(QStringLiteral("folder_1")),
                     {QUrl::fromLocalFile(QFile::decodeName(path("destination")))}));
    QVERIFY(m_fx->mergeButton()->isEnabled());
}

void TestMergeProgress::mergeAnswering(const std::function<void(QWidget *dialog)> &step)
{
    QTimer::singleShot(0, this, [step] {
        QWidget *dialog = QApplication::activeModalWidget();
        [&] {
            QVERIFY(dialog);
            step(dialog);
        }();
        // A failed check must not leave the dialog waiting for an answer.
        if (QApplication::activeModalWidget() == dialog && dialog)
            dialog->findChild<QPushButton *>(QStringLiteral("PushButton3_0"))->click();
    });
    m_fx->mergeButton()->click();
}

void TestMergeProgress::confirmationSummarisesTheMerge()
{
    QVERIFY(writeFile(path("source/a.txt"), "fresh") && writeFile(path("destination/a.txt"), "written today"));
    const timespec older[2] = {{1000000000, 0}, {1000000000, 0}};
    QVERIFY(::utimensat(AT_FDCWD, path("source/a.txt").constData(), older, 0) == 0);
    QVERIFY(makeFolder(path("source/sub")) && writeFile(path("source/sub/b.txt"), "b"));
    chooseFolders();

    mergeAnswering([&](QWidget *dialog) {
        // The question and the buttons as always; the summary follows under it once the scan has ended.
        QLabel *question = messageOf(dialog);
        QLabel *summary = dialog->findChild<QLabel *>(QStringLiteral("Paragraph"));
        QVERIFY(question->text().startsWith(forDisplay(kText_CannotBeUndone())));
        QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("PushButton3_1"))->text(), kCaption_Start());
        QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("PushButton3_0"))->text(), kCaption_Cancel());
        QTRY_COMPARE(summary->text(), QStringLiteral("To copy: 2 file(s) (6 bytes), 1 new folder(s).\n"
                                                     "1 file(s) in the destination will be replaced.\n"
                                                     "Warning: 1 newer file(s) in the destination will be "
                                                     "overwritten by older ones."));
        QVERIFY(!question->text().contains(QLatin1String("To copy")));
        const int messageHeight = question->geometry().bottom() + 1 + 50;
        QCOMPARE(summary->geometry().top(), question->geometry().bottom() + 1);
        QCOMPARE(dialog->height(), dialogHeightWithParagraph(messageHeight, summary->text()));
        QVERIFY(summary->heightForWidth(summary->width()) <= summary->height());
        dialog->findChild<QPushButton *>(QStringLiteral("PushButton3_0"))->click();
    });
    QCOMPARE(readFile(path("destination/a.txt")), QByteArray("written today"));
    QCOMPARE(label3()->text(), QStringLiteral("Idle ..."));
}

void TestMergeProgress::answersOtherThanStartStopTheScan_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("File Close") << 2;
}

void TestMergeProgress::answersOtherThanStartStopTheScan()
{
    QFETCH(int, answer);
    QVERIFY(writeFile(path("source/a.txt"), "a"));
    chooseFolders();
    auto held = std::make_shared<HeldScan>();
    m_window->run()->setScan(holdingScan(held));

    mergeAnswering([&](QWidget *dialog) {
        QTRY_VERIFY(held->started);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("Paragraph"))->text(),
                 QStringLiteral("Counting what the merge will copy ..."));
        QVERIFY(!held->stopped);
        if (answer == 0)
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("PushButton3_0")), Qt::LeftButton);
        else if (answer == 1)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            m_fx->menu()->item(QStringLiteral("FileClose"))->trigger();
    });
    QTRY_VERIFY(held->stopped);
    QVERIFY(!m_window->run()->isCopying());
    QCOMPARE(entryCount(path("destination")), 0);
}

std::shared_ptr<HeldScan> TestMergeProgress::startWhileCounting(const QByteArray &processes)
{
    if (!processes.isEmpty())
        m_processes.emplace("VARREL_COPY_PROCESSES", processes);
    writeFile(path("source/a.txt"), "a");
    chooseFolders();
    auto held = std::make_shared<HeldScan>();
    held->counted.files = 1;
    held->counted.bytes = 1;
    held->counted.complete = true;
    held->counted.destinationWasEmpty = true;
    m_window->run()->setScan(holdingScan(held));
    mergeAnswering([held](QWidget *dialog) {
        QTRY_VERIFY(held->started);
        dialog->findChild<QPushButton *>(QStringLiteral("PushButton3_1"))->click();
    });
    return held;
}

void TestMergeProgress::startWaitsForTheCount()
{
    // Start answers at once, but cp begins only once the count is complete: it names what cp must not write
    // through and what was there before.
    const std::shared_ptr<HeldScan> held = startWhileCounting();
    QVERIFY(m_window->run()->isCopying());
    QCOMPARE(label3()->text(), QStringLiteral("Merge started ..."));
    QVERIFY(!progressBar()->isHidden());
    // Only the count's end may start cp: nothing posted so far does.
    MergeFixture::deliverPosted();
    QCOMPARE(entryCount(path("destination")), 0);
    QCOMPARE(m_window->run()->processGroup(), 0);

    held->released = true;
    QVERIFY(m_fx->waitForEnd());
    QVERIFY(m_fx->succeeded());
    QCOMPARE(readFile(path("destination/a.txt")), QByteArray("a"));
    QVERIFY(!held->stopped);
}

void TestMergeProgress::emptyDestinationDoesNotWaitForTheCount()
{
    // An empty destination holds nothing cp must not write through or replace: one cp starts on Start, and the
    // progress gets its totals when the count ends.
    m_fx->useGatedCp();
    const std::shared_ptr<HeldScan> held = startWhileCounting("1");
    QTRY_VERIFY(m_window->run()->processGroup() > 0);
    QCOMPARE(m_window->run()->state(), MergeRun::State::Copying);
    QCOMPARE(m_window->run()->figures().itemsTotal, -1);
    QCOMPARE(label3()->text(), QStringLiteral("Merge started ..."));
    held->released = true;
    QTRY_COMPARE(m_window->run()->figures().itemsTotal, 1);
    m_fx->openGate();
    QVERIFY(m_fx->waitForEnd());
    QVERIFY(m_fx->succeeded());
    QCOMPARE(readFile(path("destination/a.txt")), QByteArray("a"));
}

void TestMergeProgress::sourceWithoutFoldersDoesNotWaitForTheCount()
{
    // Where files side by side are not shared, a source without folders leaves the plan nothing to share but large
    // files, and cp starts once a look at the source's top level, away from the user-interface thread, has found none.
    m_window->run()->setSplitSettings(
        [](const QByteArray &, const QByteArray &, const CpuSample &, const CpuSample &) { return SplitSettings{2}; });
    QVERIFY(writeFile(path("source/b.txt"), "b"));
    m_fx->useGatedCp();
    const std::shared_ptr<HeldScan> held = startWhileCounting(QByteArray());
    QTRY_VERIFY(m_window->run()->processGroup() > 0);
    QCOMPARE(m_window->run()->copyProcessCount(), 1);
    QVERIFY(!held->released);
    held->released = true;
    m_fx->openGate();
    QVERIFY(m_fx->waitForEnd());
    QVERIFY(m_fx->succeeded());
    QCOMPARE(readFile(path("destination/b.txt")), QByteArray("b"));
}

void TestMergeProgress::stopWhileWaitingForTheCount()
{
    const std::shared_ptr<HeldScan> held = startWhileCounting();
    QVERIFY(m_window->run()->isCopying());
    m_window->run()->stop();
    QVERIFY(m_fx->waitForEnd());
    QCOMPARE(m_window->run()->outcome().ending, MergeOutcome::Ending::Stopped);
    QCOMPARE(label3()->text(), QStringLiteral("Merge stopped: 0 bytes copied."));
    QCOMPARE(entryCount(path("destination")), 0);
    QTRY_VERIFY(held->stopped);
}

void TestMergeProgress::pauseWhileWaitingForTheCountHoldsBackTheCopy()
{
    const std::shared_ptr<HeldScan> held = startWhileCounting();
    m_window->run()->pause();
    QCOMPARE(m_window->run()->state(), MergeRun::State::Paused);
    QCOMPARE(label3()->text(), QStringLiteral("Paused"));
    QVERIFY2(m_window->windowTitle().startsWith(QLatin1String("Paused - ")), qPrintable(m_window->windowTitle()));
    QSignalSpy counted(m_window->run(), &MergeRun::scanFinished);
    held->released = true;
    QVERIFY(counted.wait());
    QCOMPARE(m_window->run()->processGroup(), 0);
    QCOMPARE(entryCount(path("destination")), 0);

    m_window->run()->resume();
    QTRY_VERIFY(m_window->run()->processGroup() > 0);
    QVERIFY(m_fx->waitForEnd());
    QVERIFY(m_fx->succeeded());
    QCOMPARE(readFile(path("destination/a.txt")), QByteArray("a"));
}

void TestMergeProgress::progressMovesInsideOneLargeFile()
{
    const QByteArray content(1 << 20, 'x');
    QVERIFY(writeFile(path("source/large"), content));
    chooseFolders();
    m_fx->useSlowCp();
    QList<int> values;
    connect(m_window->run(), &MergeRun::progressChanged, this, [&] {
        // Only while cp is inside the file: it names the file once it is done.
        if (m_window->run()->figures().itemsDone == 0 && !progressBar()->isHidden())
            values << progressBar()->value();
    });

    {
        ModalAnswer start(QStringLiteral("PushButton3_1"));
        m_fx->mergeButton()->click();
        QVERIFY(start.answered());
    }
    QVERIFY(m_window->run()->isCopying());
    QCOMPARE(label3()->text(), QStringLiteral("Merge started ..."));
    QVERIFY(!progressBar()->isHidden());
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(progressBar());
    QVERIFY(accessible && accessible->valueInterface());
    QCOMPARE(accessible->role(), QAccessible::ProgressBar);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Merge progress"));

    // The bar sits in the black status bar above the status text's box; every other control stays where it was.
    const QWidget *area = m_window->centralWidget();
    const auto placed = [area](const char *name) {
        const QWidget *widget = area->findChild<QWidget *>(QLatin1String(name));
        return QRect(widget->mapTo(area, QPoint()), widget->size());
    };
    QCOMPARE(placed("MergeProgress"), QRect(5, 361, 502, 3));
    QCOMPARE(placed("Rectangle1"), QRect(0, 360, 512, 40));
    QCOMPARE(placed("Label3"), QRect(5, 365, 502, 35));
    QCOMPARE(placed("PushButton1"), QRect(10, 310, 492, 40));
    QCOMPARE(placed("path_0"), QRect(10, 266, 236, 40));
    QCOMPARE(placed("folder_1"), QRect(256, 0, 256, 256));

    QTRY_VERIFY(progressBar()->value() > 0);
    QCOMPARE(accessible->valueInterface()->currentValue().toInt(), progressBar()->value());
    // The status bar keeps cp's line; the figures are in the title, which the task bar shows as well.
    QTRY_VERIFY2(m_window->windowTitle().startsWith(QStringLiteral("0 of 1 items · ")),
                 qPrintable(m_window->windowTitle()));
    QVERIFY(m_window->windowTitle().endsWith(QStringLiteral(" - Varrel")));
    QCOMPARE(label3()->text(), QStringLiteral("Merge started ..."));
    QVERIFY(m_fx->waitForEnd());
    QVERIFY(m_fx->succeeded());
    QCOMPARE(readFile(path("destination/large")), content);

    // Several steps up while the one file was copied, none down, never full before the end.
    QList<int> steps = values;
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    QVERIFY2(steps.size() >= 3, qPrintable(QVariant::fromValue(values).toStringList().join(QLatin1Char(' '))));
    QVERIFY(std::is_sorted(values.begin(), values.end()));
    QVERIFY(values.constLast() < 100);
    QVERIFY(progressBar()->isHidden());
    QCOMPARE(label3()->text(), QStringLiteral("Idle ..."));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Varrel"));
}

void TestMergeProgress::everyMergeStartsFromNothing()
{
    for (int i = 0; i < 30; ++i)
        QVERIFY(writeFile(path("source/f") + QByteArray::number(i), "x"));
    chooseFolders();
    QVERIFY(m_fx->merge());
    QVERIFY(m_fx->waitForEnd());
    QCOMPARE(m_window->run()->figures().itemsDone, 30);

    // The same source into an empty folder: cp waits at the gate, so nothing is copied yet.
    QVERIFY(dropUrls(m_window->findChild<QWidget *>(QStringLiteral("folder_1")),
                     {QUrl::fromLocalFile(QFile::decodeName(m_fx->folder("empty")))}));
    m_fx->useGatedCp();
    QList<ProgressFigures> seen;
    connect(m_window->run(), &MergeRun::progressChanged, this, [&] { seen << m_window->run()->figures(); });
    m_fx->expectAnotherEnd();
    mergeAnswering([&](QWidget *dialog) {
        QTRY_VERIFY(m_window->run()->counts().has_value());
        dialog->findChild<QPushButton *>(QStringLiteral("PushButton3_1"))->click();
    });
    QTRY_VERIFY(seen.size() >= 3);
    for (const ProgressFigures &figures : std::as_const(seen)) {
        QCOMPARE(figures.itemsDone, 0);
        QCOMPARE(figures.percent, 0);
    }
    QVERIFY(!m_window->windowTitle().startsWith(QLatin1String("30 of")));
    QCOMPARE(progressBar()->value(), 0);
    m_fx->openGate();
    QVERIFY(m_fx->waitForEnd());
    QCOMPARE(m_window->run()->figures().itemsDone, 30);
}

QTEST_MAIN(TestMergeProgress)
#include "tst_merge_progress.moc"
