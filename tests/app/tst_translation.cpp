/*
 * Checks that the program's texts come out in the right language. It loads the built .qm files and
 * installs the translators the way the program does, then reads menu items, window labels, a modal
 * question and merge summaries and compares them with fixed German or English strings.
 * initTestCase requires the process to start with German as its first UI language, so rows that
 * leave the locale alone expect German, while rows that set a default locale first expect English.
 * cleanup deletes the application's child translators and restores the default locale, so each
 * slot installs its own set afresh. Separate helpers parse the .ts sources as XML to check that
 * each German plural message has two finished English forms.
 */
#include "app/translations.h"
#include "core/build_info.h"
#include "core/menu.h"
#include "core/text_constants.h"
#include "dialogs/message_dialog.h"
#include "dialogs/welcome_window.h"
#include "merge/logic/copy/progress_estimate.h"
#include "merge/logic/files/existing_files.h"
#include "merge/logic/text/merge_summary.h"
#include "merge/main_window.h"
#include "merge/merge_menu.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QXmlStreamReader>

using namespace gTavolenLanguageStrings;

// A text constant, so that a row names the lookup and the test makes it once the translators are in place.
using Constant = QString (*)();
// Registers the function pointer type with the meta-type system, so QTest::addColumn<Constant> and
// QFETCH can carry it in a data column.
Q_DECLARE_METATYPE(Constant)

namespace {

// Where the program looks: <executable's parent's parent>/translations.
QString builtTranslations()
{
    // applicationDirPath is the test executable's folder and cdUp moves to its parent, so an
    // executable in /build/bin looks in /build/translations.
    QDir folder(QCoreApplication::applicationDirPath());
    folder.cdUp();
    return folder.filePath(QStringLiteral("translations"));
}

// One plural <message> of a .ts file: its translated forms in document order, and whether its
// translation carries no type attribute.
struct PluralMessage
{
    QStringList forms;
    // Starts true, so a message without a <translation> element counts as finished; any type
    // attribute on the translation sets it false.
    bool finished = true;
};

using PluralMessages = QHash<QString, PluralMessage>;

// Keeps a <message> with plural forms under "context|source", unless the sources no longer have it.
void readMessage(QXmlStreamReader &xml, const QString &context, PluralMessages &messages)
{
    // Only messages with numerus="yes" are kept, but the others are still read through so the
    // reader stays at the right depth.
    const bool plural = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
    // Stays true unless the translation is marked vanished or obsolete, the marks for texts that
    // are gone from the sources.
    bool current = true;
    QString source;
    PluralMessage message;
    // readNextStartElement returns false at </message>, which leaves the caller's loop positioned
    // at the next sibling.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("source")) {
            // A text with a carriage return holds it as a <byte> element.
            source = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.name() == QLatin1String("translation")) {
            const auto type = xml.attributes().value(QLatin1String("type"));
            // An empty attribute view means no type at all; any type, unfinished included, counts
            // as not finished.
            message.finished = type.isEmpty();
            current = type != QLatin1String("vanished") && type != QLatin1String("obsolete");
            // Each <numerusform> child adds one form in order, so an English plural gives two
            // entries.
            while (xml.readNextStartElement())
                message.forms << xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else {
            // Skipping children such as <location> whole keeps the reader aligned with the element
            // tree.
            xml.skipCurrentElement();
        }
    }
    // The key joins context and source, so context MainWindow with source "%n files" gives
    // "MainWindow|%n files".
    if (plural && current)
        messages.insert(context + QLatin1Char('|') + source, message);
}

