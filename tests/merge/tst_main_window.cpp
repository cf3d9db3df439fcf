/*
 * Drives the Window1 main window through a MergeFixture that builds the window, makes folders
 * under a temporary root, answers the merge confirmation by button name and waits for the run to
 * end. init creates a fresh fixture for each test function, and cleanup destroys it and requires
 * that no window is left open. A folder is chosen by a drop, by a press on a well through an
 * injectable chooser, or from the keyboard. What is chosen is read back through fols and through
 * the path labels, with the status label "Label3" showing the run's state. The tests cover layout,
 * drop acceptance and highlighting, enabling Merge, the copy under each existing-file rule,
 * cancel, failure messages, one copy at a time, accessible names and path wrapping.
 */
#include "core/menu.h"
#include "merge/logic/text/path_text.h"
#include "merge/main_window.h"
#include "merge/merge_run.h"
#include "support/gui_fixture.h"
#include "support/merge_fixture.h"
#include "support/modal_answer.h"
#include "support/raw_files.h"
#include "support/scoped_environment.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <tuple>

namespace {

// Path labels hold zero-width spaces as wrap points, as wrappablePath produces; removing them
// leaves the plain path for comparison.
QString shown(const QLabel *label)
{
    return label->text().remove(QChar(0x200B));
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsWaitingForFolders();
    void dropsTakeFoldersOnly_data();
    void dropsTakeFoldersOnly();
    void heldFolderLightsUpItsTarget_data();
    void heldFolderLightsUpItsTarget();
    void pressOnWellOpensChooser();
    void mergeEnablesOnceBothSidesAreSet_data();
    void mergeEnablesOnceBothSidesAreSet();
    void mergeCopiesIntoDestination();
    void existingFilesRuleOfTheMenuReachesTheCopy_data();
    void existingFilesRuleOfTheMenuReachesTheCopy();
    void cancelRunsNothing();
    void failedCopyReadsAsFailure_data();
    void failedCopyReadsAsFailure();
    void oneCopyAtATime();
    void keyboardAndScreenReaderReachEveryControl();
    void everyControlIsNamedByWhatItShows();
    void longPathsWrapAtSlashesFirst();
    void statusBarShowsTheLatestOutputWhileCopying();

private:
    bool drop(QWidget *target, const QList<QUrl> &urls);
    QByteArray folder(const char *name, const QList<QByteArray> &files = {});
    bool merge(const char *answer);

    // An optional lets init build, and cleanup destroy, a fresh fixture around every test
    // function.
    std::optional<MergeFixture> m_fx;
    Window1 *m_window = nullptr;
};

void TestMainWindow::init()
{
    m_fx.emplace();
    m_window = m_fx->window();
}

void TestMainWindow::cleanup()
{
    // The fixture is reset first, so the check sees whether its window went away with it.
    m_fx.reset();
    QVERIFY(GuiFixture::noWindowLeft());
}

QByteArray TestMainWindow::folder(const char *name, const QList<QByteArray> &files)
{
    return m_fx->folder(name, files);
}

bool TestMainWindow::drop(QWidget *target, const QList<QUrl> &urls)
{
    return dropUrls(target, urls);
}

bool TestMainWindow::merge(const char *answer)
{
    return m_fx->merge(answer);
}

void TestMainWindow::startsWaitingForFolders()
{
    // The window has a fixed 512 by 400 content area, and the rectangles below pin each control
    // inside it.
    QCOMPARE(m_window->centralWidget()->size(), QSize(512, 400));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Varrel"));
    QVERIFY(!m_fx->mergeButton()->isEnabled());
    QCOMPARE(m_fx->mergeButton()->text(), QStringLiteral("Merge"));
    QCOMPARE(m_fx->label("path_0")->text(), QStringLiteral("Drag the source folder here."));
    QCOMPARE(m_fx->label("path_1")->text(), QStringLiteral("Drag the destination folder here."));
    QCOMPARE(m_fx->label("Label3")->text(), QStringLiteral("Idle ..."));

    const QWidget *content = m_window->centralWidget();
    // Maps each widget to the central widget's coordinates, so nesting in layouts or frames does
    // not change the expected rectangles.
    const auto geometryIn = [content](const QWidget *w) { return QRect(w->mapTo(content, QPoint()), w->size()); };
    QCOMPARE(geometryIn(m_fx->label("folder_0")), QRect(1, 0, 256, 256));
    QCOMPARE(geometryIn(m_fx->label("folder_1")), QRect(256, 0, 256, 256));
    QCOMPARE(geometryIn(m_fx->label("path_0")), QRect(10, 266, 236, 40));
    QCOMPARE(geometryIn(m_fx->label("path_1")), QRect(266, 266, 236, 40));
    QCOMPARE(geometryIn(m_fx->mergeButton()), QRect(10, 310, 492, 40));
    QCOMPARE(geometryIn(m_fx->label("Label3")), QRect(5, 365, 502, 35));
    // Plain text keeps a folder named like markup, such as the "<b>bold<" row, from being rendered
    // as rich text.
    QCOMPARE(m_fx->label("path_0")->textFormat(), Qt::PlainText);
    QCOMPARE(m_fx->label("Label3")->textFormat(), Qt::PlainText);
}

void TestMainWindow::dropsTakeFoldersOnly_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("taken");
    const QStringList targets = {QStringLiteral("folder_0"), QStringLiteral("path_0"), QStringLiteral("folder_1"),
                                 QStringLiteral("path_1")};
    for (const QString &target : targets) {
        // Names ending in '1' belong to the destination side (1); all the others belong to the
        // source side (0).
        const int side = target.endsWith(QLatin1Char('1'));
        QTest::newRow(qPrintable(target + QStringLiteral(" folder")))
            << target << QStringList{QStringLiteral("one")} << side << QStringLiteral("one");
        // Dropping a file instead of a folder expects an empty taken: the drop is refused and
        // nothing is set.
        QTest::newRow(qPrintable(target + QStringLiteral(" file")))
            << target << QStringList{QStringLiteral("one/a")} << side << QString();
    }
    // Of several dropped folders only the first, "two", is taken.
    QTest::newRow("first of many") << QStringLiteral("folder_0")
                                   << QStringList{QStringLiteral("two"), QStringLiteral("one")} << 0
                                   << QStringLiteral("two");
    QTest::newRow("looks like html") << QStringLiteral("path_1") << QStringList{QStringLiteral("<b>bold<")} << 1
                                     << QStringLiteral("<b>bold<");
}

