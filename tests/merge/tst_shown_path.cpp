/*
 * Checks how shownPath shortens a folder path to fit a given test, keeping its beginning and last
 * name with an ellipsis in the middle, and how confirmationText names both folders of a merge
 * within a dialog. Fit is judged either by the main window's path label box or by a plain
 * character count. Zero-width spaces in the results are stripped before any text is compared.
 */
#include "core/fonts.h"
#include "core/text_constants.h"
#include "core/text_fit.h"
#include "dialogs/dialog_height.h"
#include "merge/logic/text/confirmation_text.h"
#include "merge/logic/text/shown_path.h"

#include <QTest>

namespace {

// Zero-width space, removed before shown text is compared or measured by character count.
const QChar kBreak(0x200B);

QString plain(QString shown)
{
    return shown.remove(kBreak);
}

// Two folders whose paths differ only in their last name, and one of middling length, as a person names them.
const QByteArray kPrefix =
    "/home/alexandra/Documents/customer-projects/2024-spring-catalogue/photography-archives/print-ready-v2";
// The two long paths share everything but their last names, so cutting only their ends would make
// them look the same.
const QByteArray kIncoming = kPrefix + "/final-versions/incoming";
const QByteArray kMerged = kPrefix + "/final-versions/merged-results-folder";
const QByteArray kMiddling = "/home/alexandra/Documents/projects/final-versions/incoming-news";

// A path label's box and font, as the main window lays it out.
bool fitsPathLabel(const QString &text)
{
    // The same small system font and 236 by 40 box as the path label, text centred.
    return textFitsBox(smallSystemFont(), QSize(236, 40), Qt::AlignCenter, text);
}

TextFits atMostCharacters(qsizetype count)
{
    // Counts only visible characters, so break characters never use up the room.
    return [count](const QString &text) { return plain(text).size() <= count; };
}

} // namespace

class TestShownPath : public QObject
{
    Q_OBJECT

private slots:
    void labelsKeepBeginningAndLastName_data();
    void labelsKeepBeginningAndLastName();
    void alikePathsLookDifferent();
    void wholeNamesGiveWayInTheMiddle_data();
    void wholeNamesGiveWayInTheMiddle();
    void confirmationNamesBothFoldersInFull();
};

void TestShownPath::labelsKeepBeginningAndLastName_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("lastName");
    QTest::newRow("125 characters") << kIncoming << QStringLiteral("/incoming");
    QTest::newRow("138 characters") << kMerged << QStringLiteral("/merged-results-folder");
    QTest::newRow("63 characters") << kMiddling << QStringLiteral("/incoming-news");
}

void TestShownPath::labelsKeepBeginningAndLastName()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, lastName);
    // Guards the row names, which state these lengths.
    QCOMPARE(path.size(), path == kMiddling ? 63 : path == kIncoming ? 125 : 138);
    const QString shown = shownPath(path, fitsPathLabel);
    QVERIFY2(fitsPathLabel(shown), qPrintable(plain(shown)));
    QVERIFY2(plain(shown).startsWith(QLatin1String("/home/")), qPrintable(plain(shown)));
    QVERIFY2(plain(shown).endsWith(lastName), qPrintable(plain(shown)));
    // The label text must have been shortened, since every row is too long for the box.
    QVERIFY(plain(shown).contains(QStringLiteral("/…/")));
}

void TestShownPath::alikePathsLookDifferent()
{
    // Shortening must keep the differing last names visible.
    QVERIFY(shownPath(kIncoming, fitsPathLabel) != shownPath(kMerged, fitsPathLabel));
    // A path with room to spare is shown whole.
    QCOMPARE(plain(shownPath("/srv/in", fitsPathLabel)), QStringLiteral("/srv/in"));
}

void TestShownPath::wholeNamesGiveWayInTheMiddle_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("room");
    QTest::addColumn<QString>("shown");
    QTest::newRow("fits whole") << QByteArray("/a/b/c/d/e") << 10 << QStringLiteral("/a/b/c/d/e");
    // "/a/…/d/e" would need 8 characters, so with 7 only the first and last names stay.
    QTest::newRow("first and last name") << QByteArray("/a/b/c/d/e") << 7 << QStringLiteral("/a/…/e");
    QTest::newRow("a name more at the end first") << QByteArray("/a/b/c/d/e") << 8 << QStringLiteral("/a/…/d/e");
    // Names are added back from the end first, then from the start: "/aa/b/…/ee/ff" is exactly 13
    // characters.
    QTest::newRow("then one at the start") << QByteArray("/aa/b/c/d/ee/ff") << 13 << QStringLiteral("/aa/b/…/ee/ff");
    QTest::newRow("root") << QByteArray("/") << 1 << QStringLiteral("/");
    // When no whole name fits, characters are cut from the middle of the last name: 6 for
    // "/home/", 4 n, the ellipsis and 9 n make 20.
    QTest::newRow("characters when names are too long")
        << QByteArray("/home/" + QByteArray(60, 'n')) << 20 << QStringLiteral("/home/nnnn…nnnnnnnnn");
    // Each face is two UTF-16 units, so 6 units hold "/x/…" and one whole face and never half of
    // one.
    QTest::newRow("a surrogate pair stays whole")
        << QByteArray("/x/\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80") << 6 << QStringLiteral("/x/…\U0001F600");
}

void TestShownPath::wholeNamesGiveWayInTheMiddle()
{
    QFETCH(QByteArray, path);
    QFETCH(int, room);
    QFETCH(QString, shown);
    QCOMPARE(plain(shownPath(path, atMostCharacters(room))), shown);
}

void TestShownPath::confirmationNamesBothFoldersInFull()
{
    // Each path may take at most two dialog lines.
    const auto pathFits = [](const QString &text) { return fitsDialogLines(text, 2); };
    const QString question = gTavolenLanguageStrings::kText_CannotBeUndone();
    for (const auto &[source, destination] : {std::pair{kIncoming, kMerged}, std::pair{kMerged, kMiddling}}) {
        const QString text = confirmationText(question, source, destination, pathFits, &messageFitsDialog);
        QVERIFY(text.startsWith(QStringLiteral("This cannot be undone. Are you sure you wish to proceed ?\r")));
        QVERIFY2(messageFitsDialog(text), qPrintable(plain(text)));
        const QString folders = plain(text.mid(question.size()));
        // The folder names are found on either side of the joining phrase, so each check looks at
        // one folder only.
        const qsizetype into = folders.indexOf(QStringLiteral("” will be copied into “"));
        QVERIFY2(into > 0, qPrintable(folders));
        QVERIFY2(folders.left(into).endsWith(QFile::decodeName(source.mid(source.lastIndexOf('/')))),
                 qPrintable(folders));
        QVERIFY2(folders.mid(into).endsWith(QFile::decodeName(destination.mid(destination.lastIndexOf('/'))) +
                                            QStringLiteral("”.")),
                 qPrintable(folders));
    }
    const QString shortPaths = confirmationText(question, "/srv/a", "/srv/b", pathFits, &messageFitsDialog);
    // Paths that fit are given whole, right after the question.
    QCOMPARE(plain(shortPaths), question + QStringLiteral("Everything in “/srv/a” will be copied into “/srv/b”."));
}

QTEST_MAIN(TestShownPath)
#include "tst_shown_path.moc"
