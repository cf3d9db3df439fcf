/*
 * Filters drag and drop events on one widget. Drag-enter asks folderFromMimeData for a folder and
 * remembers it, moves reuse that answer, leave and drop clear it and hide the highlight frame, and
 * a drop emits folderDropped after checking the data again. Every drag event is consumed here, so
 * the widget's own handlers never see them.
 */
#include "merge/folder_target.h"

#include "merge/logic/text/drop_data.h"

#include <QDropEvent>
#include <QFrame>

FolderTarget::FolderTarget(QWidget *widget) : QObject(widget), m_widget(widget)
{
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

bool FolderTarget::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *drag = static_cast<QDragEnterEvent *>(event);
        m_held = folderFromMimeData(drag->mimeData());
        if (m_held.isEmpty()) {
            drag->ignore();
        } else {
            drag->acceptProposedAction();
            highlight(true);
        }
        // Reported as handled even when ignored: an ignored enter makes the widget refuse the
        // whole drag.
        return true;
    }
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (m_held.isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::DragLeave:
        m_held.clear();
        highlight(false);
        return true;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        highlight(false);
        m_held.clear();
        // Looked at once more: the folder may have gone while it was held.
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

void FolderTarget::highlight(bool on)
{
    if (!on) {
        if (m_highlight)
            m_highlight->hide();
        return;
    }
    // Made on first use and then kept, hidden, for later drags.
    if (!m_highlight) {
        // A frame over the target rather than a change of its own style: wells and labels keep theirs.
        m_highlight = new QFrame(m_widget);
        m_highlight->setObjectName(QStringLiteral("DropHighlight"));
        m_highlight->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_highlight->setStyleSheet(QStringLiteral("#DropHighlight { border: 3px solid palette(highlight); "
                                                  "background: transparent; }"));
    }
    // Resized on each show, so it follows the widget's current size.
    m_highlight->setGeometry(m_widget->rect());
    m_highlight->show();
    // Raised above the widget's children, so the border is not drawn under them.
    m_highlight->raise();
}
