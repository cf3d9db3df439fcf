/*
 * Runs real merges with cp in the fixture's temporary folders and checks how each real failure is
 * reported: status text, success flag, error list and what actually arrived. chooseFolders picks
 * both folders through one stubbed chooser. mergeAndWait presses Merge, answers Start and waits
 * for the run to end. Tests that need a different answer or timing press the button themselves,
 * with their own ModalAnswer or timer. One test mounts a tmpfs and records it in m_mounted, so
 * cleanup can unmount it before the fixture goes.
 */
#include "merge/error_list_window.h"
#include "merge/logic/files/error_log.h"
#include "merge/main_window.h"
#include "merge/merge_run.h"
#include "support/gui_fixture.h"
#include "support/merge_fixture.h"
#include "support/modal_answer.h"
#include "support/process_group.h"
#include "support/raw_files.h"
#include "support/scoped_environment.h"

#include <QClipboard>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>

#include <csignal>
#include <sys/stat.h>

// Real failures met by a real copy, each run in temporary folders. Tests run as root, so every fault here is one
// that root meets too: permission bits would not stop a copy.
class TestMergeFaults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void oneBadEntryAmongManyGoodOnes();
    void killedCopyIsAFailure();
    void copyEndsWhenTheProgramIsKilled();
    void fullDestinationIsAFailure();
    void specialEntriesNeitherHangNorFail();
    void pipeInTheDestinationIsWarnedOfNotWaitedOn();
    void statusBarOpensTheListOfWhatFailed();
    void closingDuringACopyLeavesNoHalfWrittenFile();
    void nonAsciiNamesArriveWhole();

private:
    QByteArray folder(const char *name) const { return m_fx->folder(name); }
    ErrorListWindow *errorWindow() const { return m_window->findChild<ErrorListWindow *>(); }
    void chooseFolders(const QByteArray &source, const QByteArray &destination);
    bool mergeAndWait();
    bool mergeEnabled() const { return m_window->findChild<QPushButton *>(QStringLiteral("PushButton1"))->isEnabled(); }

    std::optional<MergeFixture> m_fx;
    Window1 *m_window = nullptr;
    // Mount point of the small file system, or empty when nothing is mounted.
    QByteArray m_mounted;
};

void TestMergeFaults::init()
{
    m_fx.emplace();
    m_window = m_fx->window();
}

void TestMergeFaults::cleanup()
{
    // The file system is unmounted before the fixture is reset, because the mount sits on one of
    // the fixture's folders.
    if (!m_mounted.isEmpty())
        QProcess::execute(QStringLiteral("umount"), {QFile::decodeName(m_mounted)});
    m_mounted.clear();
    m_fx.reset();
    QVERIFY(GuiFixture::noWindowLeft());
}

void TestMergeFaults::chooseFolders(const QByteArray &source, const QByteArray &destination)
{
    QByteArray answer = source;
    // The chooser captures answer by reference, so changing answer between the two presses makes
    // it return the source first and the destination second.
    m_window->setFolderChooser([&answer](QWidget *) { return answer; });
    QTest::mousePress(m_window->findChild<QWidget *>(QStringLiteral("folder_0")), Qt::LeftButton);
    answer = destination;
    QTest::mousePress(m_window->findChild<QWidget *>(QStringLiteral("folder_1")), Qt::LeftButton);
}

bool TestMergeFaults::mergeAndWait()
{
    // Declared before the click so it is ready to press Start when the confirmation opens; it
    // lives until mergeAndWait returns.
    const ModalAnswer start(QStringLiteral("PushButton3_1"));
    m_window->findChild<QPushButton *>(QStringLiteral("PushButton1"))->click();
    // True only if the run ended within 60 s.
    return m_fx->waitForEnd(60000);
}

void TestMergeFaults::oneBadEntryAmongManyGoodOnes()
{
    const QByteArray source = folder("source");
    const QByteArray destination = folder("destination");
    // Two hundred good files surround one bad entry, so a single error must not stop the rest from
    // arriving.
    for (int i = 0; i < 200; ++i)
        QVERIFY(writeFile(source + "/file" + QByteArray::number(i), QByteArray::number(i)));
    // cp cannot put a file where a folder stands, and says so, but goes on with the rest.
    QVERIFY(writeFile(source + "/blocked", "file"));
    QVERIFY(makeFolder(destination + "/blocked"));
    chooseFolders(source, destination);

    QVERIFY(mergeAndWait());
    // One failed entry makes the whole merge a failure, and the status quotes cp's message.
    QCOMPARE(m_fx->succeeded(), false);
    QVERIFY2(m_fx->status().startsWith(QLatin1String("Merge failed: cp: cannot overwrite directory")),
             qPrintable(m_fx->status()));
    for (int i = 0; i < 200; ++i)
        QCOMPARE(readFile(destination + "/file" + QByteArray::number(i)), QByteArray::number(i));
    // The Merge button must be usable again after a failed run.
    QVERIFY(mergeEnabled());
}