// The messages with plural forms in a .ts file of the source tree.
PluralMessages pluralMessages(const QString &fileName)
{
    // The macro is a string literal joined to "/" by the compiler, so the file is read from the
    // source tree rather than from the build.
    QFile file(QStringLiteral(VARREL_TRANSLATIONS_SOURCE_DIR "/") + fileName);
    // A missing file gives an empty hash, which the caller's isEmpty check turns into a failure.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    PluralMessages messages;
    QXmlStreamReader xml(&file);
    // Enters the root element; each pass of the loop below then reads one <context>.
    xml.readNextStartElement();
    while (xml.readNextStartElement()) {
        // Reset for each context, so a message gets the <name> read earlier in its own context, or
        // an empty one if none came first.
        QString context;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("name"))
                context = xml.readElementText();
            else if (xml.name() == QLatin1String("message"))
                readMessage(xml, context, messages);
            else
                xml.skipCurrentElement();
        }
    }
    // A file read only in part would hide the messages after the fault.
    if (xml.hasError())
        qWarning() << fileName << xml.lineNumber() << xml.errorString();
    // On an XML error the partial hash is dropped, so the test fails on isEmpty instead of passing
    // over the unread messages.
    return xml.hasError() ? PluralMessages() : messages;
}

// What the confirmation dialog showed: the question text and the captions of its confirming and
// declining buttons.
struct Confirmation
{
    QString text;
    QString confirming;
    QString declining;
};

// Asks the Merge button's question and declines it, keeping what the dialog showed.
Confirmation askToMerge()
{
    Confirmation shown;
    // Global_Dialog blocks in a modal loop, so the inspection is queued with a zero timer and runs
    // from inside that loop once it processes events.
    QTimer::singleShot(0, qApp, [&shown] {
        QWidget *dialog = QApplication::activeModalWidget();
        // With no modal widget the fields stay empty, and the caller's comparisons then fail.
        if (!dialog)
            return;
        // The widgets are found by object name: StaticText1 holds the question, PushButton3_1
        // confirms and PushButton3_0 declines, matching the captions passed to Global_Dialog
        // below.
        shown.text = dialog->findChild<QLabel *>(QStringLiteral("StaticText1"))->text();
        shown.confirming = dialog->findChild<QPushButton *>(QStringLiteral("PushButton3_1"))->text();
        auto *declining = dialog->findChild<QPushButton *>(QStringLiteral("PushButton3_0"));
        shown.declining = declining->text();
        // Clicking the declining button closes the dialog, which lets Global_Dialog return.
        declining->click();
    });
    // The same question and captions the Merge button uses; the call returns after the queued
    // click closes the dialog.
    Global_Dialog(kText_CannotBeUndone(), kCaption_Start(), kCaption_Cancel());
    // shown was filled inside the modal loop, before this return.
    return shown;
}

} // namespace

class TestTranslation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void preferredLanguageWins_data();
    void preferredLanguageWins();
    void constantsInGerman_data();
    void constantsInGerman();
    void windowsFollowTheLocale_data();
    void windowsFollowTheLocale();
    void mergeFiguresInGerman();
    void pluralsInEnglish_data();
    void pluralsInEnglish();
    void everyPluralHasItsEnglishForms();
};

void TestTranslation::initTestCase()
{
    // QLocale::system follows the LANGUAGE variable, and the German expectations below rely on
    // German coming first.
    QVERIFY2(QLocale::system().uiLanguages().constFirst().startsWith(QLatin1String("de")),
             "run with LANGUAGE=de, as ctest does");
    // Fails early when the build left no German .qm where the program looks.
    QVERIFY(QFileInfo::exists(builtTranslations() + QStringLiteral("/varrel_de.qm")));
}