void TestMainWindow::dropsTakeFoldersOnly()
{
    QFETCH(QString, target);
    QFETCH(QStringList, items);
    QFETCH(int, side);
    QFETCH(QString, taken);
    folder("one", {"a"});
    folder("two");
    QVERIFY(QDir(m_fx->root().path()).mkpath(QStringLiteral("<b>bold<")));
    QList<QUrl> urls;
    for (const QString &item : items)
        urls << QUrl::fromLocalFile(m_fx->root().filePath(item));

    // drop reports whether the target accepted the drop, which must match whether a folder was
    // expected to be taken.
    QCOMPARE(drop(m_fx->label(qPrintable(target)), urls), !taken.isEmpty());
    const QLabel *path = m_fx->label(side == 0 ? "path_0" : "path_1");
    if (taken.isEmpty()) {
        // fols holds the chosen folder as encoded bytes and stays empty until a folder is taken.
        QVERIFY(m_window->fols(side).isEmpty());
        QVERIFY(shown(path).startsWith(QLatin1String("Drag the")));
    } else {
        QCOMPARE(m_window->fols(side), QFile::encodeName(m_fx->root().filePath(taken)));
        QCOMPARE(shown(path), m_fx->root().filePath(taken));
    }
    // A drop on one side never touches the other, and with only one side set Merge stays disabled.
    QVERIFY(m_window->fols(1 - side).isEmpty());
    QVERIFY(!m_fx->mergeButton()->isEnabled());
}

void TestMainWindow::heldFolderLightsUpItsTarget_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("lit");
    for (const char *target : {"folder_0", "path_1"}) {
        QTest::newRow(qPrintable(QStringLiteral("folder on ") + QLatin1String(target)))
            << QString::fromLatin1(target) << QStringLiteral("one") << true;
        QTest::newRow(qPrintable(QStringLiteral("file on ") + QLatin1String(target)))
            << QString::fromLatin1(target) << QStringLiteral("one/a") << false;
    }
}

