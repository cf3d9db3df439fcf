#pragma once

#include "merge/logic/files/existing_files.h"

#include <QObject>

class Menu;
class QAction;
class QActionGroup;

// Merge's items in the File menu, after the standing ones: "FileStopMerge", "FilePauseMerge", "FileUndoMerge",
// "FileDiscardKept", "FileKeepReplaced", checkable and kept for the run, the submenu "FileExistingFiles" whose radio
// items keep the rule for existing files for the run, "FileKeepTimes" (checkable, kept for the run), then
// "FileCheckCopies" (kept for the run) and "FileCopyAgain". One set for each menu.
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
    // Enabled while the latest merge's kept files are there and nothing runs.
    QAction *undoItem() const { return m_undo; }
    QAction *discardItem() const { return m_discard; }
    // Checked: the next merge keeps every file it replaces, and can be undone.
    QAction *keepItem() const { return m_keep; }
    ExistingFiles rule() const;
    QAction *ruleItem(ExistingFiles rule) const;
    // Checkable, off at first.
    QAction *checkCopiesItem() const { return m_checkCopies; }
    // Disabled until a check found copies to make again.
    QAction *copyAgainItem() const { return m_copyAgain; }
    // Checked: the next merge keeps every file's, link's and folder's modification and access times. Off at first.
    QAction *keepTimesItem() const { return m_keepTimes; }

private:
    explicit MergeMenu(Menu *menu);
    void addRule(ExistingFiles rule, const QString &name);

    QAction *m_stop = nullptr;
    QAction *m_pause = nullptr;
    QAction *m_undo = nullptr;
    QAction *m_discard = nullptr;
    QAction *m_keep = nullptr;
    QActionGroup *m_rules = nullptr;
    QAction *m_checkCopies = nullptr;
    QAction *m_copyAgain = nullptr;
    QAction *m_keepTimes = nullptr;
};
