/*
 * Checks, row by row, the text announcedVersion takes from a version file body, and whether
 * isNewerVersion then judges that text newer than an own version. The row helper defaults the own
 * version to 1.0, so most rows differ only in the body. Rows where no version is found stop after
 * that check.
 */
#include "update/logic/version_check.h"

#include <QTest>

class TestVersionCheck : public QObject
{
    Q_OBJECT

private slots:
    void readsTheAnnouncedVersion_data();
    void readsTheAnnouncedVersion();
};

void TestVersionCheck::readsTheAnnouncedVersion_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("own");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("announced");
    QTest::addColumn<bool>("newer");

    const QString one = QStringLiteral("1.0");
    // The own version comes last so that it can default to 1.0.
    auto row = [&](const char *name, const QString &body, bool found, const QString &announced, bool newer,
                   const QString &own = QStringLiteral("1.0")) {
        QTest::newRow(name) << body << own << found << announced << newer;
    };
    row("equal text, body ends after it", QStringLiteral("Current Version:1.0"), true, one, false);
    row("higher base", QStringLiteral("Current Version:1.1"), true, QStringLiteral("1.1"), true);
    row("lower base", QStringLiteral("Current Version:0.9"), true, QStringLiteral("0.9"), false);
    row("same number, other text", QStringLiteral("Current Version:1.00"), true, QStringLiteral("1.00"), false);
    // "1.10" differs from "1.0" as text, and leadingNumber reads it as 1.1 > 1.0, so it is newer.
    // The 1.9 row below shows that the same reading makes it older than 1.9.
    row("1.10 reads as 1.1", QStringLiteral("Current Version:1.10"), true, QStringLiteral("1.10"), true);
    row("beta of the same base", QStringLiteral("Current Version:1.0b2"), true, QStringLiteral("1.0b2"), true);
    // The base 0.9 loses to 1.0, but the own version has no beta piece, which reads as 0, while
    // the announced one reads 3; 0 < 3 makes it newer.
    row("beta number beats lower base", QStringLiteral("Current Version:0.9b3"), true, QStringLiteral("0.9b3"), true);
    // Bases and betas read equal (1.0 and 0), so only the last rule decides: the own text has no b
    // and the announced text has one.
    row("b without number", QStringLiteral("Current Version:1.0b"), true, QStringLiteral("1.0b"), true);
    // The trailing "about" contains a b, so the announced text splits into "1.0\na" and "out". The
    // beta reads 0, but the b alone makes it newer than 1.0.
    row("further lines belong to it", QStringLiteral("Varrel\r\nCurrent Version:1.0\nabout"), true,
        QStringLiteral("1.0\nabout"), true);
    row("blank after the marker", QStringLiteral("Current Version: 1.1\n"), true, QStringLiteral(" 1.1\n"), true);
    row("not a number, no b", QStringLiteral("Current Version:unknown"), true, QStringLiteral("unknown"), false);
    row("not a number, beta number", QStringLiteral("Current Version:xb3"), true, QStringLiteral("xb3"), true);
    // Only a lowercase b splits, so 1.0B2 reads as 1.0 with no beta and is not newer.
    row("capital B is no separator", QStringLiteral("Current Version:1.0B2"), true, QStringLiteral("1.0B2"), false);
    row("marker absent", QStringLiteral("<html>Not Found</html>"), false, QString(), false);
    row("marker in other case", QStringLiteral("current version:1.1"), false, QString(), false);
    // Two markers split the body into three pieces, which counts as not found.
    row("marker twice", QStringLiteral("Current Version:1.1\nCurrent Version:1.2"), false, QString(), false);
    row("empty body", QString(), false, QString(), false);
    row("decimal, not dotted", QStringLiteral("Current Version:1.10"), true, QStringLiteral("1.10"), false,
        QStringLiteral("1.9"));
    // Own 1.0b2 against 1.0: the bases are equal, the own beta 2 is not below 0, and the own text
    // has a b, so a release of the same base is not newer.
    row("own beta, released announced", QStringLiteral("Current Version:1.0"), true, one, false,
        QStringLiteral("1.0b2"));
    row("own beta, lower beta announced", QStringLiteral("Current Version:1.0b1"), true, QStringLiteral("1.0b1"), false,
        QStringLiteral("1.0b2"));
    row("own beta, higher beta announced", QStringLiteral("Current Version:1.0b3"), true, QStringLiteral("1.0b3"), true,
        QStringLiteral("1.0b2"));
}

void TestVersionCheck::readsTheAnnouncedVersion()
{
    QFETCH(QString, body);
    QFETCH(QString, own);
    QFETCH(bool, found);
    QFETCH(QString, announced);
    QFETCH(bool, newer);

    const std::optional<QString> result = announcedVersion(body);
    QCOMPARE(result.has_value(), found);
    if (!result)
        return;
    QCOMPARE(*result, announced);
    QCOMPARE(isNewerVersion(*result, own), newer);
}

QTEST_GUILESS_MAIN(TestVersionCheck)
#include "tst_version_check.moc"