void TestMainWindow::heldFolderLightsUpItsTarget()
{
    QFETCH(QString, target);
    QFETCH(QString, item);
    QFETCH(bool, lit);
    folder("one", {"a"});
    QWidget *widget = m_fx->label(qPrintable(target));
    // A target counts as lit while its child named DropHighlight is visible.
    const auto highlighted = [widget] {
        const QWidget *frame = widget->findChild<QWidget *>(QStringLiteral("DropHighlight"));
        return frame && frame->isVisibleTo(widget);
    };
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(m_fx->root().filePath(item))});
    // The enter event alone decides acceptance, and the highlight must agree with it.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    QCOMPARE(enter.isAccepted(), lit);
    QCOMPARE(highlighted(), lit);
    if (!lit)
        return;

    // Moving over the target keeps the verdict of the entry: the disk is not asked again on every move.
    QVERIFY(QDir(m_fx->root().filePath(item)).removeRecursively());
    QDragMoveEvent move(QPoint(9, 9), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
    QVERIFY(move.isAccepted());
    QVERIFY(highlighted());

    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(widget, &leave);
    QVERIFY(!highlighted());

    // Entered again while the folder is gone: refused, and nothing lights up. Once it is back, a drop takes it.
    QCoreApplication::sendEvent(widget, &enter);
    QVERIFY(!highlighted());
    folder("one");
    QDragEnterEvent again(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &again);
    QVERIFY(highlighted());
    // Dropping takes the folder and clears the highlight.
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &dropped);
    QVERIFY(dropped.isAccepted());
    QVERIFY(!highlighted());
}

void TestMainWindow::pressOnWellOpensChooser()
{
    QByteArray answer;
    int asked = 0;
    // The chooser stands in for a dialog: each call counts and returns whatever answer holds at
    // that moment.
    m_window->setFolderChooser([&](QWidget *) {
        ++asked;
        return answer;
    });
    const QByteArray chosen = folder("chosen");
    // An empty answer sets nothing, although the chooser was asked.
    QTest::mousePress(m_fx->label("folder_1"), Qt::LeftButton);
    QCOMPARE(asked, 1);
    QVERIFY(m_window->fols(1).isEmpty());

    answer = chosen;
    QTest::mousePress(m_fx->label("folder_1"), Qt::LeftButton);
    QCOMPARE(m_window->fols(1), chosen);
    QCOMPARE(shown(m_fx->label("path_1")), QFile::decodeName(chosen));

    // Cancelling later, with an empty answer, keeps the folder already chosen.
    answer.clear();
    QTest::mousePress(m_fx->label("folder_1"), Qt::LeftButton);
    QCOMPARE(m_window->fols(1), chosen);
    QCOMPARE(shown(m_fx->label("path_1")), QFile::decodeName(chosen));

    // A click on a path label also opens the chooser, which brings the count to 3.
    QTest::mouseClick(m_fx->label("path_0"), Qt::LeftButton);
    QCOMPARE(asked, 3);
}

void TestMainWindow::mergeEnablesOnceBothSidesAreSet_data()
{
    QTest::addColumn<int>("firstSide");
    QTest::addColumn<bool>("sameFolder");
    QTest::newRow("source first") << 0 << false;
    QTest::newRow("destination first") << 1 << false;
    // Choosing the same folder for both sides still enables Merge.
    QTest::newRow("same folder on both sides") << 0 << true;
}

void TestMainWindow::mergeEnablesOnceBothSidesAreSet()
{
    QFETCH(int, firstSide);
    QFETCH(bool, sameFolder);
    const QByteArray first = folder("first");
    const QByteArray second = sameFolder ? first : folder("second");
    QByteArray answer = first;
    m_window->setFolderChooser([&](QWidget *) { return answer; });
    QTest::mousePress(m_fx->label(firstSide == 0 ? "folder_0" : "folder_1"), Qt::LeftButton);
    QVERIFY(!m_fx->mergeButton()->isEnabled());
    answer = second;
    QTest::mousePress(m_fx->label(firstSide == 0 ? "folder_1" : "folder_0"), Qt::LeftButton);
    QVERIFY(m_fx->mergeButton()->isEnabled());
    // Choosing the source again, with both sides already set, keeps Merge enabled.
    QTest::mousePress(m_fx->label("folder_0"), Qt::LeftButton);
    QVERIFY(m_fx->mergeButton()->isEnabled());
}

