#include "merge/folder_target.h"

#include "merge/logic/copy_command.h"

#include <QDropEvent>
#include <QWidget>

FolderTarget::FolderTarget(QWidget *widget) : QObject(widget)
{
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

bool FolderTarget::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (folderFromMimeData(drag->mimeData()).isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QByteArray folder = folderFromMimeData(drop->mimeData());
        if (folder.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        emit folderDropped(folder);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
