/*
 * Builds merge's items in a menu once, as a child object of that menu, and hands them out through
 * of(). The constructor adds every item in a fixed order after a section. addRule() puts each
 * rule's radio item in the submenu that parents m_rules, with the rule's value as the action's
 * data. rule() and ruleItem() read that data back, so the value stored by addRule() is the only
 * link between an item and its rule.
 */
#include "merge/merge_menu.h"

#include "core/menu.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>

MergeMenu *MergeMenu::of(Menu *menu)
{
    if (!menu)
        return nullptr;
    // Only direct children are searched; the new object is parented to the menu, so the next call
    // finds it and the menu owns it.
    if (auto *items = menu->findChild<MergeMenu *>(QString(), Qt::FindDirectChildrenOnly))
        return items;
    return new MergeMenu(menu);
}

MergeMenu::MergeMenu(Menu *menu) : QObject(menu)
{
    // After the standing items, so that each of those keeps its place.
    menu->addSection(QStringLiteral("FileMergeSeparator"));
    // Items that act on a running merge start disabled; checkable ones start unchecked.
    m_stop = menu->fileMenu()->addAction(tr("Stop Merge"));
    m_stop->setObjectName(QStringLiteral("FileStopMerge"));
    m_stop->setEnabled(false);
    // Its first text comes from the same function that later switches it, so a merge that is not
    // paused reads the same either way.
    m_pause = menu->fileMenu()->addAction(pauseItemText(false));
    m_pause->setObjectName(QStringLiteral("FilePauseMerge"));
    m_pause->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    m_pause->setEnabled(false);
    m_undo = menu->fileMenu()->addAction(tr("Undo Merge"));
    m_undo->setObjectName(QStringLiteral("FileUndoMerge"));
    m_undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_undo->setEnabled(false);
    m_discard = menu->fileMenu()->addAction(tr("Discard Kept Files"));
    m_discard->setObjectName(QStringLiteral("FileDiscardKept"));
    m_discard->setEnabled(false);
    m_keep = menu->fileMenu()->addAction(tr("Keep Replaced Files"));
    m_keep->setObjectName(QStringLiteral("FileKeepReplaced"));
    m_keep->setCheckable(true);

    QMenu *existingFiles = menu->addSubmenu(tr("Existing Files"), QStringLiteral("FileExistingFiles"));
    // addRule() finds the submenu through this group's parent, so the group must exist before the
    // first addRule(). A QActionGroup is exclusive by default, so checking one rule unchecks the
    // others.
    m_rules = new QActionGroup(existingFiles);
    addRule(ExistingFiles::Replace, QStringLiteral("FileReplaceExisting"));
    addRule(ExistingFiles::ReplaceOlder, QStringLiteral("FileReplaceOlder"));
    addRule(ExistingFiles::Keep, QStringLiteral("FileKeepExisting"));
    // A rule is checked from the start, so rule() has a checked item to read.
    ruleItem(ExistingFiles::Replace)->setChecked(true);
    // Beside the rule, which it changes: with it, "replace only older" leaves what has not changed.
    m_keepTimes = menu->fileMenu()->addAction(tr("Keep File Times"));
    m_keepTimes->setObjectName(QStringLiteral("FileKeepTimes"));
    m_keepTimes->setCheckable(true);

    // Last, so that every item before keeps its place.
    m_checkCopies = menu->fileMenu()->addAction(tr("Check Copies After Merge"));
    m_checkCopies->setObjectName(QStringLiteral("FileCheckCopies"));
    m_checkCopies->setCheckable(true);
    m_copyAgain = menu->fileMenu()->addAction(tr("Copy Again"));
    m_copyAgain->setObjectName(QStringLiteral("FileCopyAgain"));
    m_copyAgain->setEnabled(false);
}

QString MergeMenu::pauseItemText(bool paused)
{
    return paused ? tr("Resume Merge") : tr("Pause Merge");
}

void MergeMenu::addRule(ExistingFiles rule, const QString &name)
{
    auto *menu = qobject_cast<QMenu *>(m_rules->parent());
    QAction *item = menu->addAction(existingFilesRuleName(rule));
    item->setObjectName(name);
    item->setCheckable(true);
    item->setData(int(rule));
    m_rules->addAction(item);
}

ExistingFiles MergeMenu::rule() const
{
    const QAction *checked = m_rules->checkedAction();
    // With no checked item the answer is Replace, the same rule the constructor checks.
    return checked ? ExistingFiles(checked->data().toInt()) : ExistingFiles::Replace;
}

QAction *MergeMenu::ruleItem(ExistingFiles rule) const
{
    const QList<QAction *> items = m_rules->actions();
    // Matched by the int in the item's data; the first match wins, and a rule with no item gives
    // null.
    const auto found = std::find_if(items.cbegin(), items.cend(),
                                    [rule](const QAction *item) { return item->data().toInt() == int(rule); });
    return found == items.cend() ? nullptr : *found;
}
