/*
 * Checks what the merge window shows and refuses before any copy starts, using folders built under
 * a fresh temporary directory. init creates the GUI fixture, the window and that directory, and
 * cleanup removes them in reverse order. take installs a chooser that returns a fixed folder and
 * then presses one side's folder widget, and every test picks its source and destination this way.
 * Each test then reads labels, dialogs and the run's state to see what the window showed or
 * refused.
 */
#include "core/text_fit.h"
#include "merge/main_window.h"
#include "merge/merge_run.h"
#include "merge/shell_copy.h"
#include "support/gui_fixture.h"
#include "support/modal_answer.h"
#include "support/raw_files.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>

#include <unistd.h>

namespace {

QString plain(QString text)
{
    // Strips zero-width spaces (U+200B) from the shown text, so it can be compared with plain
    // paths and messages.
    return text.remove(QChar(0x200B));
}

// Whether everything a label holds is in sight, wrapped as it wraps it.
bool showsAll(const QLabel *label)
{
    // Measures with the label's own font, content rectangle and alignment, so margins and frame
    // are not counted as room.
    return textFitsBox(label->font(), label->contentsRect().size(), label->alignment(), label->text());
}

} // namespace

// What the window tells before anything is copied: which folders are meant, and which merges cannot be.
class TestMergeChecks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void alikePathsLookDifferent();
    void confirmationNamesBothFolders();
    void refusesCopyIntoItselfBeforeAsking_data();
    void refusesCopyIntoItselfBeforeAsking();
    void checksAgainRightBeforeCopying();
    void refusesFoldersOfOtherMachines();

private:
    // m_base ends in '/', so a relative name such as "src/sub" becomes a full path beneath the
    // temporary root.
    QByteArray path(const QByteArray &relative) const { return m_base + relative; }
    QByteArray folderOfLength(const QByteArray &lastNames, int length);
    void take(int side, const QByteArray &folder);
    QLabel *label(const char *name) const { return m_window->findChild<QLabel *>(QLatin1String(name)); }
    QPushButton *mergeButton() const { return m_window->findChild<QPushButton *>(QStringLiteral("PushButton1")); }

    // These are held in optionals so init and cleanup can create and destroy them anew for each
    // test function, in a set order.
    std::optional<GuiFixture> m_gui;
    Window1 *m_window = nullptr;
    std::optional<QTemporaryDir> m_root;
    QByteArray m_base;
};

void TestMergeChecks::init()
{
    m_gui.emplace();
    m_window = new Window1;
    m_root.emplace();
    QVERIFY(m_root->isValid());
    // canonicalPath resolves any links inside the temporary path itself, so the only links under
    // m_base are the ones the tests make.
    m_base = QFile::encodeName(QDir(m_root->path()).canonicalPath()) + '/';
}

void TestMergeChecks::cleanup()
{
    delete m_window;
    m_gui.reset();
    m_root.reset();
    // The window is deleted before the fixture is reset, and only then is it checked that no
    // window outlived the test.
    QVERIFY(GuiFixture::noWindowLeft());
}

// Creates a folder whose path is exactly length bytes and ends in lastNames, which begins with
// '/'. A fixed name and its '/' are added only while two filler bytes and lastNames still fit
// after them, and the rest is filled with 'v'. Example: with a 20-byte base, length 63 and
// "/incoming-news" (14 bytes), "customer-projects/" fits (20+17+3+14=54) and brings the path to 38
// bytes. No other name fits, so 11 'v' bytes come before lastNames. An empty array is returned if
// the folder cannot be made.
QByteArray TestMergeChecks::folderOfLength(const QByteArray &lastNames, int length)
{
    QByteArray folder = m_base;
    for (const char *name : {"customer-projects", "2024-spring-catalogue", "photography-archives", "print-ready"}) {
        if (folder.size() + qsizetype(qstrlen(name)) + 3 + lastNames.size() <= length)
            folder += QByteArray(name) + '/';
    }
    folder += QByteArray(length - folder.size() - lastNames.size(), 'v') + lastNames;
    if (!QDir().mkpath(QFile::decodeName(folder)))
        return {};
    return folder;
}

void TestMergeChecks::take(int side, const QByteArray &folder)
{
    // The chooser captures folder by value, so it stays valid after take returns, and the press on
    // folder_0 or folder_1 receives this folder as the choice.
    m_window->setFolderChooser([folder](QWidget *) { return folder; });
    QTest::mousePress(
        m_window->findChild<QWidget *>(side == 0 ? QStringLiteral("folder_0") : QStringLiteral("folder_1")),
        Qt::LeftButton);
}

