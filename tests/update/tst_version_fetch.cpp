/*
 * Runs fetchVersionFile against a local HTTP server whose scripted replies arrive whole, partly,
 * slowly or not at all, and checks what comes back and how long it takes. Tests that shorten
 * FetchLimits keep their runs brief. Two of them first assert the defaults, 5000 ms of quiet and
 * 15000 ms overall, so the shortened values still exercise the same rules. Time bounds are
 * asserted with wide margins.
 */
#include "support/local_http_server.h"
#include "update/version_fetch.h"

#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QTest>

namespace {

// A body with the marker after a first line. Its CRLF line ends are kept, so the byte-for-byte
// comparisons cover them too.
const QByteArray kVersionFile = "Varrel\r\nCurrent Version:1.1\r\n";

} // namespace

class TestVersionFetch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void returnsTheBodyWhateverTheStatus_data();
    void returnsTheBodyWhateverTheStatus();
    void silentServerGivesNothingAfterFiveQuietSeconds();
    void stallMidBodyKeepsWhatArrived();
    void refusedConnectionGivesNothing();
    void bodyIsCutAtTheSizeCap_data();
    void bodyIsCutAtTheSizeCap();
    void tricklingServerEndsAtTheOverallBound();
};

void TestVersionFetch::initTestCase()
{
    // Whatever the environment says, these requests go straight to the local server.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

void TestVersionFetch::returnsTheBodyWhateverTheStatus_data()
{
    QTest::addColumn<QByteArray>("response");
    // The status does not matter: a 404 body comes back as it is, and a body sent without a length
    // ends when the server closes.
    QTest::newRow("200 with length") << LocalHttpServer::httpResponse(kVersionFile);
    QTest::newRow("404 with length") << LocalHttpServer::httpResponse(kVersionFile, "404 Not Found");
    QTest::newRow("200 ended by close") << LocalHttpServer::httpHead(-1) + kVersionFile;
}

void TestVersionFetch::returnsTheBodyWhateverTheStatus()
{
    QFETCH(QByteArray, response);
    LocalHttpServer server;
    server.setScript({response});

    QCOMPARE(fetchVersionFile(server.url()), kVersionFile);
    // The request must be a plain HTTP/1.1 GET for /Varrel.txt.
    QVERIFY(server.lastRequestHead().startsWith("GET /Varrel.txt HTTP/1.1\r\n"));
}

void TestVersionFetch::silentServerGivesNothingAfterFiveQuietSeconds()
{
    // Five quiet seconds by default; the rule is exercised with a tenth of that.
    QCOMPARE(FetchLimits().noProgressMs, 5000);
    FetchLimits limits;
    limits.noProgressMs = 500;
    LocalHttpServer server;
    server.setScript({QByteArray(), -1, 0, false});

    QElapsedTimer clock;
    clock.start();
    // Nothing arrives at all, so the result is empty after exactly one connection.
    QCOMPARE(fetchVersionFile(server.url(), limits), QByteArray());
    QCOMPARE(server.connections(), 1);
    // The quiet-time rule ends it, not the overall bound; margins are wide on purpose.
    QVERIFY2(clock.elapsed() >= 400 && clock.elapsed() < limits.overallMs / 2,
             QByteArray::number(clock.elapsed()).constData());
}

void TestVersionFetch::stallMidBodyKeepsWhatArrived()
{
    LocalHttpServer server;
    // The head announces 1000 bytes, but only the version file follows. The fetch must return
    // those bytes once the quiet time passes, well before the overall bound.
    server.setScript({LocalHttpServer::httpHead(1000) + kVersionFile, -1, 0, false});
    FetchLimits limits;
    limits.noProgressMs = 500;

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(fetchVersionFile(server.url(), limits), kVersionFile);
    QVERIFY2(clock.elapsed() < limits.overallMs / 2, QByteArray::number(clock.elapsed()).constData());
}

void TestVersionFetch::refusedConnectionGivesNothing()
{
    const QUrl refusing = LocalHttpServer::refusingUrl();
    QVERIFY(!refusing.isEmpty());

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(fetchVersionFile(refusing), QByteArray());
    // The fetch returns empty within 4 s, which is below the 5 s default quiet time, so the
    // refusal itself has to end it.
    QVERIFY2(clock.elapsed() < 4000, QByteArray::number(clock.elapsed()).constData());
}

void TestVersionFetch::bodyIsCutAtTheSizeCap_data()
{
    QTest::addColumn<bool>("announcesLength");
    QTest::newRow("with length") << true;
    QTest::newRow("ended by close") << false;
}

void TestVersionFetch::bodyIsCutAtTheSizeCap()
{
    QFETCH(bool, announcesLength);
    // 4 MiB of x, with its own offset written as seven digits every 1000 bytes, so a cut at the
    // wrong place or a skipped stretch changes the compared bytes.
    QByteArray huge(4 * 1024 * 1024, 'x');
    for (qsizetype i = 0; i < huge.size(); i += 1000)
        huge.replace(i, 7, QByteArray::number(i).rightJustified(7, '0'));
    LocalHttpServer server;
    server.setScript({LocalHttpServer::httpHead(announcesLength ? huge.size() : -1) + huge});
    const FetchLimits limits;

    // With or without a length, the result is exactly the first maxBytes bytes.
    QCOMPARE(fetchVersionFile(server.url(), limits), huge.left(limits.maxBytes));
}

void TestVersionFetch::tricklingServerEndsAtTheOverallBound()
{
    const QByteArray response = LocalHttpServer::httpResponse(kVersionFile);
    LocalHttpServer server;
    // A byte every 200 ms never trips a 1 s quiet-time rule; the whole file would take several seconds.
    server.setScript({response, response.size() - kVersionFile.size() + 1, 200, true});
    // overallMs drops from its 15 s default to 600 ms, below the 1 s quiet time, so only the
    // overall bound can end this fetch.
    QCOMPARE(FetchLimits().overallMs, 15000);
    FetchLimits limits;
    limits.noProgressMs = 1000;
    limits.overallMs = 600;

    QElapsedTimer clock;
    clock.start();
    const QByteArray body = fetchVersionFile(server.url(), limits);
    // Ended early: some bytes arrived, fewer than the whole file, and they are its start.
    QVERIFY2(clock.elapsed() < 3000, QByteArray::number(clock.elapsed()).constData());
    QVERIFY(!body.isEmpty());
    QVERIFY(body.size() < kVersionFile.size());
    QVERIFY(kVersionFile.startsWith(body));
}

QTEST_GUILESS_MAIN(TestVersionFetch)
#include "tst_version_fetch.moc"
