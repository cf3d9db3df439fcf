#pragma once

#include <QByteArray>
#include <QObject>

class QFrame;
class QWidget;

// Makes a widget take folders dropped on it: anything else is refused at drag-enter, and only the first item of a
// drag counts. While a folder is held over the widget, a frame shows that it may be dropped there.
class FolderTarget : public QObject
{
    Q_OBJECT

public:
    explicit FolderTarget(QWidget *widget);

signals:
    void folderDropped(const QByteArray &folder);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void highlight(bool on);

    QWidget *m_widget;
    QFrame *m_highlight = nullptr;
    // The folder the drag carried when it entered: its moves keep that verdict rather than ask the disk again.
    QByteArray m_held;
};