// Two long paths that share "/final-versions/" and differ only at their ends must each show both
// ends and render differently. A 63-byte path is checked against the same rules.
void TestMergeChecks::alikePathsLookDifferent()
{
    const QByteArray incoming = folderOfLength("/final-versions/incoming", 125);
    const QByteArray merged = folderOfLength("/final-versions/merged-results-folder", 138);
    const QByteArray middling = folderOfLength("/incoming-news", 63);
    QCOMPARE(incoming.size(), 125);
    QCOMPARE(merged.size(), 138);
    QCOMPARE(middling.size(), 63);

    QLabel *source = label("path_0");
    QImage shown[2];
    for (const QByteArray &folder : {incoming, merged, middling}) {
        take(0, folder);
        const QString whole = QFile::decodeName(folder);
        QVERIFY2(showsAll(source), qPrintable(plain(source->text())));
        // The shown text must start with the first path component and its slashes, which is
        // everything up to the second '/', for example "/tmp/" for "/tmp/a/b".
        QVERIFY2(plain(source->text()).startsWith(whole.left(whole.indexOf(QLatin1Char('/'), 1) + 1)),
                 qPrintable(plain(source->text())));
        // It must also end with the last component, counted from its leading '/', for example
        // "/incoming".
        QVERIFY2(plain(source->text()).endsWith(whole.mid(whole.lastIndexOf(QLatin1Char('/')))),
                 qPrintable(plain(source->text())));
        QCOMPARE(source->accessibleName(), plain(source->text()));
        QCOMPARE(source->accessibleDescription(), QStringLiteral("Source folder: ") + whole);
        QVERIFY(source->toolTip().contains(whole));
        // shown[0] keeps the image for incoming and shown[1] the image for merged; the middling
        // path is not compared.
        if (folder != middling)
            shown[folder == merged] = source->grab().toImage();
    }
    // Equal images would mean the two folders cannot be told apart on screen.
    QVERIFY(shown[0] != shown[1]);
    // The label itself is as it was.
    QCOMPARE(source->geometry(), QRect(10, 266, 236, 40));
    QCOMPARE(source->alignment(), Qt::AlignCenter);
    QCOMPARE(source->textFormat(), Qt::PlainText);
    QVERIFY(source->wordWrap());
}

void TestMergeChecks::confirmationNamesBothFolders()
{
    const QByteArray incoming = folderOfLength("/final-versions/incoming", 125);
    const QByteArray merged = folderOfLength("/final-versions/merged-results-folder", 138);
    QVERIFY(writeFile(incoming + "/a", "a"));
    take(0, incoming);
    take(1, merged);

    QString asked;
    bool inSight = false;
    QTimer answer;
    // Polls every 10 ms for the modal confirmation, and ticks that find no dialog do nothing.
    connect(&answer, &QTimer::timeout, this, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        const QLabel *message = dialog->findChild<QLabel *>(QStringLiteral("StaticText1"));
        asked = plain(message->text());
        inSight = showsAll(message);
        QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("PushButton3_1"))->text(), QStringLiteral("Start"));
        // The timer is stopped before the click so that no later tick acts on another dialog.
        answer.stop();
        // The answer given is PushButton3_0, not Start, and declining is what must leave merged
        // empty.
        dialog->findChild<QPushButton *>(QStringLiteral("PushButton3_0"))->click();
    });
    // The timer is started before the click so it can answer the dialog that the click opens.
    answer.start(10);
    mergeButton()->click();

    QVERIFY(asked.startsWith(QStringLiteral("This cannot be undone. Are you sure you wish to proceed ?\n")));
    QVERIFY2(asked.contains(QStringLiteral("/incoming” will be copied into “")), qPrintable(asked));
    QVERIFY2(asked.endsWith(QStringLiteral("/merged-results-folder”.")), qPrintable(asked));
    QVERIFY2(inSight, qPrintable(asked));
    QCOMPARE(entryCount(merged), 0);
}

// Each row gives a destination relative to the temporary root and the refusal status it must show.
// The link rows reach the same folders through symbolic links that the test makes.
void TestMergeChecks::refusesCopyIntoItselfBeforeAsking_data()
{
    QTest::addColumn<QByteArray>("destination");
    QTest::addColumn<QString>("status");
    const QString inside =
        QStringLiteral("Merge refused: the destination lies inside the source folder. Nothing was copied.");
    const QString same =
        QStringLiteral("Merge refused: source and destination are the same folder. Nothing was copied.");
    QTest::newRow("inside") << QByteArray("src/sub") << inside;
    QTest::newRow("deeper inside") << QByteArray("src/sub/deeper") << inside;
    QTest::newRow("inside through a link") << QByteArray("link to sub") << inside;
    QTest::newRow("same folder") << QByteArray("src") << same;
    QTest::newRow("same folder through a link") << QByteArray("link to src") << same;
}

