/*
 * Builds the main window: two picture wells and two path labels for the source and the
 * destination, the merge button and the status bar, then wires a MergeRun to helpers that stop,
 * pause, check, notify and undo. Choosing a folder, by click or by drop, stores its path, shows
 * the shortened label and its accessible text again, and enables the button once both sides are
 * set and no run is busy. The merge button prepares the run with the menu's options, asks for
 * confirmation, and then starts or cancels it.
 */
#include "merge/main_window.h"

#include "core/build_info.h"
#include "core/fonts.h"
#include "core/menu.h"
#include "core/pictures.h"
#include "core/text_constants.h"
#include "dialogs/dialog_height.h"
#include "dialogs/message_dialog.h"
#include "merge/check_copies.h"
#include "merge/close_during_merge.h"
#include "merge/desktop_notice.h"
#include "merge/folder_target.h"
#include "merge/launcher_entry.h"
#include "merge/logic/text/confirmation_text.h"
#include "merge/logic/text/shown_path.h"
#include "merge/merge_menu.h"
#include "merge/merge_run.h"
#include "merge/pause_merge.h"
#include "merge/status_bar.h"
#include "merge/stop_merge.h"
#include "merge/undo_merge.h"
#include "merge/window_parts.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QTextDocument>

using namespace gTavolenLanguageStrings;

namespace {

// An empty result means the dialog was cancelled, since an empty QString encodes to an empty byte
// array.
QByteArray chooseFolderWithDialog(QWidget *parent)
{
    return QFile::encodeName(QFileDialog::getExistingDirectory(parent));
}

} // namespace

Window1::Window1(QWidget *parent) : QMainWindow(parent), m_chooseFolder(chooseFolderWithDialog)
{
    // The order matters: the path labels read the wells' accessible names, the status bar must
    // exist before the merge controls connect to it, and the tab order needs all of these widgets.
    applySettings();
    createWells();
    createPathLabels();
    createMergeButton();
    createStatusBar();
    createMergeControls();
    orderTabs();
}

Window1 *Window1::instance()
{
    // A QPointer turns null when the window is deleted, so the next call builds a new one instead
    // of returning a dangling pointer.
    static QPointer<Window1> window;
    if (!window)
        window = new Window1;
    return window;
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
        // The left well is placed from x 1 and the right one from x 256, and together they span
        // the 512-pixel-wide content.
        well->setGeometry(index == 0 ? QRect(1, 0, 256, 256) : QRect(256, 0, 256, 256));
        well->setAlignment(Qt::AlignCenter);
        well->setPixmap(picture);
        well->setFocusPolicy(Qt::StrongFocus);
        well->setStyleSheet(QStringLiteral("QLabel:focus { border: 2px solid palette(highlight); }"));
        well->setAccessibleName(index == 0 ? tr("Source folder") : tr("Destination folder"));
        // Clicking a well opens the folder chooser for that side, and dropping a folder on it
        // takes that folder directly.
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
        // The label must exist first: describeSide sets the descriptions for a side with no folder
        // chosen, using the well's accessible name.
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
    // Stays disabled until takeFolder has both folders.
    PushButton1->setEnabled(false);
    PushButton1->setAccessibleDescription(
        tr("Copies everything in the source folder into the destination folder, after you confirm."));
    connect(PushButton1, &QPushButton::clicked, this, &Window1::PushButton1_Action);
}

void Window1::createStatusBar()
{
    Rectangle1 = new StatusBar(m_content);
    connect(Rectangle1, &StatusBar::pressed, this, &Window1::statusBarPressed);
}

