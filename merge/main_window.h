#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

class CopyProgress;
class CloseDuringMerge;
class ErrorListWindow;
class ErrorLog;
class MergePreview;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class ShellCopy;
class StopMerge;

// The one window where the user names the two folders and starts the merge.
class Window1 : public QMainWindow
{
    Q_OBJECT

public:
    // Returns the chosen folder's path, or empty when the user cancelled.
    using FolderChooser = std::function<QByteArray(QWidget *parent)>;

    explicit Window1(QWidget *parent = nullptr);

    // The program's main window, built on first use.
    static Window1 *instance();

    void setFolderChooser(FolderChooser chooser);
    ShellCopy *shell() const { return Shell1; }
    ErrorListWindow *errorWindow() const;
    MergePreview *preview() const { return m_preview; }
    CopyProgress *progress() const { return m_progress; }
    QByteArray fols(int side) const { return m_fols.at(side); }

signals:
    void copyFinished(bool succeeded);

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
    QString confirmation() const;
    void Shell1_DataAvailable(const QStringList &lines);
    void showLatestOutput();
    void showStatus(const QString &text);
    void Shell1_Completed(bool succeeded, const QString &failure);
    void showOutcome(const QString &failure, std::shared_ptr<const ErrorLog> errors);
    void statusBarPressed();
    void showErrors();

    // What the merge will do and how far it is (main_window_progress.cpp).
    void createProgressDisplay();
    void startProgress();
    void showProgress();
    void stopProgress();
    void refreshTitle();

    QWidget *m_content = nullptr;
    std::array<QLabel *, 2> folder{};
    std::array<QLabel *, 2> path{};
    QPushButton *PushButton1 = nullptr;
    QFrame *Rectangle1 = nullptr;
    QLabel *Label3 = nullptr;
    ShellCopy *Shell1 = nullptr;

    std::array<QByteArray, 2> m_fols;
    FolderChooser m_chooseFolder;
    QStringList m_recentOutput; // the latest whole lines of the running copy
    StopMerge *m_stopMerge = nullptr;
    CloseDuringMerge *m_closeDuringMerge = nullptr;
    QTimer m_statusRefresh;
    QString m_lastFailure; // empty after a merge that succeeded
    std::shared_ptr<const ErrorLog> m_lastErrors;
    QPointer<ErrorListWindow> m_errorWindow;
    MergePreview *m_preview = nullptr;
    CopyProgress *m_progress = nullptr;
    QProgressBar *m_progressBar = nullptr;
};
