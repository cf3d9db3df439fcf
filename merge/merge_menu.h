#pragma once

#include "merge/logic/existing_files.h"

#include <QObject>

class Menu;
class QAction;
class QActionGroup;

// Merge's items in the File menu, after the standing ones: "FileStopMerge", "FilePauseMerge", and the submenu
// "FileExistingFiles" whose radio items keep the rule for existing files for the run, then "FileCheckCopies" (kept for
// the run) and "FileCopyAgain". One set for each menu.
class MergeMenu : public QObject
{
    Q_OBJECT

public:
    // The menu's merge items, added on first use; null without a menu.
    static MergeMenu *of(Menu *menu);

    // Disabled while no merge runs.
    QAction *stopItem() const { return m_stop; }
    // Disabled while no merge copies; its text says what it does, for a paused merge too.
    QAction *pauseItem() const { return m_pause; }
    static QString pauseItemText(bool paused);
    ExistingFiles rule() const;
    QAction *ruleItem(ExistingFiles rule) const;
    // Checkable, off at first.
    QAction *checkCopiesItem() const { return m_checkCopies; }
    // Disabled until a check found copies to make again.
    QAction *copyAgainItem() const { return m_copyAgain; }

private:
    explicit MergeMenu(Menu *menu);
    void addRule(ExistingFiles rule, const QString &name);

    QAction *m_stop = nullptr;
    QAction *m_pause = nullptr;
    QActionGroup *m_rules = nullptr;
    QAction *m_checkCopies = nullptr;
    QAction *m_copyAgain = nullptr;
};
