/*
 * Checks the merge items that MergeMenu::of adds to a Menu's File menu: their place after the
 * existing entries, their object names, texts, shortcut, and their enabled and checked states on a
 * fresh menu. The second test finds the Existing Files submenu and drives its three rule actions
 * with trigger(), reading the choice back through rule(). Each slot builds its own Menu, so both
 * start from the initial state and share nothing.
 */
#include "core/menu.h"
#include "merge/merge_menu.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QTest>

class TestMergeMenu : public QObject
{
    Q_OBJECT

private slots:
    void itemsFollowTheStandingOnes();
    void existingFilesIsOneChoiceKeptByTheMenu();
};

void TestMergeMenu::itemsFollowTheStandingOnes()
{
    Menu menu;
    MergeMenu *items = MergeMenu::of(&menu);
    QVERIFY(items);
    // Asked again, the same items: a second window does not add a second set.
    QCOMPARE(MergeMenu::of(&menu), items);
    // of() answers null for a null menu instead of adding items anywhere.
    QCOMPARE(MergeMenu::of(nullptr), nullptr);
    // Object names are compared rather than texts, so the order check does not depend on wording;
    // the merge block begins at index 5.
    const QList<QAction *> actions = menu.fileMenu()->actions();
    QStringList names;
    for (const QAction *action : actions)
        names << action->objectName();
    // After the standing five, which keep their places.
    QCOMPARE(
        names,
        (QStringList{QStringLiteral("FileWebCheck"), QStringLiteral("FileClose"), QStringLiteral("UntitledMenu3"),
                     QStringLiteral("FileQuit"), QStringLiteral("AppleAbout"), QStringLiteral("FileMergeSeparator"),
                     QStringLiteral("FileStopMerge"), QStringLiteral("FilePauseMerge"), QStringLiteral("FileUndoMerge"),
                     QStringLiteral("FileDiscardKept"), QStringLiteral("FileKeepReplaced"),
                     QStringLiteral("FileExistingFiles"), QStringLiteral("FileKeepTimes"),
                     QStringLiteral("FileCheckCopies"), QStringLiteral("FileCopyAgain")}));
    // Indices follow the list above: 5 is the separator, and 6 and 7 are stop and pause, both
    // disabled on a fresh menu.
    QVERIFY(actions.at(5)->isSeparator());
    QCOMPARE(actions.at(6), items->stopItem());
    QCOMPARE(actions.at(6)->text(), QStringLiteral("Stop Merge"));
    QVERIFY(!actions.at(6)->isEnabled());
    QCOMPARE(actions.at(7), items->pauseItem());
    QCOMPARE(actions.at(7)->text(), QStringLiteral("Pause Merge"));
    QVERIFY(!actions.at(7)->isEnabled());
    // Undo and its kind wait for a merge that kept files; keeping is off until chosen.
    QCOMPARE(actions.at(8), items->undoItem());
    QCOMPARE(actions.at(8)->text(), QStringLiteral("Undo Merge"));
    // Ctrl+Z is bound to Undo Merge, so any other File item using that shortcut would clash with
    // it.
    QCOMPARE(actions.at(8)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QVERIFY(!actions.at(8)->isEnabled());
    QCOMPARE(actions.at(9), items->discardItem());
    QVERIFY(!actions.at(9)->isEnabled());
    QCOMPARE(actions.at(10), items->keepItem());
    QCOMPARE(actions.at(10)->text(), QStringLiteral("Keep Replaced Files"));
    QVERIFY(actions.at(10)->isCheckable() && !actions.at(10)->isChecked());
    QCOMPARE(actions.at(11)->text(), QStringLiteral("Existing Files"));
    // The submenu behind Existing Files is also listed in menu.menus(), so it can be reached from
    // the Menu as well as from the action.
    QVERIFY(menu.menus().contains(actions.at(11)->menu()));
    // Merges give their copies the time of the merge until times are asked for.
    QCOMPARE(actions.at(12), items->keepTimesItem());
    QCOMPARE(actions.at(12)->text(), QStringLiteral("Keep File Times"));
    QVERIFY(actions.at(12)->isCheckable() && !actions.at(12)->isChecked());
    QVERIFY(actions.at(12)->isEnabled());
}

void TestMergeMenu::existingFilesIsOneChoiceKeptByTheMenu()
{
    Menu menu;
    const MergeMenu *items = MergeMenu::of(&menu);
    const QList<QAction *> entries = menu.fileMenu()->actions();
    // The entry is found by name rather than by index, so this test does not depend on the File
    // menu's order.
    const auto submenu = std::find_if(entries.cbegin(), entries.cend(), [](const QAction *item) {
        return item->objectName() == QLatin1String("FileExistingFiles");
    });
    QVERIFY(submenu != entries.cend());
    const QList<QAction *> rules = (*submenu)->menu()->actions();
    QCOMPARE(rules,
             (QList<QAction *>{items->ruleItem(ExistingFiles::Replace), items->ruleItem(ExistingFiles::ReplaceOlder),
                               items->ruleItem(ExistingFiles::Keep)}));
    QStringList texts;
    for (const QAction *rule : rules) {
        QVERIFY(rule->isCheckable());
        texts << rule->text();
    }
    QCOMPARE(texts, (QStringList{QStringLiteral("Replace Existing Files"), QStringLiteral("Replace Only Older Files"),
                                 QStringLiteral("Keep Existing Files")}));
    // A fresh menu starts on Replace, the first of the three rules.
    QCOMPARE(items->rule(), ExistingFiles::Replace);
    items->ruleItem(ExistingFiles::Keep)->trigger();
    QCOMPARE(items->rule(), ExistingFiles::Keep);
    QVERIFY(!items->ruleItem(ExistingFiles::Replace)->isChecked());
    // Choosing the checked item again leaves the choice as it is.
    items->ruleItem(ExistingFiles::Keep)->trigger();
    QCOMPARE(items->rule(), ExistingFiles::Keep);
    items->ruleItem(ExistingFiles::ReplaceOlder)->trigger();
    // After moving from Keep to ReplaceOlder exactly one rule is checked, so the three items act
    // as one exclusive group.
    QCOMPARE(int(std::count_if(rules.cbegin(), rules.cend(), [](const QAction *rule) { return rule->isChecked(); })),
             1);
    QCOMPARE(items->rule(), ExistingFiles::ReplaceOlder);
}

// QTEST_MAIN creates the QApplication that the menus need before it runs both slots.
QTEST_MAIN(TestMergeMenu)
#include "tst_merge_menu.moc"
