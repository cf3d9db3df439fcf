#include "merge/logic/copy_command.h"
#include "support/raw_files.h"

#include <QDir>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

class TestCopyCommand : public QObject
{
    Q_OBJECT

private slots:
    void escapesOnlyWhatWouldNotSurvive_data();
    void escapesOnlyWhatWouldNotSurvive();
    void hostileNamesReachCpAsOneArgument_data();
    void hostileNamesReachCpAsOneArgument();
    void refusesWhatCannotBeMerged_data();
    void refusesWhatCannotBeMerged();
    void childGetsUtf8Locale_data();
    void childGetsUtf8Locale();
    void dragGivesFirstFolderOnly_data();
    void dragGivesFirstFolderOnly();

private:
    struct Run
    {
        int exitCode;
        QString errors;
    };
    Run runCopy(const QByteArray &source, const QByteArray &destination, const QString &workingFolder);
};

TestCopyCommand::Run TestCopyCommand::runCopy(const QByteArray &source, const QByteArray &destination,
                                              const QString &workingFolder)
{
    const CopyCommand command = copyCommand(source, destination);
    QProcess process;
    process.setWorkingDirectory(workingFolder);
    process.setProcessEnvironment(copyEnvironment(QProcessEnvironment::systemEnvironment()));
    process.start(command.program, command.arguments);
    if (!process.waitForFinished(60000))
        return {-1, QStringLiteral("did not finish")};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

void TestCopyCommand::escapesOnlyWhatWouldNotSurvive_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("argument");
    QTest::newRow("plain") << QByteArray("/data/in") << QStringLiteral("/data/in");
    QTest::newRow("shell characters pass as they are")
        << QByteArray("/a b/$x`y`;|*?[c]'\"") << QStringLiteral("/a b/$x`y`;|*?[c]'\"");
    QTest::newRow("backslash") << QByteArray("/a\\c") << QStringLiteral("/a\\0134c");
    QTest::newRow("newline") << QByteArray("/a\nb") << QStringLiteral("/a\\0012b");
    QTest::newRow("utf-8") << QByteArray("/\xc3\xbc") << QStringLiteral("/\\0303\\0274");
    QTest::newRow("not utf-8") << QByteArray("/\xff") << QStringLiteral("/\\0377");
}

void TestCopyCommand::escapesOnlyWhatWouldNotSurvive()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, argument);
    QCOMPARE(escapedPathArgument(path), argument);
}

void TestCopyCommand::hostileNamesReachCpAsOneArgument_data()
{
    QTest::addColumn<QByteArray>("name");
    const QList<QByteArray> names = {
        "with blanks",    "quote'd",       "double\"quote",    "$HOME",        "`touch pwned`",
        "$(touch pwned)", "a;touch pwned", "a|touch pwned",    "star*",        "what?",
        "[ab]",           "new\nline",     "trailing\n",       "-rf",          "--",
        "back\\slash\\c", "%b%s",          "\xc3\xbc\xc3\xb1", "\xff\xfe raw", "<b>html"};
    for (const QByteArray &name : names)
        QTest::newRow(name.toHex().constData()) << name;
}

void TestCopyCommand::hostileNamesReachCpAsOneArgument()
{
    QFETCH(QByteArray, name);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QByteArray base = QFile::encodeName(root.path()) + '/';
    const QByteArray source = base + "src " + name;
    const QByteArray destination = base + "dst " + name;
    QVERIFY(makeFolder(source) && makeFolder(source + "/sub") && makeFolder(destination) &&
            makeFolder(destination + "/sub"));
    QVERIFY(writeFile(source + "/a.txt", "new") && writeFile(source + "/sub/b.txt", "b") &&
            writeFile(source + "/.hidden", "h") && writeFile(source + "/" + name, "named"));
    QVERIFY(writeFile(destination + "/a.txt", "old") && writeFile(destination + "/sub/c.txt", "c") &&
            writeFile(destination + "/keep.txt", "k"));

    const Run run = runCopy(source, destination, root.path());
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.exitCode, 0);

    QCOMPARE(readFile(destination + "/a.txt"), QByteArray("new"));
    QCOMPARE(readFile(destination + "/sub/b.txt"), QByteArray("b"));
    QCOMPARE(readFile(destination + "/sub/c.txt"), QByteArray("c"));
    QCOMPARE(readFile(destination + "/keep.txt"), QByteArray("k"));
    QCOMPARE(readFile(destination + "/" + name), QByteArray("named"));
    QVERIFY(!pathExists(destination + "/.hidden"));
    // Nothing but the copy ran: no command hidden in a name left its mark, and nothing landed elsewhere.
    QCOMPARE(entryCount(base), 2);
    QVERIFY(!QFile::exists(QDir::home().filePath(QStringLiteral("pwned"))));
    removeTree(base);
}