void TestMainWindow::mergeCopiesIntoDestination()
{
    // The fixture writes each file with its own name as its content, which is why a.txt is
    // expected to read "a.txt" after the copy.
    const QByteArray source = folder("source", {"a.txt", ".hidden"});
    QVERIFY(makeFolder(source + "/sub") && writeFile(source + "/sub/b.txt", "new b"));
    const QByteArray destination = folder("destination", {"keep.txt"});
    QVERIFY(writeFile(destination + "/a.txt", "old a") && makeFolder(destination + "/sub") &&
            writeFile(destination + "/sub/c.txt", "c"));
    QVERIFY(drop(m_fx->label("folder_0"), {QUrl::fromLocalFile(QFile::decodeName(source))}));
    QVERIFY(drop(m_fx->label("path_1"), {QUrl::fromLocalFile(QFile::decodeName(destination))}));

    QSignalSpy output(m_window->run(), &MergeRun::outputArrived);
    QVERIFY(merge("PushButton3_1"));
    QVERIFY(m_fx->waitForEnd());
    QCOMPARE(m_fx->succeeded(), true);
    QVERIFY(!output.isEmpty());
    // The last line of the last output batch is expected to contain " -> " between two paths.
    QVERIFY(output.constLast().at(0).toStringList().constLast().contains(QLatin1String(" -> ")));

    // a.txt is replaced, sub/c.txt and keep.txt survive, and .hidden is not copied over.
    QCOMPARE(readFile(destination + "/a.txt"), QByteArray("a.txt"));
    QCOMPARE(readFile(destination + "/sub/b.txt"), QByteArray("new b"));
    QCOMPARE(readFile(destination + "/sub/c.txt"), QByteArray("c"));
    QCOMPARE(readFile(destination + "/keep.txt"), QByteArray("keep.txt"));
    QVERIFY(!pathExists(destination + "/.hidden"));
    QCOMPARE(m_fx->label("Label3")->text(), QStringLiteral("Idle ..."));
    QVERIFY(m_fx->mergeButton()->isEnabled());
}

void TestMainWindow::existingFilesRuleOfTheMenuReachesTheCopy_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QByteArray>("olderBecomes");
    QTest::addColumn<QByteArray>("newerBecomes");
    QTest::newRow("replace") << QStringLiteral("FileReplaceExisting") << QByteArray("a.txt") << QByteArray("b.txt");
    QTest::newRow("only older") << QStringLiteral("FileReplaceOlder") << QByteArray("a.txt") << QByteArray("newer b");
    QTest::newRow("keep") << QStringLiteral("FileKeepExisting") << QByteArray("older a") << QByteArray("newer b");
}

void TestMainWindow::existingFilesRuleOfTheMenuReachesTheCopy()
{
    QFETCH(QString, item);
    QFETCH(QByteArray, olderBecomes);
    QFETCH(QByteArray, newerBecomes);
    // The rule is picked from the file menu by action name before any folder is chosen, and it
    // must still reach the copy.
    m_fx->menu()->fileMenu()->findChild<QAction *>(item)->trigger();
    const QByteArray source = folder("source", {"a.txt", "b.txt", "c.txt"});
    const QByteArray destination = folder("destination");
    const QDateTime now = QDateTime::currentDateTime();
    for (const auto &[name, content, age] :
         {std::tuple("a.txt", "older a", -3600), std::tuple("b.txt", "newer b", 3600)}) {
        QFile file(QFile::decodeName(destination + '/' + name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) > 0 && file.flush());
        QVERIFY(file.setFileTime(now.addSecs(age), QFileDevice::FileModificationTime));
    }
    QVERIFY(drop(m_fx->label("folder_0"), {QUrl::fromLocalFile(QFile::decodeName(source))}));
    QVERIFY(drop(m_fx->label("folder_1"), {QUrl::fromLocalFile(QFile::decodeName(destination))}));

    QVERIFY(merge("PushButton3_1"));
    QVERIFY(m_fx->waitForEnd());
    // A file kept by the rule is not a failure.
    QCOMPARE(m_fx->succeeded(), true);
    QCOMPARE(m_fx->label("Label3")->text(), QStringLiteral("Idle ..."));
    QCOMPARE(readFile(destination + "/a.txt"), olderBecomes);
    QCOMPARE(readFile(destination + "/b.txt"), newerBecomes);
    QCOMPARE(readFile(destination + "/c.txt"), QByteArray("c.txt"));
}

