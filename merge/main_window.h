#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <utility>

class CloseDuringMerge;
class UndoMerge;
class ErrorListWindow;
class MergeRun;
class QLabel;
class QPushButton;
class StatusBar;
class StopMerge;

// The one window where the user names the two folders and starts the merge. It shows the merge run it owns and keeps
// no state of the merge itself.
class Window1 : public QMainWindow
{
    Q_OBJECT

public:
    // Returns the chosen folder's path, or empty when the user cancelled.
    using FolderChooser = std::function<QByteArray(QWidget *parent)>;

    explicit Window1(QWidget *parent = nullptr);

    // The program's main window, built on first use.
    static Window1 *instance();

    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }
    MergeRun *run() const { return m_run; }
    // At start: a merge whose program ended before its kept files went can be undone.
    void offerAbandonedMerge();
    QByteArray fols(int side) const { return m_fols.at(side); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void applySettings();
    void createWells();
    void createPathLabels();
    void createMergeButton();
    void createStatusBar();
    void createMergeControls();
    void orderTabs();

    void folder_MouseDown(int index);
    void takeFolder(int index, const QByteArray &taken);
    void showPath(int index);
    void describeSide(int index);
    void PushButton1_Action();
    QString confirmation(const QString &question) const;
    void followRun();
    void showOutcome();
    void statusBarPressed();
    void showErrors();
    void refreshTitle();

    QWidget *m_content = nullptr;
    std::array<QLabel *, 2> folder{};
    std::array<QLabel *, 2> path{};
    QPushButton *PushButton1 = nullptr;
    StatusBar *Rectangle1 = nullptr;

    std::array<QByteArray, 2> m_fols;
    FolderChooser m_chooseFolder;
    MergeRun *m_run = nullptr;
    StopMerge *m_stopMerge = nullptr;
    CloseDuringMerge *m_closeDuringMerge = nullptr;
    UndoMerge *m_undoMerge = nullptr;
    QPointer<ErrorListWindow> m_errorWindow;
};
