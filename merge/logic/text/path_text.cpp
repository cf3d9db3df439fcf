#include "merge/logic/text/path_text.h"

#include <QByteArrayList>
#include <QFile>
#include <QStringList>

namespace {

const int longName = 24; // characters; about what fits on one line of a path label

} // namespace

QString wrappablePath(const QByteArray &folder)
{
    return wrappableText(QFile::decodeName(folder));
}

QString wrappableText(const QString &text)
{
    // Break after each slash; a name too long for a line may also break between any two of its characters.
    const QChar breakHere(0x200B);
    QString wrappable;
    wrappable.reserve(text.size() * 2);
    const QStringList names = text.split(QLatin1Char('/'));
    for (const QString &name : names) {
        if (&name != &names.constFirst())
            wrappable += QLatin1Char('/') + breakHere;
        if (name.size() <= longName) {
            wrappable += name;
            continue;
        }
        for (const QChar c : name) {
            wrappable += c;
            if (!c.isHighSurrogate())
                wrappable += breakHere;
        }
    }
    return wrappable;
}

QByteArray withoutDotSegments(const QByteArray &path)
{
    QList<QByteArray> kept;
    for (const QByteArray &name : path.split('/')) {
        if (name.isEmpty() || name == ".")
            continue;
        if (name == "..") {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept << name;
    }
    return '/' + kept.join('/');
}