void TestTranslation::cleanup()
{
    // Deletes the translators that are direct children of the application; destroying a
    // QTranslator takes it out of the application, so the next slot starts untranslated.
    qDeleteAll(qApp->findChildren<QTranslator *>(Qt::FindDirectChildrenOnly));
    // Undoes the C or English default that a row may have set before installing translators.
    QLocale::setDefault(QLocale::system());
    // QTRY_VERIFY keeps processing events until no top-level widget remains, so a later slot
    // starts without leftovers.
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestTranslation::preferredLanguageWins_data()
{
    // Each row lists UI languages in order of preference and the file that should load: the first
    // language with a file wins, a regional tag falls back to its base language, and C, POSIX, an
    // unmatched list or an empty one end at the English file.
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("loaded");
    const QString german = QStringLiteral("varrel_de.qm");
    QTest::newRow("German") << QStringList{QStringLiteral("de-DE"), QStringLiteral("de")} << german;
    QTest::newRow("German of Austria, falling back to German")
        << QStringList{QStringLiteral("de-AT"), QStringLiteral("de-Latn-AT")} << german;
    QTest::newRow("French without a file, then German")
        << QStringList{QStringLiteral("fr-FR"), QStringLiteral("fr"), QStringLiteral("de")} << german;
    const QString english = QStringLiteral("varrel_en.qm");
    QTest::newRow("English before German")
        << QStringList{QStringLiteral("en-US"), QStringLiteral("en"), QStringLiteral("de")} << english;
    QTest::newRow("English of Britain alone, falling back to English")
        << QStringList{QStringLiteral("en-GB")} << english;
    QTest::newRow("French without a file, then English, then German")
        << QStringList{QStringLiteral("fr"), QStringLiteral("en"), QStringLiteral("de")} << english;
    QTest::newRow("C, through the file for English") << QStringList{QStringLiteral("C")} << english;
    QTest::newRow("POSIX, through the file for English") << QStringList{QStringLiteral("POSIX")} << english;
    QTest::newRow("French alone, without a file")
        << QStringList{QStringLiteral("fr-FR"), QStringLiteral("fr")} << english;
    // Even an empty list loads English, so the call below is expected to succeed on every row.
    QTest::newRow("no language at all") << QStringList() << english;
}

void TestTranslation::preferredLanguageWins()
{
    QFETCH(QStringList, languages);
    QFETCH(QString, loaded);
    QTranslator translator;
    // Only the file name is compared, so the location of the build tree does not matter.
    QVERIFY(loadPreferredTranslation(translator, QStringLiteral("varrel"), builtTranslations(), languages));
    QCOMPARE(QFileInfo(translator.filePath()).fileName(), loaded);
}

void TestTranslation::constantsInGerman_data()
{
    QTest::addColumn<Constant>("constant");
    QTest::addColumn<QString>("expected");
    QTest::newRow("kCaption_Cancel") << Constant(kCaption_Cancel) << QStringLiteral("Abbrechen");
    QTest::newRow("kCaption_Start") << Constant(kCaption_Start) << QStringLiteral("Starten");
    // The #kApplication_Name placeholder must survive translation untouched, since
    // withApplicationName looks for it in that form.
    QTest::newRow("kCaption_About keeps the placeholder")
        << Constant(kCaption_About) << QStringLiteral("Über #kApplication_Name");
    // The translation keeps the source's carriage return; the dialog row of windowsFollowTheLocale
    // expects it as \n once shown.
    QTest::newRow("kText_CannotBeUndone keeps its line break")
        << Constant(kText_CannotBeUndone)
        << QStringLiteral("Dies kann nicht rückgängig gemacht werden. Möchten Sie wirklich fortfahren?\r");
    QTest::newRow("kText_WelcomeFreeware keeps its line breaks and blanks")
        << Constant(kText_WelcomeFreeware)
        << QStringLiteral("Hallo und willkommen bei #kApplication_Name\r\rDieses Programm ist Freeware und darf frei "
                          "weitergegeben werden. \rBitte unterstützen Sie diese Software, indem Sie unsere Website "
                          "besuchen und unsere kommerziellen Programme entdecken.");
    // The address reads the same in every language, so the German file must leave it as it is.
    QTest::newRow("kCaption_TavolenURL is an address")
        << Constant(kCaption_TavolenURL) << QStringLiteral(VARREL_HOME_URL);
}

void TestTranslation::constantsInGerman()
{
    QFETCH(Constant, constant);
    QFETCH(QString, expected);
    // Installs the translators for the German environment; the constant is called only after this,
    // so it reads the German text.
    installTranslators(*qApp);
    QCOMPARE(constant(), expected);
}

void TestTranslation::windowsFollowTheLocale_data()
{
    // false keeps the German environment as it stands; true forces the default locale to C before
    // the translators go in.
    QTest::addColumn<bool>("cLocale");
    QTest::addColumn<QString>("fileMenu");
    QTest::addColumn<QString>("fileEntry");
    QTest::addColumn<QString>("sourcePrompt");
    QTest::addColumn<QString>("merge");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("cancel");
    // qtCancel is Qt's own button caption, so this column checks that installTranslators covers
    // Qt's texts as well as the program's.
    QTest::addColumn<QString>("qtCancel");
    QTest::addColumn<QString>("idle");
    QTest::addColumn<QString>("stopMerge");
    QTest::addColumn<QString>("pauseMerge");
    QTest::addColumn<QString>("resumeMerge");
    QTest::addColumn<QString>("keepRule");
    // The question ends in \n where the constant holds \r, because the dialog converts line breaks
    // before showing them.
    QTest::newRow("German from the environment")
        << false << QStringLiteral("Datei") << QStringLiteral("&Datei")
        << QStringLiteral("Ziehen Sie den Quellordner hierher.") << QStringLiteral("Zusammenführen")
        << QStringLiteral("Dies kann nicht rückgängig gemacht werden. Möchten Sie wirklich fortfahren?\n")
        << QStringLiteral("Starten") << QStringLiteral("Abbrechen") << QStringLiteral("Abbrechen")
        << QStringLiteral("Bereit ...") << QStringLiteral("Zusammenführen anhalten")
        << QStringLiteral("Zusammenführen pausieren") << QStringLiteral("Zusammenführen fortsetzen")
        << QStringLiteral("Vorhandene Dateien behalten");
    QTest::newRow("C") << true << QStringLiteral("File") << QStringLiteral("&File")
                       << QStringLiteral("Drag the source folder here.") << QStringLiteral("Merge")
                       << QStringLiteral("This cannot be undone. Are you sure you wish to proceed ?\n")
                       << QStringLiteral("Start") << QStringLiteral("Cancel") << QStringLiteral("Cancel")
                       << QStringLiteral("Idle ...") << QStringLiteral("Stop Merge") << QStringLiteral("Pause Merge")
                       << QStringLiteral("Resume Merge") << QStringLiteral("Keep Existing Files");
}

// Builds the windows the way the program does, after the translators are in place.
void TestTranslation::windowsFollowTheLocale()
{
    QFETCH(bool, cLocale);
    // Must come before installTranslators, which chooses its files from the default locale.
    if (cLocale)
        QLocale::setDefault(QLocale::c());
    installTranslators(*qApp);
    // Under C the English file is in, for its plural forms.
    if (cLocale) {
        // Each installed translator is checked, so a German file picked up from LANGUAGE despite
        // the C default fails here with its path.
        for (const QTranslator *translator : qApp->findChildren<QTranslator *>())
            QVERIFY2(translator->filePath().endsWith(QLatin1String("_en.qm")), qPrintable(translator->filePath()));
    }

    // Built after installTranslators so its titles are read in the installed language.
    Menu menu;
    QTEST(menu.fileMenu()->title(), "fileMenu");
    {
        // The bar's entry carries the letter for Alt, and reads as the menu's title without it.
        QMenuBar bar;
        menu.installIn(&bar);
        // text carries the & marker, as in &Datei, while iconText drops it and must equal the
        // menu's title.
        QTEST(bar.actions().constFirst()->text(), "fileEntry");
        QTEST(bar.actions().constFirst()->iconText(), "fileMenu");
    }
    QTEST(MergeMenu::of(&menu)->stopItem()->text(), "stopMerge");
    QTEST(MergeMenu::of(&menu)->pauseItem()->text(), "pauseMerge");
    // pauseItemText(true) gives the caption shown while a merge is paused, which is the resume
    // wording.
    QTEST(MergeMenu::pauseItemText(true), "resumeMerge");
    QTEST(MergeMenu::of(&menu)->ruleItem(ExistingFiles::Keep)->text(), "keepRule");
    // The rule's name as the merge's own library gives it, for the summary that names a rule.
    QTEST(existingFilesRuleName(ExistingFiles::Keep), "keepRule");
    {
        // Widgets are found by object name: path_0 shows the source prompt, PushButton1 the merge
        // caption and Label3 the idle status.
        Window1 window;
        QTEST(window.findChild<QLabel *>(QStringLiteral("path_0"))->text(), "sourcePrompt");
        QTEST(window.findChild<QPushButton *>(QStringLiteral("PushButton1"))->text(), "merge");
        QTEST(window.findChild<QLabel *>(QStringLiteral("Label3"))->text(), "idle");
    }
    {
        // The greeting, longer in German, still fits its box.
        gRegisterFreewareWindow welcome;
        const QLabel *greeting = welcome.findChild<QLabel *>(QStringLiteral("StaticText1"));
        // heightForWidth gives the height the wrapped text needs at the label's current width; a
        // larger value would clip the German greeting.
        QVERIFY(greeting->heightForWidth(greeting->width()) <= greeting->height());
    }
    const Confirmation shown = askToMerge();
    QTEST(shown.text, "question");
    QTEST(shown.confirming, "start");
    QTEST(shown.declining, "cancel");

    // A standard button takes its caption from Qt's translations, not from the program's own
    // constants.
    const QDialogButtonBox qtButtons(QDialogButtonBox::Cancel);
    QTEST(qtButtons.button(QDialogButtonBox::Cancel)->text(), "qtCancel");
}

void TestTranslation::mergeFiguresInGerman()
{
    installTranslators(*qApp);
    MergeScan scan;
    // 12345 files checks the German thousands separator, printed as 12.345.
    scan.files = 12345;
    // 3 MiB is 3145728 bytes, printed with two decimals and a comma as 3,00 MiB.
    scan.bytes = 3 * 1024 * 1024;
    scan.folders = 1;
    // A count of 1 checks the singular wording; 2 and 4 check the plural ones.
    scan.replaced = 1;
    scan.newerInDestination = 2;
    scan.kept = 4;
    // 2048 bytes needed against 1024 free trigger the space warning, printed as 2,00 KiB and 1,00
    // KiB.
    scan.spaceNeeded = 2048;
    scan.spaceFree = 1024;
    QCOMPARE(mergeSummaryText(scan, ExistingFiles::ReplaceOlder),
             QStringLiteral("Zu kopieren: 12.345 Dateien (3,00 MiB), 1 neuer Ordner.\n"
                            "1 Datei im Ziel wird ersetzt.\n"
                            "Regel: nur ältere Dateien ersetzen (4 Dateien bleiben, wie sie sind).\n"
                            "Achtung: 2 neuere Dateien im Ziel werden durch ältere überschrieben.\n"
                            "Nicht genug Platz: 2,00 KiB nötig, 1,00 KiB frei."));
    // countingText uses the same separator, so 54321 reads 54.321.
    QCOMPARE(countingText(54321), QStringLiteral("Es wird gezählt, was kopiert wird ... bisher 54.321"));

    ProgressEstimate estimate;
    estimate.setTotals(2000, 4 * 1024 * 1024);
    // 1000 of 2000 entries and 2 MiB of 4 MiB are each half the totals, so the text shows 50 % and
    // an estimate of the time still to go.
    estimate.update(65, 1000, 2 * 1024 * 1024);
    QCOMPARE(progressText(estimate.figures()),
             QStringLiteral("1.000 von 2.000 Einträgen · 50 % · 2,00 MiB von 4,00 MiB · noch etwa 1 min"));
    // Once paused, the text starts with Pausiert and drops the time estimate.
    estimate.pause(65);
    QCOMPARE(pausedProgressText(estimate.figures()),
             QStringLiteral("Pausiert · 1.000 von 2.000 Einträgen · 50 % · 2,00 MiB von 4,00 MiB"));
}

void TestTranslation::pluralsInEnglish_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    // Every locale below reads English; only the count changes the words.
    const QString one = QStringLiteral("To copy: 1 file (2.00 KiB), 1 new folder, 1 link.\n"
                                       "1 file in the destination will be replaced.\n"
                                       "Rule: keep existing files (1 file left as it is).\n"
                                       "Warning: 1 newer file in the destination will be overwritten by an older one.\n"
                                       "1 item will be refused: a folder and a file share the name.\n"
                                       "1 folder cannot be read.");
    const QString two = QStringLiteral("To copy: 2 files (2.00 KiB), 2 new folders, 2 links.\n"
                                       "2 files in the destination will be replaced.\n"
                                       "Rule: keep existing files (2 files left as they are).\n"
                                       "Warning: 2 newer files in the destination will be overwritten by older ones.\n"
                                       "2 items will be refused: a folder and a file share the name.\n"
                                       "2 folders cannot be read.");
    QTest::newRow("one") << QStringLiteral("en_US") << 1 << one;
    QTest::newRow("two") << QStringLiteral("en_US") << 2 << two;
    QTest::newRow("one in Britain, through the file for English") << QStringLiteral("en_GB") << 1 << one;
    // What a session without LANG, a container or a minimal desktop gets.
    for (const QString &locale : {QStringLiteral("C"), QStringLiteral("POSIX")}) {
        // addRow formats the row name, giving names such as one under C and two under POSIX.
        QTest::addRow("one under %s", qPrintable(locale)) << locale << 1 << one;
        QTest::addRow("two under %s", qPrintable(locale)) << locale << 2 << two;
    }
}

