/*
 * Checks that the texts the program shows after a scan, a copy check, a stopped merge and a failed
 * merge read as English, with singular and plural counts, under a locale that has no translation
 * of its own. initTestCase first confirms that the environment's locale is the intended one and
 * that every installed translator is an English file. Each later test then builds a result struct
 * from its data row and compares the produced text with the row's expected column.
 */
#include "app/translations.h"
#include "merge/logic/copy/stop_report.h"
#include "merge/logic/files/existing_files.h"
#include "merge/logic/text/check_report.h"
#include "merge/logic/text/merge_summary.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTest>
#include <QTranslator>

// Run by CTest under the locale named in VARREL_TEST_LOCALE, set up in the environment as a session would have it:
// LANG unset, C, POSIX, or a language Varrel has no file for. The texts must read as English there, counts included.
class TestEnglishTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void summaryCountsInEnglish_data();
    void summaryCountsInEnglish();
    void checkCountsInEnglish_data();
    void checkCountsInEnglish();
    void stopSaysHowManyFiles_data();
    void stopSaysHowManyFiles();
    void failureAndUnfinishedFilesAreSentences_data();
    void failureAndUnfinishedFilesAreSentences();
};

void TestEnglishTexts::initTestCase()
{
    // The environment is the point of this test: make sure CTest set the one intended.
    QCOMPARE(QLocale::system().name(), qEnvironmentVariable("VARREL_TEST_LOCALE"));
    // The check finds the translators as children of the application object. It needs at least
    // one, and each must be an _en.qm file, so falling back to any other language's file fails
    // here.
    installTranslators(*qApp);
    const auto translators = qApp->findChildren<QTranslator *>();
    QVERIFY(!translators.isEmpty());
    for (const QTranslator *translator : translators)
        QVERIFY2(translator->filePath().endsWith(QLatin1String("_en.qm")), qPrintable(translator->filePath()));
}

void TestEnglishTexts::summaryCountsInEnglish_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    // Rows 1 and 2 cover the singular and the plural. The count drives files, folders and replaced
    // alike, so every number in the sentence must agree with its noun.
    QTest::newRow("one") << 1
                         << QStringLiteral("To copy: 1 file (3.00 MiB), 1 new folder.\n"
                                           "1 file in the destination will be replaced.");
    QTest::newRow("two") << 2
                         << QStringLiteral("To copy: 2 files (3.00 MiB), 2 new folders.\n"
                                           "2 files in the destination will be replaced.");
}

void TestEnglishTexts::summaryCountsInEnglish()
{
    QFETCH(int, count);
    MergeScan scan;
    scan.files = count;
    scan.folders = count;
    scan.replaced = count;
    // 3 * 1024 * 1024 is 3145728 bytes, which the expected texts show as "3.00 MiB".
    scan.bytes = 3 * 1024 * 1024;
    QTEST(mergeSummaryText(scan, ExistingFiles::Replace), "expected");
}

void TestEnglishTexts::checkCountsInEnglish_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one") << 1
                         << QStringLiteral("1 copy differs from its source. 1 file could not be read for the check. "
                                           "1 file changed in the source during the merge.");
    QTest::newRow("two") << 2
                         << QStringLiteral("2 copies differ from their source. 2 files could not be read for the "
                                           "check. 2 files changed in the source during the merge.");
}

void TestEnglishTexts::checkCountsInEnglish()
{
    QFETCH(int, count);
    CopyCheckResult result;
    result.files = result.compared = 10;
    // The same count goes into differing, unreadable and changed, so each of the three sentences
    // switches between singular and plural together.
    result.differing = result.unreadable = result.changed = count;
    // Ten files were compared, so matching is 8 for the row "one" and 6 for the row "two".
    result.matching = 10 - 2 * count;
    QTEST(checkText(result), "expected");
    // The result is reset to its defaults so that no count from the row carries over. A single
    // compared file that matches, with nothing else set, must give the one-sentence text.
    result = CopyCheckResult();
    result.files = result.compared = result.matching = 1;
    QCOMPARE(checkText(result), QStringLiteral("The copy matches its source."));
}

