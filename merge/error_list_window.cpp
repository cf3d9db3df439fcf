#include "merge/error_list_window.h"

#include "merge/logic/error_log.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

ErrorListWindow::ErrorListWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ErrorListWindow"));
    setWindowTitle(tr("What failed - Varrel"));
    resize(560, 320);

    m_list = new QPlainTextEdit(this);
    m_list->setObjectName(QStringLiteral("ErrorList"));
    m_list->setReadOnly(true);
    m_list->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_list->setAccessibleName(tr("Errors of the last merge"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *copy = buttons->addButton(tr("Copy"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("CopyButton"));
    connect(copy, &QPushButton::clicked, this, &ErrorListWindow::copyToClipboard);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
}

void ErrorListWindow::setErrors(const ErrorLog &errors, const QString &failure)
{
    m_list->setPlainText(errorListText(errors, failure));
    m_list->moveCursor(QTextCursor::End);
}

QString ErrorListWindow::text() const
{
    return m_list->toPlainText();
}

void ErrorListWindow::copyToClipboard()
{
    QGuiApplication::clipboard()->setText(m_list->toPlainText());
}
