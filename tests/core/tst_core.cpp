/*
 * Tests the core pieces with no translator installed: the English source text of each constant,
 * how the application name placeholder and carriage returns become display text, where the
 * resources folder lies, and the shared File menu. The menu tests build a Menu, which becomes the
 * one Menu::instance returns, check the fixed order of its items, attach it to one or more menu
 * bars and drive keyboard shortcuts through shown windows. Those last slots need a window system
 * that can activate windows, since shortcuts reach only the active one.
 */
#include "core/build_info.h"
#include "core/globals.h"
#include "core/menu.h"
#include "core/text_constants.h"

#include <QAccessible>
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using namespace gTavolenLanguageStrings;

class TestCore : public QObject
{
    Q_OBJECT

private slots:
    void constantsKeepTheirExactText_data();
    void constantsKeepTheirExactText();
    void placeholderAndLineBreaksWhereShown();
    void resourcesFolderSitsBesideTheExecutablesFolder();
    void fileMenuHasItsItemsInOrder();
    void floorsAboveAddASectionAfterTheStandingItems();
    void everyBarShowsTheOneMenu();
    void altFOpensTheFileMenu();
    void closeActsOnTheFrontWindowOnly();
};

void TestCore::constantsKeepTheirExactText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Each value is taken when the row is built; with no translator installed, each must equal the
    // English source exactly.
    QTest::newRow("kCaption_Cancel") << kCaption_Cancel() << QStringLiteral("Cancel");
    QTest::newRow("kCaption_File") << kCaption_File() << QStringLiteral("File");
    QTest::newRow("kCaption_Quit") << kCaption_Quit() << QStringLiteral("Quit");
    QTest::newRow("kCaption_Close") << kCaption_Close() << QStringLiteral("Close");
    QTest::newRow("kCaption_Save") << kCaption_Save() << QStringLiteral("Save");
    QTest::newRow("kCaption_OK") << kCaption_OK() << QStringLiteral("OK");
    // The placeholder stays in the constant; withApplicationName replaces it later.
    QTest::newRow("kCaption_About") << kCaption_About() << QStringLiteral("About #kApplication_Name");
    QTest::newRow("kCaption_Web") << kCaption_Web() << QStringLiteral("Web");
    // The trailing \r belongs to the text; forDisplay turns it into a newline.
    QTest::newRow("kText_CannotBeUndone")
        << kText_CannotBeUndone() << QStringLiteral("This cannot be undone. Are you sure you wish to proceed ?\r");
    QTest::newRow("kCaption_Welcome") << kCaption_Welcome() << QStringLiteral("Welcome");
    QTest::newRow("kCaption_NewVersion") << kCaption_NewVersion() << QStringLiteral("New Version");
    QTest::newRow("kText_NewVersion") << kText_NewVersion()
                                      << QStringLiteral("A new version of this software is available for download. "
                                                        "Would you like to view the web page for the new version ?");
    QTest::newRow("kText_DisableFutureChecksForNewVersions")
        << kText_DisableFutureChecksForNewVersions() << QStringLiteral("Disable future checks for new versions.");
    QTest::newRow("kText_CheckboxDisableFutureChecks")
        << kText_CheckboxDisableFutureChecks()
        << QStringLiteral("Use this checkbox to disable future checks for new versions.");
    QTest::newRow("kCaption_EnableWebCheck") << kCaption_EnableWebCheck() << QStringLiteral("Enable Web Check");
    QTest::newRow("kCaption_DisableWebCheck") << kCaption_DisableWebCheck() << QStringLiteral("Disable Web Check");
    // The address comes from the build configuration rather than from a fixed string in the test.
    QTest::newRow("kCaption_TavolenURL") << kCaption_TavolenURL() << QStringLiteral(VARREL_HOME_URL);
    QTest::newRow("kCaption_Start") << kCaption_Start() << QStringLiteral("Start");
    QTest::newRow("kText_WelcomeFreeware")
        << kText_WelcomeFreeware()
        << QStringLiteral("Hello, and Welcome to #kApplication_Name\r\rThis program is freeware and may be distributed "
                          "freely. \rPlease support this software by visiting our website and exploring our "
                          "commercial software.");
    QTest::newRow("kText_TavolenCopyright")
        << kText_TavolenCopyright() << QStringLiteral("Copyright \u00a9 2026 Tavolen Software. All rights reserved.");
}