void TestTranslation::pluralsInEnglish()
{
    QFETCH(QString, locale);
    QFETCH(int, count);
    // Set before installTranslators so the English file is chosen despite the German environment.
    QLocale::setDefault(QLocale(locale));
    installTranslators(*qApp);
    MergeScan scan;
    // Every counted field gets the same count, so one row checks all plural forms of the summary
    // at once; bytes stay at 2048 to read 2.00 KiB in both rows.
    scan.files = count;
    scan.bytes = 2048;
    scan.folders = count;
    scan.links = count;
    scan.replaced = count;
    scan.kept = count;
    scan.newerInDestination = count;
    scan.clashes = count;
    scan.unreadableFolders = count;
    QTEST(mergeSummaryText(scan, ExistingFiles::Keep), "expected");
}

// A text with a plural added later comes into varrel_en.ts unfinished: English would show it with "(s)".
void TestTranslation::everyPluralHasItsEnglishForms()
{
    // Read from the source tree, so the check needs no build output and sees the unfinished marks.
    const PluralMessages german = pluralMessages(QStringLiteral("varrel_de.ts"));
    const PluralMessages english = pluralMessages(QStringLiteral("varrel_en.ts"));
    // An empty hash means a missing or unreadable file; without these checks the loop would pass
    // over nothing.
    QVERIFY(!german.isEmpty());
    QVERIFY(!english.isEmpty());
    // The German plural messages are the reference list: English must hold each of the same
    // context|source keys.
    for (auto message = german.cbegin(); message != german.cend(); ++message) {
        const QString key = message.key();
        QVERIFY2(english.contains(key), qPrintable(key));
        const PluralMessage &forms = english.value(key);
        QVERIFY2(forms.finished, qPrintable(key));
        // English plural rules have two forms, so exactly two are required.
        QCOMPARE(forms.forms.size(), 2);
        for (const QString &form : forms.forms)
            QVERIFY2(!form.isEmpty() && !form.contains(QLatin1String("(s)")), qPrintable(key));
    }
}

// QTEST_MAIN creates a QApplication, which the widgets, translators and modal dialog need.
QTEST_MAIN(TestTranslation)
#include "tst_translation.moc"
