#pragma once

#include <QObject>

class QWidget;

// Makes a widget take folders dropped on it: anything else is refused at drag-enter, and only the first item of a
// drag counts.
class FolderTarget : public QObject
{
    Q_OBJECT

public:
    explicit FolderTarget(QWidget *widget);

signals:
    void folderDropped(const QByteArray &folder);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