void TestCore::constantsKeepTheirExactText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void TestCore::placeholderAndLineBreaksWhereShown()
{
    // Only the placeholder changes; the rest of the caption stays as it is.
    QCOMPARE(withApplicationName(kCaption_About()), QStringLiteral("About Varrel"));
    // forDisplay turns each \r into \n, so the two carriage returns after the greeting become a
    // blank line.
    QVERIFY(forDisplay(withApplicationName(kText_WelcomeFreeware()))
                .startsWith(QLatin1String("Hello, and Welcome to Varrel\n\nThis program")));
    // The single trailing \r gives exactly one \n, and no \r is left over.
    QCOMPARE(forDisplay(kText_CannotBeUndone()).count(QLatin1Char('\n')), 1);
    QVERIFY(!forDisplay(kText_CannotBeUndone()).contains(QLatin1Char('\r')));
}

void TestCore::resourcesFolderSitsBesideTheExecutablesFolder()
{
    // Resources sits beside the executable's folder: for an executable in app/bin it is
    // app/Resources.
    QDir expected(QCoreApplication::applicationDirPath());
    expected.cdUp();
    QCOMPARE(FS_GetResourcesFolder().absolutePath(), expected.absoluteFilePath(QStringLiteral("Resources")));
}

void TestCore::fileMenuHasItsItemsInOrder()
{
    Menu menu;
    // Constructing a Menu makes it the one Menu::instance returns.
    QCOMPARE(Menu::instance(), &menu);
    const QList<QAction *> actions = menu.fileMenu()->actions();
    QStringList names;
    for (const QAction *action : actions)
        names << action->objectName();
    // Object names fix the order: web check, close, a separator, quit, then about.
    QCOMPARE(names,
             (QStringList{QStringLiteral("FileWebCheck"), QStringLiteral("FileClose"), QStringLiteral("UntitledMenu3"),
                          QStringLiteral("FileQuit"), QStringLiteral("AppleAbout")}));
    QCOMPARE(menu.fileMenu()->title(), QStringLiteral("File"));
    QCOMPARE(actions.at(0)->text(), QStringLiteral("Disable Web Check"));
    QCOMPARE(actions.at(1)->text(), QStringLiteral("Close"));
    QCOMPARE(actions.at(1)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    QVERIFY(actions.at(2)->isSeparator());
    QCOMPARE(actions.at(3)->text(), QStringLiteral("Quit"));
    QCOMPARE(actions.at(3)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QCOMPARE(actions.at(4)->text(), QString());
    // item looks an action up by its object name and returns the same pointer the menu holds.
    QCOMPARE(menu.item(QStringLiteral("FileQuit")), actions.at(3));
    QCOMPARE(menu.menus(), QList<QMenu *>{menu.fileMenu()});
}

void TestCore::floorsAboveAddASectionAfterTheStandingItems()
{
    Menu menu;
    menu.addSection(QStringLiteral("OwnSeparator"));
    QAction *own = menu.fileMenu()->addAction(QStringLiteral("Own Item"));
    QMenu *submenu = menu.addSubmenu(QStringLiteral("Own Choices"), QStringLiteral("OwnChoices"));
    const QList<QAction *> actions = menu.fileMenu()->actions();
    // Five standing items plus the section, the own item and the submenu entry make eight, and
    // everything added comes after AppleAbout.
    QCOMPARE(actions.size(), 8);
    QCOMPARE(actions.at(4)->objectName(), QStringLiteral("AppleAbout"));
    QVERIFY(actions.at(5)->isSeparator());
    QCOMPARE(actions.at(5)->objectName(), QStringLiteral("OwnSeparator"));
    QCOMPARE(actions.at(6), own);
    QCOMPARE(actions.at(7)->menu(), submenu);
    QCOMPARE(actions.at(7)->objectName(), QStringLiteral("OwnChoices"));
    // A submenu is a popup window of its own, which tests count among the menu's.
    QCOMPARE(menu.menus(), (QList<QMenu *>{menu.fileMenu(), submenu}));
}

void TestCore::everyBarShowsTheOneMenu()
{
    Menu menu;
    QMenuBar first;
    QMenuBar second;
    menu.installIn(&first);
    menu.installIn(&second);
    QCOMPARE(first.actions().size(), 1);
    QCOMPARE(second.actions().size(), 1);
    // Each bar gets its own entry action, yet both open the same QMenu, so the items exist once
    // however many bars show them.
    QVERIFY(first.actions().constFirst() != second.actions().constFirst());
    QCOMPARE(first.actions().constFirst()->menu(), menu.fileMenu());
    QCOMPARE(second.actions().constFirst()->menu(), menu.fileMenu());
    // The entry's text holds the & marker for Alt+F, and iconText strips it.
    QCOMPARE(first.actions().constFirst()->text(), QStringLiteral("&File"));
    QCOMPARE(first.actions().constFirst()->iconText(), QStringLiteral("File"));
}

void TestCore::altFOpensTheFileMenu()
{
    Menu menu;
    QMainWindow main;
    menu.installIn(main.menuBar());
    QAction *entry = main.menuBar()->actions().constFirst();
    // QKeySequence::mnemonic reads the & marker, so &File gives Alt+F.
    QCOMPARE(QKeySequence::mnemonic(entry->text()), QKeySequence(Qt::ALT | Qt::Key_F));
    // Screen readers hear the name without the marker, and the key apart.
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(main.menuBar());
    QVERIFY(bar);
    QCOMPARE(bar->childCount(), 1);
    QCOMPARE(bar->child(0)->text(QAccessible::Name), QStringLiteral("File"));
    QCOMPARE(bar->child(0)->text(QAccessible::Accelerator), QStringLiteral("Alt+F"));

    main.show();
    // Key clicks go to the active window, so the test activates the window and waits before
    // pressing a key.
    QApplication::setActiveWindow(&main);
    QVERIFY(QTest::qWaitForWindowActive(&main));
    // Checked first, so the visibility check after the key press cannot pass on a menu that was
    // already open.
    QVERIFY(!menu.fileMenu()->isVisible());
    QTest::keyClick(&main, Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(menu.fileMenu()->isVisible());
    // The bar's active action is the File entry, which shows the popup was opened from the bar.
    QCOMPARE(main.menuBar()->activeAction(), entry);
    // Escape goes to the popup itself, since it holds the keyboard while open.
    QTest::keyClick(menu.fileMenu(), Qt::Key_Escape);
    QTRY_VERIFY(!menu.fileMenu()->isVisible());

    // F10 opens it as well.
    QApplication::setActiveWindow(&main);
    // Waits for the main window to be active again before the next key press.
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(&main, Qt::Key_F10);
    QTRY_VERIFY(menu.fileMenu()->isVisible());
    QTest::keyClick(menu.fileMenu(), Qt::Key_Escape);
    QTRY_VERIFY(!menu.fileMenu()->isVisible());
}

void TestCore::closeActsOnTheFrontWindowOnly()
{
    Menu menu;
    QMainWindow main;
    menu.installIn(main.menuBar());
    QWidget secondary;
    // After serveWindow, Ctrl+W pressed in the secondary widget reaches the menu's Close item.
    menu.serveWindow(&secondary);
    int closes = 0;
    // The close handler is tied to the secondary widget, so it runs only when that widget is in
    // front.
    menu.bindFileClose(&secondary, [&] { ++closes; });

    main.show();
    QApplication::setActiveWindow(&main);
    QVERIFY(QTest::qWaitForWindowActive(&main));
    // Ctrl+W in the main window, which has no close handler bound, leaves the count at 0.
    QTest::keyClick(&main, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(closes, 0);

    secondary.show();
    QApplication::setActiveWindow(&secondary);
    QVERIFY(QTest::qWaitForWindowActive(&secondary));
    QTest::keyClick(&secondary, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(closes, 1);
    // Triggering the item directly while the secondary widget is active calls its handler too,
    // taking the count to 2.
    menu.item(QStringLiteral("FileClose"))->trigger();
    QCOMPARE(closes, 2);
}

// QTEST_MAIN creates a QApplication, which the menus, windows and accessibility queries need.
QTEST_MAIN(TestCore)
#include "tst_core.moc"
