#include "merge/error_list_window.h"
#include "merge/logic/error_log.h"

#include <QTest>

class TestErrorLog : public QObject
{
    Q_OBJECT

private slots:
    void joinsLinesSplitAcrossChunks();
    void keepsFirstAndLastLinesPastTheBound();
    void listNamesWhatWasLeftOut();
};

void TestErrorLog::joinsLinesSplitAcrossChunks()
{
    ErrorLog log;
    log.addText(QStringLiteral("cp: cannot st"));
    log.addText(QStringLiteral("at 'a': gone\n\ncp: second\ncp: th"));
    QCOMPARE(log.firstLines(),
             (QStringList{QStringLiteral("cp: cannot stat 'a': gone"), QStringLiteral("cp: second")}));
    QCOMPARE(log.lastLine(), QStringLiteral("cp: second"));
    log.finish();
    QCOMPARE(log.lastLine(), QStringLiteral("cp: th"));
    log.clear();
    QVERIFY(log.isEmpty());
    QCOMPARE(log.lastLine(), QString());
}

void TestErrorLog::keepsFirstAndLastLinesPastTheBound()
{
    ErrorLog log(3, 2);
    for (int i = 1; i <= 10; ++i)
        log.addText(QStringLiteral("line %1\n").arg(i));
    QCOMPARE(log.firstLines(),
             (QStringList{QStringLiteral("line 1"), QStringLiteral("line 2"), QStringLiteral("line 3")}));
    QCOMPARE(log.lastLines(), (QStringList{QStringLiteral("line 9"), QStringLiteral("line 10")}));
    QCOMPARE(log.omitted(), 5);
    QCOMPARE(log.lastLine(), QStringLiteral("line 10"));
}

void TestErrorLog::listNamesWhatWasLeftOut()
{
    ErrorLog log(1, 1);
    QCOMPARE(errorListText(log, QStringLiteral("Nothing to copy")), QStringLiteral("Nothing to copy"));
    log.addText(QStringLiteral("a\nb\nc\nd\n"));
    QCOMPARE(errorListText(log, QStringLiteral("ignored")), QStringLiteral("a\n... 2 line(s) left out ...\nd"));
}

QTEST_MAIN(TestErrorLog)
#include "tst_error_log.moc"
