#pragma once

#include <QAbstractListModel>
#include <QSize>
#include <QStringList>
#include <memory>

class ErrorLog;
class QIODevice;

// The error lines of one merge as rows, each read from the log's file only when a view asks for it. A merge that
// failed without a line from cp shows its failure text instead, and lines the log could not keep are counted last.
class ErrorListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit ErrorListModel(QObject *parent = nullptr);

    void setErrors(std::shared_ptr<const ErrorLog> errors, const QString &failure);
    // One size for every row, so that a view with uniform item sizes lays out none of the lines to size them.
    void setRowSize(const QSize &size);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The row with the most text, by which a view can size its rows.
    int longestRow() const;
    // Every row, each ended by a line break.
    bool writeTo(QIODevice &device) const;

private:
    qsizetype lineCount() const;

    std::shared_ptr<const ErrorLog> m_errors;
    QStringList m_notes; // after the lines: the failure when cp printed none, and lines the log could not keep
    QSize m_rowSize;
};