void TestMergeChecks::refusesCopyIntoItselfBeforeAsking()
{
    QFETCH(QByteArray, destination);
    QFETCH(QString, status);
    QVERIFY(makeFolder(path("src")) && makeFolder(path("src/sub")) && makeFolder(path("src/sub/deeper")));
    QVERIFY(writeFile(path("src/a.txt"), "a") && writeFile(path("src/sub/b.txt"), "b"));
    // The link target is relative, so it resolves against the folder that holds the link, which is
    // m_base.
    QVERIFY(::symlink("src", path("link to src").constData()) == 0);
    QVERIFY(::symlink("src/sub", path("link to sub").constData()) == 0);
    take(0, path("src"));
    take(1, path(destination));

    // Were the question asked, Start would be the answer, and cp would copy the tree into itself.
    const ModalAnswer start(QStringLiteral("PushButton3_1"));
    mergeButton()->click();
    // answered() stays false only if no confirmation ever opened, which shows the refusal came
    // before asking.
    QVERIFY(!start.answered());
    QCOMPARE(m_window->run()->state(), MergeRun::State::Ended);
    QVERIFY(!m_window->run()->outcome().succeeded());
    QCOMPARE(label("Label3")->text(), status);
    QVERIFY(mergeButton()->isEnabled());
    // src holds a.txt and sub, src/sub holds b.txt and deeper, and deeper stays empty, so no part
    // of the tree was copied into itself.
    QCOMPARE(entryCount(path("src")), 2);
    QCOMPARE(entryCount(path("src/sub")), 2);
    QCOMPARE(entryCount(path("src/sub/deeper")), 0);
}

// The destination first passes as a link to elsewhere and is then repointed into src while the
// confirmation is open. The window must check again after Start and refuse.
void TestMergeChecks::checksAgainRightBeforeCopying()
{
    QVERIFY(makeFolder(path("src")) && makeFolder(path("src/sub")) && makeFolder(path("elsewhere")));
    QVERIFY(writeFile(path("src/a.txt"), "a"));
    QVERIFY(::symlink("elsewhere", path("destination").constData()) == 0);
    take(0, path("src"));
    take(1, path("destination"));

    // While the question is open, the destination comes to point inside the source.
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        answer.stop();
        // Replacing the link at this point, after the dialog appears but before Start, puts the
        // change between the first check and the copy.
        QVERIFY(::unlink(path("destination").constData()) == 0);
        QVERIFY(::symlink("src/sub", path("destination").constData()) == 0);
        dialog->findChild<QPushButton *>(QStringLiteral("PushButton3_1"))->click();
    });
    answer.start(10);
    mergeButton()->click();
    // The run ends asynchronously after Start, so its state is polled for up to 30 s.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->run()->state(), MergeRun::State::Ended, 30000);
    QVERIFY(!m_window->run()->outcome().succeeded());
    QCOMPARE(label("Label3")->text(),
             QStringLiteral("Merge refused: the destination lies inside the source folder. Nothing was copied."));
    // Both folders stay empty: nothing went into src/sub and nothing into the old target.
    QCOMPARE(entryCount(path("src/sub")), 0);
    QCOMPARE(entryCount(path("elsewhere")), 0);
}

void TestMergeChecks::refusesFoldersOfOtherMachines()
{
    QVERIFY(makeFolder(path("here")));
    // The base is percent-encoded with '/' kept, so any special characters in the temporary path
    // survive inside a file URL.
    const QByteArray local = m_base.toPercentEncoding("/") + "here";
    for (const char *target : {"folder_0", "path_1"}) {
        QWidget *widget = m_window->findChild<QWidget *>(QLatin1String(target));
        QVERIFY(!dropUrls(widget, {QUrl::fromEncoded("file://otherhost" + local)}));
        // The same folder under localhost, written with "/../here/.", must be accepted on both
        // drop targets.
        QVERIFY(dropUrls(widget, {QUrl::fromEncoded("file://localhost" + local + "/../here/.")}));
    }
    // Both sides store the resolved plain path, with ".." and "." gone.
    QCOMPARE(m_window->fols(0), path("here"));
    QCOMPARE(m_window->fols(1), path("here"));
    QCOMPARE(plain(label("path_1")->text()), QFile::decodeName(path("here")));
}

QTEST_MAIN(TestMergeChecks)
#include "tst_merge_checks.moc"
