#include "merge/main_window.h"

#include "core/build_info.h"
#include "core/fonts.h"
#include "core/menu.h"
#include "core/pictures.h"
#include "core/text_constants.h"
#include "dialogs/dialog_height.h"
#include "dialogs/message_dialog.h"
#include "merge/close_during_merge.h"
#include "merge/desktop_notice.h"
#include "merge/error_list_window.h"
#include "merge/existing_files_choice.h"
#include "merge/folder_target.h"
#include "merge/logic/confirmation_text.h"
#include "merge/logic/folder_check.h"
#include "merge/logic/output_lines.h"
#include "merge/logic/shown_path.h"
#include "merge/merge_preview.h"
#include "merge/shell_copy.h"
#include "merge/stop_merge.h"
#include "merge/window_parts.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>

using namespace gTavolenLanguageStrings;

namespace {

QString idleText()
{
    return Window1::tr("Idle ...");
}

// The bar keeps a few of cp's latest lines, more than it can show, and shows what fits.
const qsizetype kRecentLines = 8;
// Laying out a long line of mixed scripts to see what fits takes milliseconds: ten times a second is plenty.
const int kStatusRefreshMs = 100;

QByteArray chooseFolderWithDialog(QWidget *parent)
{
    return QFile::encodeName(QFileDialog::getExistingDirectory(parent));
}

} // namespace

Window1::Window1(QWidget *parent) : QMainWindow(parent), m_chooseFolder(chooseFolderWithDialog)
{
    applySettings();
    createWells();
    createPathLabels();
    createMergeButton();
    createStatusBar();
    createProgressDisplay();
    createMergeControls();
    orderTabs();
}

Window1 *Window1::instance()
{
    static QPointer<Window1> window;
    if (!window)
        window = new Window1;
    return window;
}

ErrorListWindow *Window1::errorWindow() const
{
    return m_errorWindow;
}

void Window1::setFolderChooser(FolderChooser chooser)
{
    m_chooseFolder = std::move(chooser);
}