void TestMainWindow::cancelRunsNothing()
{
    const QByteArray source = folder("source", {"a.txt"});
    const QByteArray destination = folder("destination");
    QVERIFY(drop(m_fx->label("folder_0"), {QUrl::fromLocalFile(QFile::decodeName(source))}));
    QVERIFY(drop(m_fx->label("folder_1"), {QUrl::fromLocalFile(QFile::decodeName(destination))}));
    // Answering with the other button cancels: merge returns false, cp never runs and the
    // destination stays empty.
    QVERIFY(!merge("PushButton3_0"));
    QVERIFY(!m_window->run()->isCopying());
    QCOMPARE(entryCount(destination), 0);
    QCOMPARE(m_fx->label("Label3")->text(), QStringLiteral("Idle ..."));
}

void TestMainWindow::failedCopyReadsAsFailure_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("status"); // a pattern for the start of the status line
    QTest::newRow("source removed after it was chosen")
        << QStringLiteral("remove source") << QStringLiteral("Merge failed: the source folder no longer exists\\.$");
    QTest::newRow("destination replaced by a file")
        << QStringLiteral("file as destination") << QStringLiteral("Merge failed: the destination is no longer");
    QTest::newRow("destination removed") << QStringLiteral("remove destination")
                                         << QStringLiteral("Merge failed: the destination is no longer");
    QTest::newRow("source emptied") << QStringLiteral("empty source") << QStringLiteral("Nothing to copy");
    QTest::newRow("cp cannot overwrite a folder with a file")
        << QStringLiteral("folder in the way") << QStringLiteral("Merge failed: cp: cannot overwrite directory");
    // ".*" lets the shell put a path before "cp" in its not-found message.
    QTest::newRow("no cp") << QStringLiteral("no cp") << QStringLiteral("Merge failed: sh: .*cp: not found");
    QTest::newRow("no shell") << QStringLiteral("no shell")
                              << QStringLiteral("Merge failed: the copy could not be started");
}

void TestMainWindow::failedCopyReadsAsFailure()
{
    QFETCH(QString, fault);
    QFETCH(QString, status);
    const QByteArray source = folder("source", {"only"});
    const QByteArray destination = folder("destination");
    QVERIFY(drop(m_fx->label("folder_0"), {QUrl::fromLocalFile(QFile::decodeName(source))}));
    QVERIFY(drop(m_fx->label("folder_1"), {QUrl::fromLocalFile(QFile::decodeName(destination))}));

    // PATH is held in an optional so that it is changed only for the "no cp" row and is restored
    // as soon as the run has ended.
    std::optional<ScopedEnvironment> path;
    if (fault == QLatin1String("remove source"))
        QVERIFY(QDir(QFile::decodeName(source)).removeRecursively());
    if (fault == QLatin1String("file as destination") || fault == QLatin1String("remove destination"))
        QVERIFY(QDir(QFile::decodeName(destination)).removeRecursively());
    if (fault == QLatin1String("file as destination"))
        QVERIFY(writeFile(destination, "precious"));
    if (fault == QLatin1String("empty source"))
        QVERIFY(QFile::remove(QFile::decodeName(source + "/only")));
    if (fault == QLatin1String("folder in the way"))
        QVERIFY(makeFolder(destination + "/only"));
    if (fault == QLatin1String("no cp"))
        path.emplace("PATH", "/nonexistent");
    if (fault == QLatin1String("no shell"))
        m_window->run()->setShell(QStringLiteral("/nonexistent/sh"));

    QVERIFY(merge("PushButton3_1"));
    const bool ended = m_fx->waitForEnd();
    path.reset();
    QVERIFY(ended);
    QCOMPARE(m_fx->succeeded(), false);
    // The pattern is anchored at the start of the status text, and the text is printed if it does
    // not match.
    QVERIFY2(QRegularExpression(QLatin1Char('^') + status).match(m_fx->label("Label3")->text()).hasMatch(),
             qPrintable(m_fx->label("Label3")->text()));
    QVERIFY(m_fx->mergeButton()->isEnabled());
    // A file put where the destination was must come through the failed run unchanged.
    if (fault == QLatin1String("file as destination"))
        QCOMPARE(readFile(destination), QByteArray("precious"));
    if (fault == QLatin1String("remove destination"))
        QVERIFY(!pathExists(destination));
}

