#pragma once

#include "core/secondary_window.h"

#include <functional>
#include <memory>

class ErrorListModel;
class ErrorLog;
class QListView;

// Lists every error line of the last merge, oldest first, so a failure can be read in full, saved and copied. The
// lines stay in the log's file: the list reads only those it shows.
class ErrorListWindow : public SecondaryWindow
{
    Q_OBJECT

public:
    // Returns the file to save the list in, or empty when the user cancelled.
    using SaveChooser = std::function<QString(QWidget *parent)>;

    explicit ErrorListWindow(QWidget *parent = nullptr);

    void setSaveChooser(SaveChooser chooser);

    // Shows the log's lines, or the failure text alone when cp printed no error of its own.
    void setErrors(std::shared_ptr<const ErrorLog> errors, const QString &failure);
    // Every line, as Copy puts it on the clipboard.
    QString text() const;
    QListView *list() const { return m_list; }

private:
    void createControls();
    void sizeRows();
    void save();
    void copyToClipboard();

    QListView *m_list = nullptr;
    ErrorListModel *m_model = nullptr;
    SaveChooser m_chooseSaveFile;
};