void TestMergeFaults::killedCopyIsAFailure()
{
    m_fx->useGatedCp();
    const QByteArray source = folder("source");
    QVERIFY(writeFile(source + "/a", "a"));
    chooseFolders(source, folder("destination"));

    const ModalAnswer start(QStringLiteral("PushButton3_1"));
    m_window->findChild<QPushButton *>(QStringLiteral("PushButton1"))->click();
    // Polls until the run reports a process group, which means cp has been started.
    QTRY_VERIFY(m_window->run()->processGroup() > 0);
    // kill with a positive id targets the one process whose id equals the group's, its leader. The
    // run must report this as a stop, not as a success.
    QCOMPARE(::kill(m_window->run()->processGroup(), SIGKILL), 0);

    QVERIFY(m_fx->waitForEnd(30000));
    QCOMPARE(m_fx->succeeded(), false);
    QVERIFY2(m_fx->status().startsWith(QLatin1String("Merge failed: the copy was stopped")),
             qPrintable(m_fx->status()));
    QVERIFY(mergeEnabled());
}

void TestMergeFaults::copyEndsWhenTheProgramIsKilled()
{
    // The program killed outright, as nothing can catch: its copy ends with it instead of running on unseen.
    const QByteArray source = folder("source");
    QVERIFY(writeFile(source + "/a", "a"));
    const QByteArray destination = folder("destination");
    QProcess runner;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The support gated folder goes first in PATH, so a cp there is found before the system one.
    environment.insert(QStringLiteral("PATH"), QFile::decodeName(pathWithFirst(QFINDTESTDATA("../support/gated"))));
    // The gate names a file the test never creates.
    environment.insert(QStringLiteral("VARREL_TEST_GATE"), m_fx->root().filePath(QStringLiteral("never opened")));
    runner.setProcessEnvironment(environment);
    runner.start(QCoreApplication::applicationDirPath() + QStringLiteral("/varrel_merge_runner"),
                 {QFile::decodeName(source), QFile::decodeName(destination)});
    // The runner's first line of output carries the process group of its copy.
    QVERIFY(runner.waitForReadyRead(30000));
    const pid_t group = pid_t(runner.readLine().trimmed().toInt());
    QVERIFY(group > 0);
    QVERIFY(processGroupRuns(group));

    // SIGKILL cannot be caught, so the runner gets no chance to stop its copy. The group must
    // still vanish within 10 s, and the destination must stay empty.
    QCOMPARE(::kill(pid_t(runner.processId()), SIGKILL), 0);
    QVERIFY(runner.waitForFinished(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!processGroupRuns(group), 10000);
    QCOMPARE(entryCount(destination), 0);
}

void TestMergeFaults::fullDestinationIsAFailure()
{
    const QByteArray destination = folder("destination");
    // Mounts a 64 KiB tmpfs over the destination; a machine that refuses the mount skips the test
    // instead of failing it.
    if (QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           QStringLiteral("size=64k"), QStringLiteral("tmpfs"), QFile::decodeName(destination)}) != 0)
        QSKIP("this machine does not let the test mount a small file system");
    m_mounted = destination;
    const QByteArray source = folder("source");
    // 1 << 20 is 1,048,576 bytes, sixteen times the 65,536 bytes the tmpfs holds, so cp runs out
    // of space.
    QVERIFY(writeFile(source + "/big", QByteArray(1 << 20, 'x')));
    chooseFolders(source, destination);

    QVERIFY(mergeAndWait());
    QCOMPARE(m_fx->succeeded(), false);
    QVERIFY2(m_fx->status().contains(QLatin1String("No space left on device")), qPrintable(m_fx->status()));
}

