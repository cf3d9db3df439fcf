/*
 * Renders paths as cp -v quotes them: printable bytes and valid UTF-8 characters go inside '...',
 * and each run of control bytes, DEL and bytes that are not UTF-8 goes as escapes inside $'...';
 * cpCopiedLine joins two such words with cp's arrow.
 */
#include "merge/logic/copy/cp_quoting.h"

namespace {

// The length of the valid UTF-8 character of two bytes or more at from; 0 when there is none.
qsizetype characterLength(const QByteArray &bytes, qsizetype from)
{
    const auto lead = static_cast<unsigned char>(bytes.at(from));
    // Only leads C2 to F4 can start such a character; C0, C1 and stray continuation bytes give 0
    // and are escaped, and a lead past F4 fails the check below.
    const qsizetype length = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 && lead < 0xe0 ? 2 : 0;
    if (length == 0 || from + length > bytes.size())
        return 0;
    // A control character of the upper range is escaped byte by byte, as a byte that is not UTF-8.
    const QByteArray character = bytes.mid(from, length);
    const QString decoded = QString::fromUtf8(character);
    // Re-encoding must give back the same bytes, which turns away overlong forms and cut-off
    // sequences that decode to U+FFFD.
    const bool valid = decoded.toUtf8() == character && !decoded.contains(QChar::ReplacementCharacter);
    return valid && decoded.at(0).category() != QChar::Other_Control ? length : 0;
}

QByteArray escaped(unsigned char byte)
{
    switch (byte) {
    case '\a':
        return "\\a";
    case '\b':
        return "\\b";
    case '\f':
        return "\\f";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    case '\v':
        return "\\v";
    default:
        // Any other byte as three octal digits: 0x1b gives \033, 0xff gives \377.
        return '\\' + QByteArray::number(byte, 8).rightJustified(3, '0');
    }
}

} // namespace

QString cpQuoted(const QByteArray &path)
{
    QByteArray word = "'";
    bool escaping = false;
    bool needsEscapes = false;
    bool quote = false;
    bool special = false;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const auto byte = static_cast<unsigned char>(path.at(i));
        const qsizetype length = byte >= 0x80 ? characterLength(path, i) : 1;
        if (byte < 0x20 || byte == 0x7f || length == 0) {
            needsEscapes = true;
            // Trace for a\nb: 'a, then '$'\n closes the plain quote and opens $'...', then ''
            // reopens a plain quote for b, and the closing quote gives 'a'$'\n''b'.
            if (!escaping)
                word += "'$'";
            escaping = true;
            word += escaped(byte);
            continue;
        }
        if (escaping)
            word += "''";
        escaping = false;
        quote = quote || byte == '\'';
        special = special || QByteArrayView("!$`\\\"").contains(char(byte));
        word += byte == '\'' ? QByteArray("'\\''") : path.mid(i, length);
        i += length - 1;
    }
    // A single quote with nothing else special is written inside double quotes: it's gives "it's".
    if (quote && !needsEscapes && !special)
        return QString::fromUtf8('"' + path + '"');
    if (quote)
        return {};
    return QString::fromUtf8(word + '\'');
}

QString cpCopiedLine(const QByteArray &source, const QByteArray &destination)
{
    const QString from = cpQuoted(source);
    const QString to = cpQuoted(destination);
    return from.isEmpty() || to.isEmpty() ? QString() : from + QStringLiteral(" -> ") + to;
}