void Window1::applySettings()
{
    setObjectName(QStringLiteral("Window1"));
    setWindowTitle(QStringLiteral(VARREL_APPLICATION_NAME));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    if (Menu *menu = Menu::instance())
        menu->installIn(menuBar());

    m_content = new QWidget;
    m_content->setFixedSize(512, 400);
    setCentralWidget(m_content);
    // The content size is fixed, so the window is not resizable.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void Window1::createWells()
{
    const QPixmap picture = QPixmap::fromImage(varrel());
    for (int index = 0; index < 2; ++index) {
        QLabel *well = new QLabel(m_content);
        well->setObjectName(QStringLiteral("folder_%1").arg(index));
        well->setGeometry(index == 0 ? QRect(1, 0, 256, 256) : QRect(256, 0, 256, 256));
        well->setAlignment(Qt::AlignCenter);
        well->setPixmap(picture);
        well->setFocusPolicy(Qt::StrongFocus);
        well->setStyleSheet(QStringLiteral("QLabel:focus { border: 2px solid palette(highlight); }"));
        well->setAccessibleName(index == 0 ? tr("Source folder") : tr("Destination folder"));
        new PressFilter(well, [this, index] { folder_MouseDown(index); });
        connect(new FolderTarget(well), &FolderTarget::folderDropped, this,
                [this, index](const QByteArray &dropped) { takeFolder(index, dropped); });
        folder[index] = well;
    }
}

void Window1::createPathLabels()
{
    const QString prompts[] = {tr("Drag the source folder here."), tr("Drag the destination folder here.")};
    for (int index = 0; index < 2; ++index) {
        QLabel *label = smallLabel(m_content, prompts[index], QRect(10 + 256 * index, 266, 236, 40));
        label->setObjectName(QStringLiteral("path_%1").arg(index));
        label->setStyleSheet(QStringLiteral("color: black;"));
        connect(new FolderTarget(label), &FolderTarget::folderDropped, this,
                [this, index](const QByteArray &dropped) { takeFolder(index, dropped); });
        path[index] = label;
        describeSide(index);
    }
}

void Window1::createMergeButton()
{
    PushButton1 = new QPushButton(tr("Merge"), m_content);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(10, 310, 492, 40);
    PushButton1->setFont(smallSystemFont());
    PushButton1->setAutoDefault(false);
    PushButton1->setEnabled(false);
    PushButton1->setAccessibleDescription(
        tr("Copies everything in the source folder into the destination folder, after you confirm."));
    connect(PushButton1, &QPushButton::clicked, this, &Window1::PushButton1_Action);
}

void Window1::createStatusBar()
{
    Rectangle1 = new QFrame(m_content);
    Rectangle1->setObjectName(QStringLiteral("Rectangle1"));
    Rectangle1->setGeometry(0, 360, 512, 40);
    Rectangle1->setStyleSheet(QStringLiteral("#Rectangle1 { background: black; border: 1px solid black; }"
                                             "#Rectangle1:focus { border: 1px dotted white; }"));
    Rectangle1->setAccessibleName(tr("Status"));
    Rectangle1->setAccessibleDescription(idleText());

    Label3 = smallLabel(Rectangle1, idleText(), QRect(5, 5, 502, 35));
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setStyleSheet(QStringLiteral("color: white;"));

    // During a merge the bar asks whether to stop it; after a failed one it opens the full list of what failed.
    Rectangle1->setFocusPolicy(Qt::StrongFocus);
    new PressFilter(Rectangle1, [this] { statusBarPressed(); });

    m_statusRefresh.setSingleShot(true);
    m_statusRefresh.setInterval(kStatusRefreshMs);
    connect(&m_statusRefresh, &QTimer::timeout, this, &Window1::showLatestOutput);

    Shell1 = new ShellCopy(this);
    connect(Shell1, &ShellCopy::dataAvailable, this, &Window1::Shell1_DataAvailable);
    connect(Shell1, &ShellCopy::completed, this, &Window1::Shell1_Completed);
}

void Window1::createMergeControls()
{
    m_stopMerge = new StopMerge(this, Shell1);
    m_closeDuringMerge = new CloseDuringMerge(this, Shell1);
    connect(m_closeDuringMerge, &CloseDuringMerge::pendingChanged, this, &Window1::refreshTitle);
    new DesktopNotice(this, Shell1);
    connect(Shell1, &ShellCopy::stopping, this, [this] {
        m_statusRefresh.stop();
        showStatus(tr("Stopping the merge ..."));
    });
}

void Window1::orderTabs()
{
    QWidget::setTabOrder(folder[0], folder[1]);
    QWidget::setTabOrder(folder[1], PushButton1);
    QWidget::setTabOrder(PushButton1, Rectangle1);
}

void Window1::folder_MouseDown(int index)
{
    const QByteArray chosen = m_chooseFolder(this);
    if (!chosen.isEmpty())
        takeFolder(index, chosen);
}

void Window1::takeFolder(int index, const QByteArray &taken)
{
    m_fols[index] = taken;
    showPath(index);
    describeSide(index);
    // One copy at a time: a selection made while a copy runs only prepares the next one.
    if (!m_fols[0].isEmpty() && !m_fols[1].isEmpty() && !Shell1->isRunning())
        PushButton1->setEnabled(true);
}

void Window1::showPath(int index)
{
    // Two folders that differ only deep inside must not look alike: the first and the last name always show.
    path[index]->setText(shownPath(m_fols[index], fitsIn(path[index])));
    const QString whole = QFile::decodeName(m_fols[index]);
    path[index]->setToolTip(Qt::convertFromPlainText(whole, Qt::WhiteSpaceNoWrap));
}

void Window1::describeSide(int index)
{
    // The label is named by what it shows, so that saying what is on screen finds it; its side is the description,
    // with the whole path where the label shows only part of it. The label's own text carries invisible break
    // opportunities, which the name leaves out.
    const QString side = folder[index]->accessibleName();
    path[index]->setAccessibleDescription(side);
    if (m_fols[index].isEmpty()) {
        folder[index]->setAccessibleDescription(
            tr("No folder chosen yet. Press Space to choose one, or drop a folder here."));
        path[index]->setAccessibleName(path[index]->text());
        return;
    }
    const QString chosen = QFile::decodeName(m_fols[index]);
    const QString shown = QString(path[index]->text()).remove(QChar(0x200B));
    folder[index]->setAccessibleDescription(tr("%1. Press Space to choose another folder.").arg(chosen));
    path[index]->setAccessibleName(shown);
    if (shown != chosen)
        path[index]->setAccessibleDescription(side + QStringLiteral(": ") + chosen);
}

void Window1::PushButton1_Action()
{
    // Told at once, before the question: cp would copy the source into itself or onto itself.
    const CopyExit clash = folderClash(m_fols[0], m_fols[1]);
    if (clash != CopySucceeded) {
        showOutcome(failureText(clash, QProcess::NormalExit, QString()), nullptr);
        return;
    }
    m_preview->start(m_fols[0], m_fols[1], chosenExistingFiles());
    if (!Global_Dialog(confirmation(), kCaption_Start(), kCaption_Cancel(), m_preview->paragraph())) {
        m_preview->stop();
        return;
    }
    PushButton1->setEnabled(false);
    m_recentOutput.clear();
    startProgress();
    Shell1->start(m_fols[0], m_fols[1], chosenExistingFiles());
}

QString Window1::confirmation() const
{
    return confirmationText(
        kText_CannotBeUndone(), m_fols[0], m_fols[1], [](const QString &text) { return fitsDialogLines(text, 2); },
        &messageFitsDialog);
}

void Window1::Shell1_DataAvailable(const QStringList &lines)
{
    m_recentOutput += lines.mid(qMax<qsizetype>(0, lines.size() - kRecentLines));
    m_recentOutput.remove(0, qMax<qsizetype>(0, m_recentOutput.size() - kRecentLines));
    // cp can print thousands of lines a second; laying out each one would slow the copy and stall the window.
    // The bar shows the latest lines ten times a second, as often as anyone can read them.
    if (!m_statusRefresh.isActive())
        m_statusRefresh.start();
}

void Window1::showLatestOutput()
{
    showStatus(latestLinesThatFit(m_recentOutput, fitsIn(Label3)));
}

void Window1::showStatus(const QString &text)
{
    Label3->setText(text);
    Rectangle1->setAccessibleDescription(text);
}

void Window1::Shell1_Completed(bool succeeded, const QString &failure)
{
    stopProgress();
    m_statusRefresh.stop();
    m_recentOutput.clear();
    PushButton1->setEnabled(true);
    showOutcome(succeeded ? QString() : failure, Shell1->errors());
    emit copyFinished(succeeded);
}

void Window1::statusBarPressed()
{
    if (Shell1->isRunning())
        m_stopMerge->ask();
    else
        showErrors();
}

void Window1::showOutcome(const QString &failure, std::shared_ptr<const ErrorLog> errors)
{
    m_lastFailure = failure;
    m_lastErrors = failure.isEmpty() ? nullptr : std::move(errors);
    showStatus(failure.isEmpty() ? idleText() : failure);
    Rectangle1->setCursor(failure.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    if (!failure.isEmpty())
        Rectangle1->setAccessibleDescription(failure + QLatin1Char(' ') + tr("Press Return to list what failed."));
    if (!m_errorWindow || m_errorWindow->isClosed())
        return;
    // A list left open must not go on showing failures that the latest merge no longer has.
    if (failure.isEmpty())
        m_errorWindow->close();
    else
        m_errorWindow->setErrors(m_lastErrors, m_lastFailure);
}

void Window1::showErrors()
{
    if (m_lastFailure.isEmpty())
        return;
    if (!m_errorWindow || m_errorWindow->isClosed()) {
        m_errorWindow = new ErrorListWindow(this);
        m_errorWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_errorWindow->setErrors(m_lastErrors, m_lastFailure);
    m_errorWindow->show();
    m_errorWindow->raise();
    m_errorWindow->activateWindow();
}

void Window1::closeEvent(QCloseEvent *event)
{
    // During a merge the user chooses between stopping it and waiting for it; the window closes after the copy.
    if (!m_closeDuringMerge->mayClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
