#include "merge/error_list_window.h"
#include "merge/logic/text/error_list_model.h"
#include "merge/main_window.h"
#include "merge/merge_run.h"
#include "support/gui_fixture.h"
#include "support/merge_fixture.h"
#include "support/modal_answer.h"
#include "support/raw_files.h"
#include "support/scoped_environment.h"

#include <QClipboard>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace {

// Makes each failure line wider than the list.
const char *const kFolders = "a-folder-with-a-rather-long-name/and-another-one-inside-it";

} // namespace

// What a merge prints while it runs and what it leaves behind when it fails, with a stand-in cp that prints exactly
// what each test scripts.
class TestMergeOutput : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void statusShowsTheLatestWholeLine();
    void listKeepsEveryFailure();

private:
    QByteArray file(const char *name) const { return QFile::encodeName(m_fx->root().filePath(QLatin1String(name))); }
    // Merges two real folders with cp replaced by script; returns once the copy has started.
    void startMerge(const QByteArray &script);
    QLabel *status() const { return m_window->findChild<QLabel *>(QStringLiteral("Label3")); }
    QWidget *bar() const { return m_window->findChild<QWidget *>(QStringLiteral("Rectangle1")); }

    ErrorListWindow *errorWindow() const { return m_window->findChild<ErrorListWindow *>(); }

    std::optional<MergeFixture> m_fx;
    Window1 *m_window = nullptr;
};

void TestMergeOutput::init()
{
    m_fx.emplace();
    m_window = m_fx->window();
    QVERIFY(makeFolder(file("source")) && makeFolder(file("destination")) && writeFile(file("source/a"), "a"));
    QByteArray answer = file("source");
    m_window->setFolderChooser([&answer](QWidget *) { return answer; });
    QTest::mousePress(m_window->findChild<QWidget *>(QStringLiteral("folder_0")), Qt::LeftButton);
    answer = file("destination");
    QTest::mousePress(m_window->findChild<QWidget *>(QStringLiteral("folder_1")), Qt::LeftButton);
}

void TestMergeOutput::cleanup()
{
    m_fx.reset();
    QVERIFY(GuiFixture::noWindowLeft());
}

void TestMergeOutput::startMerge(const QByteArray &script)
{
    QVERIFY(writeFile(file("script"), script));
    m_fx->useScriptedCp(file("script"));
    const ScopedEnvironment gates("GATES", QFile::encodeName(m_fx->root().path()));
    const ModalAnswer start(QStringLiteral("PushButton3_1"));
    m_window->findChild<QPushButton *>(QStringLiteral("PushButton1"))->click();
    QVERIFY(start.answered());
    QVERIFY(m_window->run()->isCopying());
}

void TestMergeOutput::statusShowsTheLatestWholeLine()
{
    // Reads end anywhere: here inside a name, and later after two hundred lines at once.
    startMerge("printf \"'s/a' -> 'd/a'\\n's/abcdef\"\n"
               "wait_for \"$GATES/one\"\n"
               "printf \"ghij' -> 'd/abcdefghij'\\n\"\n"
               "wait_for \"$GATES/two\"\n"
               "seq 200 | sed \"s|.*|'s/&' -> 'd/&'|\"\n"
               "wait_for \"$GATES/three\"\n");
    QTRY_COMPARE(status()->text(), QStringLiteral("'s/a' -> 'd/a'"));
    QCOMPARE(bar()->accessibleDescription(), status()->text());

    QVERIFY(writeFile(file("one"), ""));
    QTRY_COMPARE(status()->text(), QStringLiteral("'s/abcdefghij' -> 'd/abcdefghij'"));
    QCOMPARE(bar()->accessibleDescription(), status()->text());

    // The box holds one line of this font: the latest line, and never the whole read.
    QVERIFY(writeFile(file("two"), ""));
    QTRY_COMPARE(status()->text(), QStringLiteral("'s/200' -> 'd/200'"));
    QCOMPARE(bar()->accessibleDescription(), status()->text());

    QVERIFY(writeFile(file("three"), ""));
    QVERIFY(m_fx->waitForEnd(30000));
    QCOMPARE(status()->text(), QStringLiteral("Idle ..."));
    QCOMPARE(bar()->accessibleDescription(), QStringLiteral("Idle ..."));
}

void TestMergeOutput::listKeepsEveryFailure()
{
    startMerge(QByteArray("seq 150000 | sed \"s|.*|cp: cannot create regular file '/srv/d/") + kFolders +
               "/file-&': Permission denied|\" >&2\n"
               "exit 1\n");
    QVERIFY(m_fx->waitForEnd(60000));
    const auto line = [](int number) {
        return QStringLiteral("cp: cannot create regular file '/srv/d/%1/file-%2': Permission denied")
            .arg(QLatin1String(kFolders))
            .arg(number);
    };
    QCOMPARE(status()->text(), QStringLiteral("Merge failed: ") + line(150000));

    QTest::mousePress(bar(), Qt::LeftButton);
    ErrorListWindow *list = errorWindow();
    QVERIFY(list && list->isVisible());
    const QAbstractItemModel *rows = list->list()->model();
    QCOMPARE(rows->rowCount(), 150000);
    for (const int number : {1, 75000, 150000})
        QCOMPARE(rows->index(number - 1, 0).data().toString(), line(number));
    // It opens at the first line, scrolled to the start of the lines, and can be scrolled to the end of the longest.
    QVERIFY(QTest::qWaitForWindowExposed(list));
    QCOMPARE(list->list()->verticalScrollBar()->value(), 0);
    QCOMPARE(list->list()->horizontalScrollBar()->value(), 0);
    QCOMPARE(list->list()->indexAt(QPoint(2, 2)).row(), 0);
    QVERIFY(list->list()->horizontalScrollBar()->maximum() > 0);

    // Saved whole, through the file chooser that a person would answer.
    const QString saved = m_fx->root().filePath(QStringLiteral("saved list.txt"));
    list->setSaveChooser([&saved](QWidget *) { return saved; });
    list->findChild<QPushButton *>(QStringLiteral("SaveButton"))->click();
    const QList<QByteArray> lines = readFile(QFile::encodeName(saved)).split('\n');
    QCOMPARE(lines.size(), 150001);
    for (const int number : {1, 75000, 150000})
        QCOMPARE(lines.at(number - 1), line(number).toUtf8());

    list->findChild<QPushButton *>(QStringLiteral("CopyButton"))->click();
    const QString copied = QGuiApplication::clipboard()->text();
    QVERIFY(copied.startsWith(line(1) + QLatin1Char('\n')) && copied.endsWith(QLatin1Char('\n') + line(150000)));

    // Ctrl+W closes it, as it closes the other secondary windows.
    QApplication::setActiveWindow(list);
    QVERIFY(QTest::qWaitForWindowActive(list));
    QTest::keyClick(list, Qt::Key_W, Qt::ControlModifier);
    QTRY_VERIFY(!errorWindow());

    // A list left open while a later merge succeeds does not go on naming the old failures.
    QTest::keyClick(bar(), Qt::Key_Return);
    QTRY_VERIFY(errorWindow() && errorWindow()->isVisible());
    m_fx->expectAnotherEnd();
    startMerge("echo \"'s/a' -> 'd/a'\"\n");
    QVERIFY(m_fx->waitForEnd(30000));
    QCOMPARE(m_fx->succeeded(), true);
    QTRY_VERIFY(!errorWindow());
}

QTEST_MAIN(TestMergeOutput)
#include "tst_merge_output.moc"
