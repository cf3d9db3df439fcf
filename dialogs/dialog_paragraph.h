#pragma once

#include <QObject>
#include <QString>

// A second paragraph for the message dialog, whose text may change while the dialog is open: the dialog shows each
// new text in place and grows or shrinks to fit it.
class DialogParagraph : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    QString text() const { return m_text; }
    void setText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        emit changed(m_text);
    }

signals:
    void changed(const QString &text);

private:
    QString m_text;
};