void TestCopyCommand::refusesWhatCannotBeMerged_data()
{
    QTest::addColumn<QByteArray>("sourceEntry");
    QTest::addColumn<bool>("removeSource");
    QTest::addColumn<QByteArray>("destinationFile");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("source gone") << QByteArray("x") << true << QByteArray() << int(SourceNotFolder);
    QTest::newRow("source empty") << QByteArray() << false << QByteArray() << int(NothingToCopy);
    QTest::newRow("source holds only dot entries") << QByteArray(".dot") << false << QByteArray() << int(NothingToCopy);
    QTest::newRow("destination is now a file")
        << QByteArray("x") << false << QByteArray("precious") << int(DestinationNotFolder);
}

void TestCopyCommand::refusesWhatCannotBeMerged()
{
    QFETCH(QByteArray, sourceEntry);
    QFETCH(bool, removeSource);
    QFETCH(QByteArray, destinationFile);
    QFETCH(int, exitCode);
    QTemporaryDir root;
    const QByteArray source = QFile::encodeName(root.filePath(QStringLiteral("src")));
    const QByteArray destination = QFile::encodeName(root.filePath(QStringLiteral("dst")));
    QVERIFY(makeFolder(source));
    if (!sourceEntry.isEmpty())
        QVERIFY(writeFile(source + "/" + sourceEntry, "entry"));
    if (removeSource)
        QVERIFY(QDir(QFile::decodeName(source)).removeRecursively());
    if (destinationFile.isEmpty())
        QVERIFY(makeFolder(destination));
    else
        QVERIFY(writeFile(destination, destinationFile));

    QCOMPARE(runCopy(source, destination, root.path()).exitCode, exitCode);
    if (!destinationFile.isEmpty())
        QCOMPARE(readFile(destination), destinationFile);
}

void TestCopyCommand::childGetsUtf8Locale_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("nothing set") << QStringList() << QStringLiteral("LC_CTYPE") << QStringLiteral("C.UTF-8");
    QTest::newRow("C") << QStringList{QStringLiteral("LANG=C")} << QStringLiteral("LC_CTYPE")
                       << QStringLiteral("C.UTF-8");
    QTest::newRow("LC_ALL C wins") << QStringList{QStringLiteral("LC_ALL=C"), QStringLiteral("LANG=de_DE.UTF-8")}
                                   << QStringLiteral("LC_ALL") << QStringLiteral("C.UTF-8");
    QTest::newRow("already utf-8 is kept")
        << QStringList{QStringLiteral("LANG=de_DE.utf8")} << QStringLiteral("LANG") << QStringLiteral("de_DE.utf8");
}

void TestCopyCommand::childGetsUtf8Locale()
{
    QFETCH(QStringList, variables);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QProcessEnvironment environment;
    for (const QString &variable : variables)
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    QCOMPARE(copyEnvironment(environment).value(name), value);
}

void TestCopyCommand::dragGivesFirstFolderOnly_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("takenIndex");
    QTest::newRow("folder") << QStringList{QStringLiteral("dir/")} << 0;
    QTest::newRow("file") << QStringList{QStringLiteral("file")} << -1;
    QTest::newRow("first of two folders") << QStringList{QStringLiteral("one/"), QStringLiteral("two/")} << 0;
    QTest::newRow("file first, then a folder") << QStringList{QStringLiteral("file"), QStringLiteral("dir/")} << -1;
    QTest::newRow("missing") << QStringList{QStringLiteral("gone")} << -1;
    QTest::newRow("name not utf-8") << QStringList{QStringLiteral("%FF%FEdir/")} << 0;
}

void TestCopyCommand::dragGivesFirstFolderOnly()
{
    QFETCH(QStringList, entries);
    QFETCH(int, takenIndex);
    QTemporaryDir root;
    const QByteArray base = QFile::encodeName(root.path()) + '/';
    QList<QUrl> urls;
    QList<QByteArray> paths;
    for (const QString &entry : entries) {
        const QByteArray name = QByteArray::fromPercentEncoding(entry.toLatin1());
        const QByteArray path = base + name.chopped(name.endsWith('/') ? 1 : 0);
        if (name.endsWith('/'))
            QVERIFY(makeFolder(path));
        else if (entry != QLatin1String("gone"))
            QVERIFY(writeFile(path, "x"));
        urls << QUrl::fromEncoded("file://" + base.toPercentEncoding("/") + entry.toLatin1());
        paths << path;
    }
    QMimeData mime;
    mime.setUrls(urls);
    QCOMPARE(folderFromMimeData(&mime), takenIndex < 0 ? QByteArray() : paths.at(takenIndex));

    QMimeData text;
    text.setText(QFile::decodeName(paths.constFirst()));
    QCOMPARE(folderFromMimeData(&text), QByteArray());
    removeTree(base);
}

QTEST_GUILESS_MAIN(TestCopyCommand)
#include "tst_copy_command.moc"
