#include "merge/logic/copy/unfinished_files.h"
#include "support/raw_files.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// Finding the file cp left unfinished when it failed, without reading the words of its messages, which are in the
// user's language.
class TestUnfinishedFiles : public QObject
{
    Q_OBJECT

private slots:
    void namesAreFoundByTheirQuoting_data();
    void namesAreFoundByTheirQuoting();
    void unfinishedIsToldByWhatIsOnDisk_data();
    void unfinishedIsToldByWhatIsOnDisk();
    void copyFoldersAreNamedAsCpNamesThem();
};

void TestUnfinishedFiles::namesAreFoundByTheirQuoting_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QList<QByteArray>>("paths");
    const QList<QByteArray> file{"/dst/sub/file"};
    QTest::newRow("English") << QStringLiteral("cp: error writing '/dst/sub/file': No space left on device") << file;
    QTest::newRow("German, cp's own words")
        << QStringLiteral(
               "cp: Fehler beim Schreiben von '/dst/sub/file': Auf dem Gerät ist kein Speicherplatz mehr verfügbar")
        << file;
    // A translation's own apostrophe opens no name, and the name after it is still found.
    QTest::newRow("an apostrophe in the words")
        << QStringLiteral("cp: erreur d'écriture de '/dst/sub/file': Aucun espace disponible") << file;
    QTest::newRow("source and destination")
        << QStringLiteral("cp: Fehler beim Kopieren von '/src/sub/file' nach '/dst/sub/file': Datei zu groß") << file;
    QTest::newRow("a name with an apostrophe")
        << QStringLiteral("cp: error writing \"/dst/it's\": No space left on device") << QList<QByteArray>{"/dst/it's"};
    QTest::newRow("a name in pieces, with a newline and a byte that is not UTF-8")
        << QStringLiteral("cp: error writing '/dst/new'$'\\n''line'$'\\377': x")
        << QList<QByteArray>{"/dst/new\nline\xff"};
    QTest::newRow("a neighbour whose name begins like the destination")
        << QStringLiteral("cp: error writing '/dst2/file': x") << QList<QByteArray>();
    QTest::newRow("the destination itself") << QStringLiteral("cp: cannot access '/dst': x") << QList<QByteArray>();
    QTest::newRow("no name") << QStringLiteral("xargs: cp: terminated by signal 9") << QList<QByteArray>();
    QTest::newRow("an unclosed quote") << QStringLiteral("cp: error writing '/dst/file") << QList<QByteArray>();
}

void TestUnfinishedFiles::namesAreFoundByTheirQuoting()
{
    QFETCH(QString, line);
    QTEST(pathsNamedBelow(line, "/dst"), "paths");
}

void TestUnfinishedFiles::unfinishedIsToldByWhatIsOnDisk_data()
{
    QTest::addColumn<QByteArray>("copy");   // in the destination, as "name=content", or "name->target" for a link
    QTest::addColumn<QByteArray>("source"); // the source's content of the same name; empty for none
    QTest::addColumn<bool>("changedBefore");
    QTest::addColumn<bool>("sourceKnown");
    QTest::addColumn<bool>("unfinished");
    QTest::newRow("cut short") << QByteArray("f=ab") << QByteArray("abcd") << false << true << true;
    QTest::newRow("empty") << QByteArray("f=") << QByteArray("abcd") << false << true << true;
    // cp named it for something else, a permission it could not set: the copy is whole.
    QTest::newRow("whole") << QByteArray("f=abcd") << QByteArray("abcd") << false << true << false;
    // cp could not open it: it is as it was before the copy.
    QTest::newRow("not touched by the copy") << QByteArray("f=ab") << QByteArray("abcd") << true << true << false;
    QTest::newRow("a link") << QByteArray("f->elsewhere") << QByteArray("abcd") << false << true << false;
    QTest::newRow("its source gone") << QByteArray("f=ab") << QByteArray() << false << true << false;
    QTest::newRow("no source folder known") << QByteArray("f=ab") << QByteArray() << false << false << true;
}

void TestUnfinishedFiles::unfinishedIsToldByWhatIsOnDisk()
{
    QFETCH(QByteArray, copy);
    QFETCH(QByteArray, source);
    QFETCH(bool, changedBefore);
    QFETCH(bool, sourceKnown);
    QFETCH(bool, unfinished);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QByteArray from = folderIn(root, "src");
    const QByteArray into = folderIn(root, "dst");
    if (!source.isEmpty())
        QVERIFY(writeFile(from + "/f", source));
    timespec began{};
    QVERIFY(::clock_gettime(CLOCK_REALTIME_COARSE, &began) == 0);
    if (const qsizetype arrow = copy.indexOf("->"); arrow > 0)
        QVERIFY(::symlink(copy.mid(arrow + 2).constData(), (into + "/f").constData()) == 0);
    else
        QVERIFY(writeFile(into + "/f", copy.mid(copy.indexOf('=') + 1)));
    struct stat written;
    QVERIFY(::lstat((into + "/f").constData(), &written) == 0);
    // The copy began just after the file last changed, rather than just before.
    if (changedBefore)
        began = {written.st_ctim.tv_sec, written.st_ctim.tv_nsec + 1};

    const CopyFolders folders = sourceKnown ? copyFolders(from, into) : CopyFolders();
    // Named twice, as by a failed write and its close: it counts once.
    const QList<UnfinishedFile> found = unfinishedAmong({into + "/f", into + "/f"}, folders, began);
    QCOMPARE(found.size(), int(unfinished));
    if (unfinished) {
        QCOMPARE(found.first().path, into + "/f");
        QCOMPARE(found.first().device, written.st_dev);
        QCOMPARE(found.first().inode, written.st_ino);
    }
}

void TestUnfinishedFiles::copyFoldersAreNamedAsCpNamesThem()
{
    char here[4096];
    QVERIFY(::getcwd(here, sizeof here));
    const CopyFolders folders = copyFolders("from/", "/to//");
    QCOMPARE(folders.source, QByteArray(here) + "/from");
    QCOMPARE(folders.destination, QByteArray("/to"));
    QCOMPARE(copyFolders("/", "/").destination, QByteArray("/"));
    QCOMPARE(pathsNamedBelow(u"cp: x '/file': y", "/"), QList<QByteArray>{"/file"});
}

QTEST_GUILESS_MAIN(TestUnfinishedFiles)
#include "tst_unfinished_files.moc"
