/*
 * PressFilter turns a mouse press, Space, Return or Enter on its widget into one callback, and
 * consumes that event. smallLabel builds the window's labels. fitsIn measures text against a
 * label's current font, contents size and alignment each time it is called.
 */
#include "merge/window_parts.h"

#include "core/fonts.h"
#include "core/text_fit.h"

#include <QKeyEvent>
#include <QLabel>

PressFilter::PressFilter(QWidget *widget, std::function<void()> pressed)
    : QObject(widget), m_pressed(std::move(pressed))
{
    widget->installEventFilter(this);
}

bool PressFilter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Other keys return false, so the widget still receives them.
        if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
    } else if (event->type() != QEvent::MouseButtonPress) {
        return false;
    }
    m_pressed();
    return true;
}

QLabel *smallLabel(QWidget *parent, const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setFont(smallSystemFont());
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

TextFits fitsIn(const QLabel *label)
{
    // The label is captured by pointer, so it must outlive the returned function.
    return [label](const QString &text) {
        return textFitsBox(label->font(), label->contentsRect().size(), label->alignment(), text);
    };
}
