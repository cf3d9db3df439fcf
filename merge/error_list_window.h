#pragma once

#include <QDialog>

class ErrorLog;
class QPlainTextEdit;

// Lists every error line of the last merge, newest last, so a failure can be read in full and copied.
class ErrorListWindow : public QDialog
{
    Q_OBJECT

public:
    explicit ErrorListWindow(QWidget *parent = nullptr);

    // Shows the log's lines, or the failure text alone when cp printed no error of its own.
    void setErrors(const ErrorLog &errors, const QString &failure);
    QString text() const;

private:
    void copyToClipboard();

    QPlainTextEdit *m_list = nullptr;
};