void TestEnglishTexts::stopSaysHowManyFiles_data()
{
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("damaged");
    QTest::addColumn<QString>("expected");
    // With no removed and no damaged files, nothing follows the byte count but the full stop.
    QTest::newRow("nothing unfinished") << 0 << 0 << QStringLiteral("Merge stopped: 6 bytes copied.");
    QTest::newRow("one removed") << 1 << 0
                                 << QStringLiteral("Merge stopped: 6 bytes copied; the unfinished file was removed.");
    QTest::newRow("two removed, by a shared merge")
        << 2 << 0 << QStringLiteral("Merge stopped: 6 bytes copied; the 2 unfinished files were removed.");
    // This row has one removed and one damaged file, yet the expected text carries only the
    // sentence about the incomplete file.
    QTest::newRow("one damaged")
        << 1 << 1
        << QStringLiteral("Merge stopped: 6 bytes copied. A file was left incomplete: click here for its name.");
    QTest::newRow("two damaged")
        << 0 << 2
        << QStringLiteral("Merge stopped: 6 bytes copied. 2 files were left incomplete: click here for their names.");
}

void TestEnglishTexts::stopSaysHowManyFiles()
{
    QFETCH(int, removed);
    QFETCH(int, damaged);
    StopOutcome outcome;
    outcome.copiedBytes = 6;
    for (int file = 0; file < removed; ++file)
        outcome.removed << QByteArray("/d/removed") + QByteArray::number(file);
    for (int file = 0; file < damaged; ++file)
        outcome.damaged << QByteArray("/d/damaged") + QByteArray::number(file);
    QTEST(stoppedText(outcome), "expected");
    QCOMPARE(stoppedLines(outcome).size(), removed + damaged);
}

void TestEnglishTexts::failureAndUnfinishedFilesAreSentences_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("notRemoved");
    QTest::addColumn<QString>("expected");
    // This failure line has no full stop of its own, so the expected texts add ". " before the
    // sentence about unfinished files. Row 135 shows that a failure already ending in a full stop
    // gets no second one.
    const QString noSpace = QStringLiteral("Merge failed: cp: error writing '/d/a': No space left on device");
    QTest::newRow("cp's line, one removed")
        << noSpace << 1 << 0 << noSpace + QStringLiteral(". The unfinished file was removed.");
    QTest::newRow("cp's line, two removed")
        << noSpace << 2 << 0 << noSpace + QStringLiteral(". The 2 unfinished files were removed.");
    QTest::newRow("cp's line, two left")
        << noSpace << 0 << 2 << noSpace + QStringLiteral(". 2 files were left incomplete: click here for their names.");
    QTest::newRow("a sentence of ours keeps its full stop")
        << QStringLiteral("Merge failed: the copy was stopped before it finished.") << 1 << 0
        << QStringLiteral("Merge failed: the copy was stopped before it finished. The unfinished file was removed.");
    // When nothing is unfinished, the failure text must come back unchanged.
    QTest::newRow("nothing unfinished: the failure alone") << noSpace << 0 << 0 << noSpace;
}

void TestEnglishTexts::failureAndUnfinishedFilesAreSentences()
{
    QFETCH(QString, failure);
    QFETCH(int, removed);
    QFETCH(int, notRemoved);
    StopOutcome outcome;
    for (int file = 0; file < removed; ++file)
        outcome.removed << QByteArray("/d/removed") + QByteArray::number(file);
    // Files here go into notRemoved rather than damaged, yet they yield the same "left incomplete"
    // sentence that the stop report uses.
    for (int file = 0; file < notRemoved; ++file)
        outcome.notRemoved << QByteArray("/d/left") + QByteArray::number(file);
    QTEST(withUnfinishedText(failure, outcome), "expected");
}

QTEST_GUILESS_MAIN(TestEnglishTexts)
#include "tst_english_texts.moc"
