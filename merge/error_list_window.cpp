/*
 * Shows the merge's error lines in a list view over an ErrorListModel, with Save and Copy buttons
 * beside Close. setErrors hands the log to the model, sizes every row from the model's longest
 * row, and puts the view back at the top left. Save and Copy both go through the model's writeTo:
 * Save writes into a QSaveFile at a path from a replaceable chooser, and Copy writes into a memory
 * buffer for the clipboard.
 */
#include "merge/error_list_window.h"

#include "dialogs/message_dialog.h"
#include "merge/logic/text/error_list_model.h"

#include <QBuffer>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Offers a file in the home folder as the default; an empty result means the user cancelled.
QString chooseSaveFileWithDialog(QWidget *parent)
{
    return QFileDialog::getSaveFileName(parent, ErrorListWindow::tr("Save the list of what failed"),
                                        QDir::home().filePath(QStringLiteral("varrel-errors.txt")));
}

} // namespace

// The file dialog is the default chooser until setSaveChooser replaces it.
ErrorListWindow::ErrorListWindow(QWidget *parent) : SecondaryWindow(parent), m_chooseSaveFile(chooseSaveFileWithDialog)
{
    setObjectName(QStringLiteral("ErrorListWindow"));
    setWindowTitle(tr("What failed - Varrel"));
    resize(560, 320);
    createControls();
    bindFileClose([this] { close(); }, true);
}

void ErrorListWindow::createControls()
{
    m_model = new ErrorListModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("ErrorList"));
    // Laying out 150,000 rows to size them would take seconds: every row is as high as the first and as wide as the
    // longest.
    m_list->setUniformItemSizes(true);
    // No eliding, so long lines stay whole and are reached by scrolling sideways.
    m_list->setTextElideMode(Qt::ElideNone);
    m_list->setModel(m_model);
    m_list->setAccessibleName(tr("Errors of the last merge"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *saveButton = buttons->addButton(tr("Save..."), QDialogButtonBox::ActionRole);
    saveButton->setObjectName(QStringLiteral("SaveButton"));
    connect(saveButton, &QPushButton::clicked, this, &ErrorListWindow::save);
    QPushButton *copy = buttons->addButton(tr("Copy"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("CopyButton"));
    connect(copy, &QPushButton::clicked, this, &ErrorListWindow::copyToClipboard);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
}

void ErrorListWindow::setSaveChooser(SaveChooser chooser)
{
    m_chooseSaveFile = std::move(chooser);
}

void ErrorListWindow::setErrors(std::shared_ptr<const ErrorLog> errors, const QString &failure)
{
    m_model->setErrors(std::move(errors), failure);
    sizeRows();
    // From the first line on, and from the start of each line.
    m_list->selectionModel()->setCurrentIndex(m_model->index(0), QItemSelectionModel::NoUpdate);
    m_list->scrollToTop();
    m_list->horizontalScrollBar()->setValue(0);
}

void ErrorListWindow::sizeRows()
{
    // Cleared first, so a list with no rows keeps no size from the previous errors.
    m_model->setRowSize(QSize());
    const int longest = m_model->longestRow();
    if (longest < 0)
        return;
    QStyleOptionViewItem option;
    option.initFrom(m_list->viewport());
    option.font = m_list->font();
    option.fontMetrics = m_list->fontMetrics();
    // The delegate's size for the longest row becomes every row's size, so the view measures no
    // other row.
    m_model->setRowSize(m_list->itemDelegate()->sizeHint(option, m_model->index(longest)));
}

QString ErrorListWindow::text() const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    m_model->writeTo(buffer);
    const QByteArray bytes = buffer.data();
    // The trailing line break is dropped, so pasted text ends on its last line.
    return QString::fromUtf8(bytes.endsWith('\n') ? bytes.chopped(1) : bytes);
}

void ErrorListWindow::save()
{
    const QString fileName = m_chooseSaveFile(this);
    if (fileName.isEmpty())
        return;
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    if (file.open(QIODevice::WriteOnly) && m_model->writeTo(file) && file.commit())
        return;
    Global_Dialog(tr("The list could not be saved in %1: %2").arg(fileName, file.errorString()));
}

void ErrorListWindow::copyToClipboard()
{
    QGuiApplication::clipboard()->setText(text());
}
