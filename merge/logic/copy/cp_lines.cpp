#include "merge/logic/copy/cp_lines.h"

namespace {

int octalDigit(QChar c)
{
    return c >= u'0' && c <= u'7' ? c.unicode() - u'0' : -1;
}

// The byte that the escape starting at at (just after its backslash) stands for, and where the escape ends; -1 for
// an escape cp does not write. cp always writes octal with three digits.
int escapedByte(QStringView text, qsizetype &at)
{
    if (at >= text.size())
        return -1;
    const QChar c = text[at++];
    switch (c.unicode()) {
    case u'a':
        return '\a';
    case u'b':
        return '\b';
    case u'f':
        return '\f';
    case u'n':
        return '\n';
    case u'r':
        return '\r';
    case u't':
        return '\t';
    case u'v':
        return '\v';
    case u'\\':
    case u'\'':
    case u'"':
        return c.unicode();
    }
    if (at + 1 >= text.size())
        return -1;
    const int high = octalDigit(c);
    const int middle = octalDigit(text[at]);
    const int low = octalDigit(text[at + 1]);
    if (high < 0 || high > 3 || middle < 0 || low < 0)
        return -1;
    at += 2;
    return high * 64 + middle * 8 + low;
}

// Reads the inside of $'...' or "..." from at up to the closing quote into bytes; where it ends, or -1.
qsizetype readEscaped(QStringView text, qsizetype at, char16_t quote, QByteArray &bytes)
{
    for (qsizetype start = at; at < text.size(); start = at) {
        while (at < text.size() && text[at] != quote && text[at] != u'\\')
            ++at;
        bytes += text.sliced(start, at - start).toUtf8();
        if (at == text.size())
            break;
        if (text[at] == quote)
            return at + 1;
        const int byte = escapedByte(text, ++at);
        if (byte < 0)
            return -1;
        bytes += char(byte);
    }
    return -1;
}

// Where text ends when it comes at at in line; -1 when it does not, or when at is -1 already.
qsizetype after(QStringView line, qsizetype at, QStringView text)
{
    return at >= 0 && line.sliced(at).startsWith(text) ? at + text.size() : -1;
}

CpLine copyLine(QStringView line)
{
    const ShellWord source = unquoteShellWord(line);
    const ShellWord destination = unquoteShellWord(line, after(line, source.end, u" -> "));
    if (destination.end == line.size())
        return {CpLineKind::Copied, source.bytes, destination.bytes, {}, {}};
    const ShellWord backup = unquoteShellWord(line, after(line, destination.end, u" (backup: "));
    if (after(line, backup.end, u")") != line.size())
        return {};
    return {CpLineKind::Copied, source.bytes, destination.bytes, backup.bytes, {}};
}

CpLine removedLine(QStringView line, qsizetype nameStart)
{
    const ShellWord destination = unquoteShellWord(line, nameStart);
    if (destination.end != line.size())
        return {};
    return {CpLineKind::Removed, {}, destination.bytes, {}, {}};
}

// cp's messages that name the destination file it was writing when it failed. With source and destination on one
// file system, cp 9.1 copies by copy_file_range, which reports a full disk as "error copying", naming both.
CpLine failureLine(QStringView line)
{
    struct Failure
    {
        QStringView message;
        CpLineKind kind;
    };
    static constexpr Failure failures[] = {
        {u"cp: cannot create regular file ", CpLineKind::CreateFailed},
        {u"cp: error copying ", CpLineKind::CopyFailed},
        {u"cp: error writing ", CpLineKind::WriteFailed},
        {u"cp: failed to extend ", CpLineKind::ExtendFailed},
        {u"cp: failed to close ", CpLineKind::CloseFailed},
    };
    for (const Failure &failure : failures) {
        if (!line.startsWith(failure.message))
            continue;
        CpLine parsed;
        qsizetype at = failure.message.size();
        if (failure.kind == CpLineKind::CopyFailed) {
            const ShellWord source = unquoteShellWord(line, at);
            parsed.source = source.bytes;
            at = after(line, source.end, u" to ");
        }
        const ShellWord destination = unquoteShellWord(line, at);
        const qsizetype reason = after(line, destination.end, u": ");
        if (reason < 0)
            return {};
        parsed.kind = failure.kind;
        parsed.destination = destination.bytes;
        parsed.reason = line.sliced(reason).toString();
        return parsed;
    }
    return {};
}

} // namespace

ShellWord unquoteShellWord(QStringView text, qsizetype from)
{
    if (from < 0)
        return {};
    ShellWord word;
    qsizetype at = from;
    while (at < text.size()) {
        const QChar c = text[at];
        const QChar next = at + 1 < text.size() ? text[at + 1] : QChar();
        if (c == u'\'') {
            const qsizetype close = text.indexOf(u'\'', at + 1);
            if (close < 0)
                return {};
            word.bytes += text.sliced(at + 1, close - at - 1).toUtf8();
            at = close + 1;
        } else if (c == u'\\' && next == u'\'') {
            word.bytes += '\'';
            at += 2;
        } else if (c == u'$' && next == u'\'') {
            at = readEscaped(text, at + 2, u'\'', word.bytes);
        } else if (c == u'"') {
            at = readEscaped(text, at + 1, u'"', word.bytes);
        } else {
            break;
        }
        if (at < 0)
            return {};
    }
    if (at == from)
        return {};
    word.end = at;
    return word;
}

CpLine parseCpLine(QStringView line)
{
    if (line.startsWith(u"cp: "))
        return failureLine(line);
    constexpr QStringView removed = u"removed ";
    if (line.startsWith(removed))
        return removedLine(line, removed.size());
    return copyLine(line);
}
