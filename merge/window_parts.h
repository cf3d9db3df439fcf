#pragma once

#include "merge/logic/text/text_fits.h"

#include <QObject>
#include <functional>

class QLabel;
class QRect;
class QWidget;

// Acts on the mouse press itself, not on the release, and on Space or Return for those who use the keyboard.
class PressFilter : public QObject
{
public:
    PressFilter(QWidget *widget, std::function<void()> pressed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_pressed;
};

// A centred, word-wrapping plain-text label in the small system font, as the main window's labels are.
QLabel *smallLabel(QWidget *parent, const QString &text, const QRect &geometry);

// Whether the label shows a text in full, wrapped as it wraps and inside its box.
TextFits fitsIn(const QLabel *label);
