/*
 * Presents a merge's error log as list rows followed by notes held in memory: the failure text and
 * a count of lost lines. Rows below lineCount() come from the log and the rest from m_notes, so
 * each row index maps into one of the two. setErrors resets the whole model, while setRowSize only
 * signals a changed size hint.
 */
#include "merge/logic/text/error_list_model.h"

#include "merge/logic/files/error_log.h"

#include <QIODevice>

ErrorListModel::ErrorListModel(QObject *parent) : QAbstractListModel(parent)
{}

void ErrorListModel::setErrors(std::shared_ptr<const ErrorLog> errors, const QString &failure)
{
    beginResetModel();
    m_errors = std::move(errors);
    m_notes.clear();
    if (lineCount() == 0 && !failure.isEmpty())
        m_notes << failure;
    if (m_errors && m_errors->lostLines() > 0)
        m_notes << tr("... %n more line(s) could not be kept: the temporary folder is full or cannot be written.",
                      nullptr, int(m_errors->lostLines()));
    endResetModel();
}

void ErrorListModel::setRowSize(const QSize &size)
{
    m_rowSize = size;
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::SizeHintRole});
}

qsizetype ErrorListModel::lineCount() const
{
    return m_errors ? m_errors->lineCount() : 0;
}

int ErrorListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(lineCount() + m_notes.size());
}

QVariant ErrorListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::SizeHintRole)
        return m_rowSize.isValid() ? QVariant(m_rowSize) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    const qsizetype lines = lineCount();
    return index.row() < lines ? m_errors->line(index.row()) : m_notes.at(index.row() - lines);
}

int ErrorListModel::longestRow() const
{
    // Starts from the log's longest line and lets a note take over only when its text is longer;
    // -1 when there are no rows at all. Each comparison rereads the current longest row through
    // data(), which reads a log line from the log.
    int longest = lineCount() > 0 ? int(m_errors->longestLine()) : -1;
    for (qsizetype note = 0; note < m_notes.size(); ++note) {
        if (longest < 0 || m_notes.at(note).size() > data(index(longest)).toString().size())
            longest = int(lineCount() + note);
    }
    return longest;
}

bool ErrorListModel::writeTo(QIODevice &device) const
{
    // Log lines go first, then notes, in row order; any short write returns false.
    if (m_errors && !m_errors->writeTo(device))
        return false;
    for (const QString &note : m_notes) {
        const QByteArray bytes = note.toUtf8() + '\n';
        if (device.write(bytes) != bytes.size())
            return false;
    }
    return true;
}