void Window1::createMergeControls()
{
    m_run = new MergeRun(this);
    connect(m_run, &MergeRun::stateChanged, this, &Window1::followRun);
    connect(m_run, &MergeRun::outputArrived, Rectangle1, &StatusBar::addOutput);
    // Each progress change refreshes the bar and the title.
    connect(m_run, &MergeRun::progressChanged, this, [this] {
        Rectangle1->showProgress(m_run->figures().percent, m_run->progressText());
        // cp has nothing more to say while its data goes out: the status line shows how far that is.
        if (m_run->state() == MergeRun::State::WritingOut)
            Rectangle1->showStatus(m_run->progressText());
        refreshTitle();
    });
    m_stopMerge = new StopMerge(this, m_run);
    new PauseMerge(this, m_run);
    new CheckCopies(this, m_run);
    m_closeDuringMerge = new CloseDuringMerge(this, m_run);
    connect(m_closeDuringMerge, &CloseDuringMerge::pendingChanged, this, &Window1::refreshTitle);
    new DesktopNotice(this, m_run);
    new LauncherEntry(m_run);
    // The undo helper is kept, since offerAbandonedMerge forwards to it.
    m_undoMerge = new UndoMerge(this, m_run);
}

void Window1::offerAbandonedMerge()
{
    m_undoMerge->offerAbandoned();
}

void Window1::orderTabs()
{
    QWidget::setTabOrder(folder[0], folder[1]);
    QWidget::setTabOrder(folder[1], PushButton1);
    QWidget::setTabOrder(PushButton1, Rectangle1);
}

void Window1::folder_MouseDown(int index)
{
    // An empty result means cancelled and leaves that side unchanged.
    const QByteArray chosen = m_chooseFolder(this);
    if (!chosen.isEmpty())
        takeFolder(index, chosen);
}

void Window1::takeFolder(int index, const QByteArray &taken)
{
    // The path is stored first, as showPath and describeSide both read it.
    m_fols[index] = taken;
    showPath(index);
    describeSide(index);
    // One copy at a time: a selection made while a copy runs only prepares the next one.
    if (!m_fols[0].isEmpty() && !m_fols[1].isEmpty() && !m_run->isBusy())
        PushButton1->setEnabled(true);
}

void Window1::showPath(int index)
{
    // Two folders that differ only deep inside must not look alike: the first and the last name always show.
    path[index]->setText(shownPath(m_fols[index], fitsIn(path[index])));
    // The tooltip shows the whole path on one line, turned into rich text so that characters such
    // as < appear literally.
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
    // Zero-width spaces are stripped so that an uncut label matches the decoded path: /home/a,
    // shown whole, compares equal and adds no description.
    const QString shown = QString(path[index]->text()).remove(QChar(0x200B));
    folder[index]->setAccessibleDescription(tr("%1. Press Space to choose another folder.").arg(chosen));
    path[index]->setAccessibleName(shown);
    // Only a shortened label gets the whole path in its description.
    if (shown != chosen)
        path[index]->setAccessibleDescription(side + QStringLiteral(": ") + chosen);
}

void Window1::PushButton1_Action()
{
    const MergeMenu *items = MergeMenu::of(Menu::instance());
    // Without the menu, keep and times stay off and existing files are replaced.
    const bool keep = items && items->keepItem()->isChecked();
    const bool times = items && items->keepTimesItem()->isChecked();
    // A prepare that fails ends here without asking anything.
    if (!m_run->prepare(m_fols[0], m_fols[1], {items ? items->rule() : ExistingFiles::Replace, keep, times}))
        return;
    // A true answer from the dialog starts the copy; any other answer cancels the prepared run.
    if (Global_Dialog(confirmation(UndoMerge::question(keep, m_run->hasKeptFiles())), kCaption_Start(),
                      kCaption_Cancel(), m_run->summary()))
        m_run->start();
    else
        m_run->cancel();
}

QString Window1::confirmation(const QString &question) const
{
    // Passes two fit tests: one for a text that must fit in two dialog lines, and
    // messageFitsDialog for the dialog as a whole.
    return confirmationText(
        question, m_fols[0], m_fols[1], [](const QString &text) { return fitsDialogLines(text, 2); },
        &messageFitsDialog);
}
