#include "merge/logic/path_text.h"

#include <QFile>
#include <QStringList>

namespace {

const int longName = 24; // characters; about what fits on one line of a path label

} // namespace

QString wrappablePath(const QByteArray &folder)
{
    // Break after each slash; a name too long for a line may also break between any two of its characters.
    const QString text = QFile::decodeName(folder);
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