void TestMergeFaults::specialEntriesNeitherHangNorFail()
{
    const QByteArray source = folder("source");
    const QByteArray destination = folder("destination");
    // Two links pointing at each other, a named pipe and a 255-byte name: none of them may hang
    // the copy or count as a failure.
    QVERIFY(::symlink("loop-b", (source + "/loop-a").constData()) == 0);
    QVERIFY(::symlink("loop-a", (source + "/loop-b").constData()) == 0);
    QVERIFY(::mkfifo((source + "/fifo").constData(), 0644) == 0);
    const QByteArray longName(255, 'n');
    QVERIFY(writeFile(source + '/' + longName, "long"));
    chooseFolders(source, destination);

    QVERIFY(mergeAndWait());
    QCOMPARE(m_fx->succeeded(), true);
    QCOMPARE(m_fx->status(), QStringLiteral("Idle ..."));
    QCOMPARE(readFile(destination + '/' + longName), QByteArray("long"));
    struct stat fifo;
    // lstat does not follow links, so this confirms the copy is itself a pipe and not a file read
    // from one.
    QVERIFY(::lstat((destination + "/fifo").constData(), &fifo) == 0 && S_ISFIFO(fifo.st_mode));
    QVERIFY(pathExists(destination + "/loop-a") && pathExists(destination + "/loop-b"));
}

void TestMergeFaults::pipeInTheDestinationIsWarnedOfNotWaitedOn()
{
    const QByteArray source = folder("source");
    const QByteArray destination = folder("destination");
    QVERIFY(writeFile(source + "/notes", "notes"));
    // A pipe sits in the destination where a source file lands, and writing into it would block
    // until something reads.
    QVERIFY(::mkfifo((destination + "/notes").constData(), 0644) == 0);
    chooseFolders(source, destination);

    QString warned;
    // A zero-delay timer fires once events run during the click, so it answers the confirmation
    // that the click opens.
    QTimer::singleShot(0, this, [&warned] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        auto *summary = dialog->findChild<QLabel *>(QStringLiteral("Paragraph"));
        // Waits up to 30 s for the summary to show the warning, then presses Start whether or not
        // it appeared.
        if (QTest::qWaitFor([summary] { return summary->text().contains(QLatin1String("Warning: pipes")); }, 30000))
            warned = summary->text();
        dialog->findChild<QPushButton *>(QStringLiteral("PushButton3_1"))->click();
    });
    m_window->findChild<QPushButton *>(QStringLiteral("PushButton1"))->click();
    QVERIFY(m_fx->waitForEnd(60000));
    QVERIFY2(warned.contains(QLatin1String("Warning: pipes, sockets or device files where source files land: 1. cp "
                                           "would wait on a pipe or write into a device, so they are removed before "
                                           "it starts.")),
             qPrintable(warned));
    QCOMPARE(m_fx->succeeded(), true);
    QCOMPARE(m_fx->status(), QStringLiteral("Idle ..."));
    // The pipe was removed and replaced by the real file.
    QCOMPARE(readFile(destination + "/notes"), QByteArray("notes"));
}

void TestMergeFaults::statusBarOpensTheListOfWhatFailed()
{
    const QByteArray source = folder("source");
    const QByteArray destination = folder("destination");
    // Each source file meets a folder of the same name in the destination, which gives exactly
    // three cp errors.
    for (const char *name : {"one", "two", "three"}) {
        QVERIFY(writeFile(source + '/' + name, name));
        QVERIFY(makeFolder(destination + '/' + name));
    }
    chooseFolders(source, destination);
    QWidget *bar = m_window->findChild<QWidget *>(QStringLiteral("Rectangle1"));

    QVERIFY(mergeAndWait());
    QTest::mousePress(bar, Qt::LeftButton);
    ErrorListWindow *list = errorWindow();
    QVERIFY(list && list->isVisible());
    const QStringList lines = list->text().split(QLatin1Char('\n'));
    // One line per failed entry.
    QCOMPARE(lines.size(), 3);
    for (const QString &line : lines)
        QVERIFY2(line.startsWith(QLatin1String("cp: cannot overwrite directory")), qPrintable(line));
    list->findChild<QPushButton *>(QStringLiteral("CopyButton"))->click();
    // The copy button puts the whole list on the clipboard.
    QCOMPARE(QGuiApplication::clipboard()->text(), list->text());
    list->close();

    // From the keyboard as well; and after a merge that succeeded the bar opens nothing.
    QTest::keyClick(bar, Qt::Key_Return);
    QTRY_VERIFY(errorWindow() && errorWindow()->isVisible());
    errorWindow()->close();
    for (const char *name : {"one", "two", "three"})
        QVERIFY(QDir(QFile::decodeName(destination + '/' + name)).removeRecursively());
    // The fixture is told that a second run will end before the next merge starts.
    m_fx->expectAnotherEnd();
    QVERIFY(mergeAndWait());
    QCOMPARE(m_fx->status(), QStringLiteral("Idle ..."));
    // Polled, because the error window of the failed run goes away only after the successful run.
    QTRY_VERIFY(!errorWindow());
    QTest::mousePress(bar, Qt::LeftButton);
    // With no errors recorded, pressing the bar opens no list.
    QVERIFY(!errorWindow());
}

