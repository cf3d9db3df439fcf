#include "app/application.h"
#include "core/globals.h"
#include "core/menu.h"
#include "merge/main_window.h"
#include "merge/merge_menu.h"
#include "support/local_http_server.h"
#include "support/modal_answer.h"
#include "update/et_phone_home.h"

#include <QAction>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The File menu, built and launched as the program does it, against the manual page: an item added to the menu
// without its entry on the page fails here.
namespace {

// The words of a roff argument list: quoted strings stay whole.
QStringList roffArguments(const QString &text)
{
    QStringList arguments;
    static const QRegularExpression word(QStringLiteral("\"([^\"]*)\"|(\\S+)"));
    for (auto match = word.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        arguments << (found.captured(0).startsWith(QLatin1Char('"')) ? found.captured(1) : found.captured(2));
    }
    return arguments;
}

// The page as a reader sees its words: font macros and escapes gone, alternating fonts joined as they print.
QString manualText(const QString &roff)
{
    static const QRegularExpression alternating(QStringLiteral("^[BIR]{2}$"));
    static const QRegularExpression wholeLine(QStringLiteral("^(B|I|SH|SS|TP)$"));
    QStringList words;
    for (const QString &line : roff.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1Char('.'))) {
            words << line;
            continue;
        }
        const QString macro = line.mid(1).section(QLatin1Char(' '), 0, 0);
        const QStringList arguments = roffArguments(line.mid(1).section(QLatin1Char(' '), 1));
        if (alternating.match(macro).hasMatch())
            words << arguments.join(QString());
        else if (wholeLine.match(macro).hasMatch())
            words << arguments.join(QLatin1Char(' '));
    }
    QString text = words.join(QLatin1Char(' '));
    text.remove(QRegularExpression(QStringLiteral("\\\\f[BIRP]")));
    text.replace(QLatin1String("\\-"), QLatin1String("-"));
    text.replace(QLatin1String("\\(dq"), QLatin1String("\""));
    return text.simplified();
}

QString manualPage()
{
    QFile file(QStringLiteral(VARREL_MANUAL_PAGE));
    return file.open(QIODevice::ReadOnly) ? manualText(QString::fromUtf8(file.readAll())) : QString();
}

// How the page names an item: its text, and its shortcut in brackets after it.
QString entryFor(const QString &text, const QKeySequence &shortcut)
{
    QString entry = QString(text).remove(QLatin1Char('&'));
    if (!shortcut.isEmpty())
        entry += QStringLiteral(" (%1)").arg(shortcut.toString(QKeySequence::PortableText));
    return entry;
}

// Every item of the File menu and its submenus that the page does not name.
QStringList missingFrom(const QString &page)
{
    QStringList missing;
    for (const QMenu *menu : Menu::instance()->menus()) {
        for (const QAction *item : menu->actions()) {
            const QString entry = entryFor(item->text(), item->shortcut());
            if (!item->isSeparator() && !page.contains(entry))
                missing << entry;
        }
    }
    return missing;
}

} // namespace

class TestManualPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pageReadsAsPrinted();
    void everyItemHasItsEntry();
    void itemsInTheirOtherStateHaveTheirEntry();
    void anItemWithoutAnEntryIsFound();

private:
    QString m_page;
};

void TestManualPage::initTestCase()
{
    const QUrl refusing = LocalHttpServer::refusingUrl();
    QVERIFY(!refusing.isEmpty());
    setVersionFileUrl(refusing);
    // The launch names the About item; its windows are closed as they come, up to the main window.
    ModalCloser closer;
    QVERIFY(QTest::qWaitFor(
        [] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            return std::any_of(windows.cbegin(), windows.cend(),
                               [](const QWidget *window) { return qobject_cast<const Window1 *>(window); });
        },
        15000));
    closer.stop();
    QVERIFY(!Menu::instance()->aboutItem()->text().isEmpty());
    m_page = manualPage();
    QVERIFY(!m_page.isEmpty());
}

void TestManualPage::pageReadsAsPrinted()
{
    QCOMPARE(manualText(QStringLiteral(".TP\n.BR \"Pause Merge\" \" (Ctrl+P)\"\nFreezes \\fBcp\\fR.\n.B cp \\-R\n")),
             QStringLiteral("Pause Merge (Ctrl+P) Freezes cp. cp -R"));
}

void TestManualPage::everyItemHasItsEntry()
{
    const QStringList missing = missingFrom(m_page);
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not on the manual page: ") + missing.join(u", ")));
}

void TestManualPage::itemsInTheirOtherStateHaveTheirEntry()
{
    QVERIFY(m_page.contains(MergeMenu::pauseItemText(true)));
    const bool disabled = gPrefsDisableFutureVersionChecks;
    gPrefsDisableFutureVersionChecks = !disabled;
    Menu::instance()->showWebCheckState();
    const QString other = Menu::instance()->webCheckItem()->text();
    gPrefsDisableFutureVersionChecks = disabled;
    Menu::instance()->showWebCheckState();
    QVERIFY2(m_page.contains(other), qPrintable(other));
}

// The walk really sees an item that a later change adds.
void TestManualPage::anItemWithoutAnEntryIsFound()
{
    QAction *added = Menu::instance()->fileMenu()->addAction(QStringLiteral("Merge Twice"));
    added->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    const QStringList missing = missingFrom(m_page);
    delete added;
    QCOMPARE(missing, QStringList{QStringLiteral("Merge Twice (Ctrl+T)")});
}

int main(int argc, char *argv[])
{
    // Nothing of the user's: no record of kept files from elsewhere is offered at start.
    QTemporaryDir state;
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    // The page is in English, whatever the language of the session that runs the test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    App app(argc, argv);
    TestManualPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_manual_page.moc"