void TestMainWindow::oneCopyAtATime()
{
    // cp is held at a gate until openGate, so the run stays in progress while the test acts.
    m_fx->useGatedCp();

    const QByteArray source = folder("source", {"a.txt"});
    const QByteArray destination = folder("destination");
    QVERIFY(drop(m_fx->label("folder_0"), {QUrl::fromLocalFile(QFile::decodeName(source))}));
    QVERIFY(drop(m_fx->label("folder_1"), {QUrl::fromLocalFile(QFile::decodeName(destination))}));
    QVERIFY(merge("PushButton3_1"));

    // A new selection during the copy prepares the next run but does not offer a second copy now.
    const QByteArray other = folder("other");
    QVERIFY(drop(m_fx->label("path_1"), {QUrl::fromLocalFile(QFile::decodeName(other))}));
    QCOMPARE(m_window->fols(1), other);
    QVERIFY(!m_fx->mergeButton()->isEnabled());

    // Closing during the copy, asked to let it finish, waits for it instead of killing cp mid-file.
    m_window->show();
    // ModalAnswer answers the dialog that close opens with the named button; close returns false
    // and the window stays visible.
    const ModalAnswer whenDone(QStringLiteral("PushButton3_0"));
    QVERIFY(!m_window->close());
    QVERIFY(whenDone.answered());
    QVERIFY(m_window->isVisible());

    m_fx->openGate();
    QVERIFY(m_fx->waitForEnd());
    QCOMPARE(readFile(destination + "/a.txt"), QByteArray("a.txt"));
    // The folder chosen during the copy receives nothing, and the window closes by itself once the
    // copy ends.
    QCOMPARE(entryCount(other), 0);
    QTRY_VERIFY(!m_window->isVisible());
}