void TestMergeFaults::closingDuringACopyLeavesNoHalfWrittenFile()
{
    const QByteArray source = folder("source");
    const QByteArray destination = folder("destination");
    // 64 << 20 is a 64 MiB file, so the copy is still in progress when closing is tried.
    const QByteArray content(64 << 20, 'z');
    QVERIFY(writeFile(source + "/large", content));
    chooseFolders(source, destination);

    const ModalAnswer start(QStringLiteral("PushButton3_1"));
    m_window->findChild<QPushButton *>(QStringLiteral("PushButton1"))->click();
    m_window->show();
    QVERIFY(m_window->run()->isCopying());
    // Prepared before close, so it presses PushButton3_0 on the dialog that close opens.
    const ModalAnswer whenDone(QStringLiteral("PushButton3_0"));
    // close returns false, so the window stays open while the copy finishes.
    QVERIFY(!m_window->close());
    QVERIFY(whenDone.answered());

    QVERIFY(m_fx->waitForEnd(60000));
    // Once the run ends the window hides by itself, and the file has its full size, not cut short.
    QTRY_VERIFY(!m_window->isVisible());
    QCOMPARE(readFile(destination + "/large").size(), content.size());
}

void TestMergeFaults::nonAsciiNamesArriveWhole()
{
    // cp's output reaches us in pipe-sized reads that end anywhere, also inside a two-byte character. The last few
    // names fail, so the error channel carries them too (before them, nothing makes cp flush a line at a time); one
    // name is not UTF-8 at all.
    const QByteArray source = folder("source");
    const QByteArray destination = folder("destination");
    // Twenty repeats of three two-byte characters, which adds 120 bytes to the tail of each name.
    QByteArray umlauts;
    for (int i = 0; i < 20; ++i)
        umlauts += "\xc3\xa4\xc3\xb6\xc3\xbc";
    // 3000 long names make the output long enough to be split across many pipe reads.
    for (int i = 0; i < 3000; ++i) {
        const QByteArray name = "Gr\xc3\xbc\xc3\x9f"
                                "e-" +
                                QByteArray::number(i) + '-' + umlauts;
        QVERIFY(writeFile(source + '/' + name, "x"));
        // The last ten names also get a "~" twin blocked by a folder, so cp reports them on its
        // error channel.
        if (i >= 2990)
            QVERIFY(writeFile(source + "/~" + name, "x") && makeFolder(destination + "/~" + name));
    }
    // A name whose bytes are not valid UTF-8.
    QVERIFY(writeFile(source + "/not-utf8-\xff\xfe", "x"));
    chooseFolders(source, destination);

    QStringList shown;
    // Collects every line the run passes on, in the order it arrives.
    connect(m_window->run(), &MergeRun::outputArrived, this, [&shown](const QStringList &lines) { shown << lines; });
    QVERIFY(mergeAndWait());
    QCOMPARE(m_fx->succeeded(), false);

    const QString everything = shown.join(QLatin1Char('\n'));
    // The last name must arrive whole, with its two-byte characters intact.
    QVERIFY(everything.contains(QStringLiteral("Gr\u00fc\u00dfe-2999-\u00e4\u00f6\u00fc")));
    QVERIFY(everything.contains(QLatin1String("not-utf8-")));
    const QChar replacement(QChar::ReplacementCharacter);
    // No replacement characters anywhere, from split characters or from the non-UTF-8 name.
    QCOMPARE(everything.count(replacement), 0);
    QCOMPARE(m_fx->status().count(replacement), 0);
    // The error log kept in the outcome is checked the same way, line by line.
    const std::shared_ptr<const ErrorLog> errors = m_window->run()->outcome().errors;
    QString kept;
    for (qsizetype line = 0; line < errors->lineCount(); ++line)
        kept += errors->line(line) + QLatin1Char('\n');
    QVERIFY(kept.contains(QStringLiteral("Gr\u00fc\u00dfe-")));
    QCOMPARE(kept.count(replacement), 0);
    // The non-UTF-8 name is copied under the same bytes.
    QCOMPARE(readFile(destination + "/not-utf8-\xff\xfe"), QByteArray("x"));
}

QTEST_MAIN(TestMergeFaults)
#include "tst_merge_faults.moc"
