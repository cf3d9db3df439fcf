#include "core/text_constants.h"
#include "dialogs/dialog_height.h"
#include "merge/copy_progress.h"
#include "merge/main_window.h"
#include "merge/merge_preview.h"
#include "merge/shell_copy.h"
#include "support/gui_fixture.h"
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
#include <QThread>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>

using namespace gTavolenLanguageStrings;

namespace {

// A scan that counts nothing and ends only when it is told to stop.
struct HeldScan
{
    std::atomic_bool started{false};
    std::atomic_bool stopped{false};
};

MergePreview::Scan holdingScan(const std::shared_ptr<HeldScan> &held)
{
    return [held](const QByteArray &, const QByteArray &, ExistingFiles, const std::atomic_bool &stop,
                  const std::function<void(const MergeScan &)> &) {
        held->started = true;
        while (!stop)
            QThread::msleep(5);
        held->stopped = true;
        return MergeScan{};
    };
}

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
    void startWorksBeforeTheScanEnds();
    void progressMovesInsideOneLargeFile();

private:
    QLabel *label3() const { return m_window->findChild<QLabel *>(QStringLiteral("Label3")); }
    QPushButton *mergeButton() const { return m_window->findChild<QPushButton *>(QStringLiteral("PushButton1")); }
    QProgressBar *progressBar() const { return m_window->findChild<QProgressBar *>(QStringLiteral("MergeProgress")); }
    QByteArray path(const char *name) const { return QFile::encodeName(m_root->filePath(QLatin1String(name))); }
    void chooseFolders();
    // Presses Merge and runs step on the confirmation once it is up; step must answer it.
    void mergeAnswering(const std::function<void(QWidget *dialog)> &step);

    GuiFixture *m_gui = nullptr;
    Window1 *m_window = nullptr;
    QTemporaryDir *m_root = nullptr;
};

void TestMergeProgress::init()
{
    m_gui = new GuiFixture;
    m_window = new Window1;
    m_root = new QTemporaryDir;
    QVERIFY(m_root->isValid());
    QVERIFY(makeFolder(path("source")) && makeFolder(path("destination")));
}

void TestMergeProgress::cleanup()
{
    delete m_window;
    delete m_root;
    delete m_gui;
    QVERIFY(GuiFixture::noWindowLeft());
}

void TestMergeProgress::chooseFolders()
{
    QVERIFY(dropUrls(m_window->findChild<QWidget *>(QStringLiteral("folder_0")),
                     {QUrl::fromLocalFile(QFile::decodeName(path("source")))}));
    QVERIFY(dropUrls(m_window->findChild<QWidget *>(QStringLiteral("folder_1")),
                     {QUrl::fromLocalFile(QFile::decodeName(path("destination")))}));
    QVERIFY(mergeButton()->isEnabled());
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
    mergeButton()->click();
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
    m_window->preview()->setScan(holdingScan(held));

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
            m_gui->menu()->item(QStringLiteral("FileClose"))->trigger();
    });
    QTRY_VERIFY(held->stopped);
    QVERIFY(!m_window->shell()->isRunning());
    QCOMPARE(entryCount(path("destination")), 0);
}

void TestMergeProgress::startWorksBeforeTheScanEnds()
{
    QVERIFY(writeFile(path("source/a.txt"), "a"));
    chooseFolders();
    auto held = std::make_shared<HeldScan>();
    m_window->preview()->setScan(holdingScan(held));
    QSignalSpy finished(m_window, &Window1::copyFinished);

    mergeAnswering([&](QWidget *dialog) {
        QTRY_VERIFY(held->started);
        dialog->findChild<QPushButton *>(QStringLiteral("PushButton3_1"))->click();
    });
    QVERIFY(finished.wait(30000));
    QVERIFY(finished.at(0).at(0).toBool());
    QCOMPARE(readFile(path("destination/a.txt")), QByteArray("a"));
    // The scan is of no use once the merge is over.
    QTRY_VERIFY(held->stopped);
}

void TestMergeProgress::progressMovesInsideOneLargeFile()
{
    const QByteArray content(1 << 20, 'x');
    QVERIFY(writeFile(path("source/large"), content));
    chooseFolders();
    ScopedEnvironment slowCp("PATH", pathWithFirst(QFINDTESTDATA("../support/slow")));
    CopyProgress *progress = m_window->progress();
    QList<int> values;
    connect(progress, &CopyProgress::changed, this, [&] {
        // Only while cp is inside the file: it names the file once it is done.
        if (m_window->shell()->outputLines() == 0 && !progressBar()->isHidden())
            values << progressBar()->value();
    });
    QSignalSpy finished(m_window, &Window1::copyFinished);

    {
        ModalAnswer start(QStringLiteral("PushButton3_1"));
        mergeButton()->click();
        QVERIFY(start.answered());
    }
    QVERIFY(m_window->shell()->isRunning());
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
    QVERIFY(finished.wait(30000));
    QVERIFY(finished.at(0).at(0).toBool());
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

QTEST_MAIN(TestMergeProgress)
#include "tst_merge_progress.moc"