void TestMainWindow::keyboardAndScreenReaderReachEveryControl()
{
    int asked = 0;
    const QByteArray chosen = folder("chosen");
    m_window->setFolderChooser([&](QWidget *) {
        ++asked;
        return chosen;
    });
    QWidget *source = m_fx->label("folder_0");
    m_window->show();
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    source->setFocus();
    QTest::keyClick(source, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_fx->label("folder_1"));
    // Tab only stops on an enabled button, so it is enabled for this check and disabled again
    // afterwards.
    m_window->findChild<QPushButton *>(QStringLiteral("PushButton1"))->setEnabled(true);
    QTest::keyClick(m_fx->label("folder_1"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_fx->mergeButton());
    QTest::keyClick(m_fx->mergeButton(), Qt::Key_Tab);
    // After the merge button, focus moves on to the widget named Rectangle1.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Rectangle1"));
    m_fx->mergeButton()->setEnabled(false);
    QCOMPARE(source->accessibleName(), QStringLiteral("Source folder"));
    QCOMPARE(m_fx->label("folder_1")->accessibleName(), QStringLiteral("Destination folder"));
    QVERIFY(source->accessibleDescription().startsWith(QLatin1String("No folder chosen yet")));
    // A path label is named by what it shows, its side kept in the description.
    QCOMPARE(m_fx->label("path_0")->accessibleName(), QStringLiteral("Drag the source folder here."));
    QCOMPARE(m_fx->label("path_0")->accessibleDescription(), QStringLiteral("Source folder"));
    QCOMPARE(m_fx->label("path_1")->accessibleName(), QStringLiteral("Drag the destination folder here."));
    QCOMPARE(m_fx->label("path_1")->accessibleDescription(), QStringLiteral("Destination folder"));

    // Space, Return and Enter each open the chooser, making three calls; A opens nothing.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(source, key);
    QCOMPARE(asked, 3);
    QTest::keyClick(source, Qt::Key_A);
    QCOMPARE(asked, 3);
    // After a choice, the well's description starts with the chosen path, and the path label is
    // named by exactly what it shows.
    QVERIFY(source->accessibleDescription().startsWith(QFile::decodeName(chosen)));
    QCOMPARE(m_fx->label("path_0")->accessibleName(), QFile::decodeName(chosen));
    QCOMPARE(m_fx->label("path_0")->accessibleName(), shown(m_fx->label("path_0")));
    QCOMPARE(m_fx->label("path_0")->accessibleDescription(), QStringLiteral("Source folder"));
    QVERIFY(!m_fx->mergeButton()->accessibleDescription().isEmpty());
}

void TestMainWindow::everyControlIsNamedByWhatItShows()
{
    // What a screen reader or voice control gets as the name, against what the control shows, before and after the
    // folders are chosen. The wells show pictures and the status bar's frame shows nothing of its own.
    const auto check = [this] {
        // Counts the controls that show text; the test expects 4, and any control whose accessible
        // name does not contain its text fails at once with a message.
        int named = 0;
        for (QWidget *control : m_window->centralWidget()->findChildren<QWidget *>()) {
            QString text;
            if (const auto *label = qobject_cast<QLabel *>(control))
                text = shown(label);
            else if (const auto *button = qobject_cast<QPushButton *>(control))
                text = button->text();
            if (text.isEmpty())
                continue;
            const QString name = QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
            if (!name.contains(text))
                return QStringLiteral("%1 shows \"%2\" but is named \"%3\"").arg(control->objectName(), text, name);
            ++named;
        }
        return named == 4 ? QString() : QStringLiteral("%1 controls with text, not 4").arg(named);
    };
    QCOMPARE(check(), QString());
    // A non-ASCII folder name checks that the name still contains the shown text once the path is
    // decoded.
    QVERIFY(drop(m_fx->label("folder_0"), {QUrl::fromLocalFile(QFile::decodeName(folder("source \xc3\xa4")))}));
    QVERIFY(drop(m_fx->label("folder_1"), {QUrl::fromLocalFile(QFile::decodeName(folder("destination")))}));
    QCOMPARE(check(), QString());
}

void TestMainWindow::longPathsWrapAtSlashesFirst()
{
    const QChar z(0x200B);
    // A zero-width space follows each slash: "/tmp/in" becomes "/", break, "tmp/", break, "in".
    QCOMPARE(wrappablePath("/tmp/in"), QStringLiteral("/") + z + QStringLiteral("tmp/") + z + QStringLiteral("in"));
    const QString wrapped = wrappablePath("/a/" + QByteArray(30, 'x') + "/\xf0\x9f\x98\x80");
    QCOMPARE(QString(wrapped).remove(z),
             QStringLiteral("/a/") + QString(30, QLatin1Char('x')) + QStringLiteral("/\U0001F600"));
    // 33 breaks in all, 3 at the slashes and 30 among the x's, and removing them gives back the
    // path unchanged.
    QCOMPARE(wrapped.count(z), 3 + 30);
}

void TestMainWindow::statusBarShowsTheLatestOutputWhileCopying()
{
    m_fx->useGatedCp(true);
    const QByteArray source = folder("source", {"a.txt", "b.txt", "z.txt"});
    const QByteArray destination = folder("destination");
    QVERIFY(drop(m_fx->label("folder_0"), {QUrl::fromLocalFile(QFile::decodeName(source))}));
    QVERIFY(drop(m_fx->label("folder_1"), {QUrl::fromLocalFile(QFile::decodeName(destination))}));
    QVERIFY(merge("PushButton3_1"));

    // cp has printed its lines and is held open: the bar shows them, never more than the latest output.
    QTRY_VERIFY(m_fx->label("Label3")->text().contains(QLatin1String("z.txt' -> '")));
    // The copy is still held open, so the status shows cp's output instead of Idle.
    QVERIFY(m_window->run()->isCopying());
    QVERIFY(!m_fx->label("Label3")->text().contains(QLatin1String("Idle")));

    m_fx->openGate();
    QVERIFY(m_fx->waitForEnd());
    // Once the copy ends, the status returns to Idle.
    QCOMPARE(m_fx->label("Label3")->text(), QStringLiteral("Idle ..."));
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
