#include "merge/logic/copy_command.h"

#include "merge/logic/folder_check.h"
#include "merge/logic/path_text.h"

#include <QMimeData>
#include <QUrl>

#include <sys/stat.h>

namespace {

// $1 and $2 are the escaped source and destination; a path without escapes is taken as it is, which spares a
// subshell. The "_" guard keeps a trailing newline of a path, which command substitution would strip. -t makes cp
// refuse a destination that is not an existing folder, where it would otherwise create or overwrite it as a copy of
// a single source entry. The folders are compared once more by their canonical paths right before cp, since they may
// have changed since they were checked: a destination inside the source would receive copies of itself. The shell
// finds those paths by going there itself, as a subshell would cost a process each; both paths are made absolute
// first, so where it stands does not change what cp is given.
// A name is at most 255 bytes, so the count of names bounds the length of cp's command line: when they surely fit,
// one cp gets them all, as it always has. Otherwise they go to cp through xargs, in the glob's order and in batches
// that fit: printf is the shell's own, so no command line ever holds them all, and xargs ends with 123 when any cp
// failed, with cp's own error lines saying what. cp runs as the shell's child, never in its place, so that a stop
// can tell the shell's own writes from the copy's. %1 is cp's option for existing files.
const char *const copyScript = R"(src=$1 dst=$2
case $src in *\\*) src=$(printf '%b_' "$src"); src=${src%_} ;; esac
case $dst in *\\*) dst=$(printf '%b_' "$dst"); dst=${dst%_} ;; esac
case $src in /*) ;; *) src=$PWD/$src ;; esac
case $dst in /*) ;; *) dst=$PWD/$dst ;; esac
[ -d "$src" ] || exit 3
[ -d "$dst" ] || exit 5
if cd -P -- "$src" 2>/dev/null; then
    s=$PWD
    if cd -P -- "$dst" 2>/dev/null; then
        [ "$s" != "$PWD" ] || exit 6
        case ${PWD%/}/ in "${s%/}"/*) exit 7 ;; esac
    fi
fi
set -- "$src"/*
[ -e "$1" ] || [ -L "$1" ] || exit 4
if [ $(($# * (${#src} + 300))) -lt 500000 ]; then
    cp -R -v %1-t "$dst" -- "$@"
else
    printf '%s\0' "$@" | xargs -0 cp -R -v %1-t "$dst" --
fi)";

// Fixed option text chosen from the rule; nothing from outside ever reaches the script's text.
const char *cpOption(ExistingFiles rule)
{
    switch (rule) {
    case ExistingFiles::ReplaceOlder:
        return "-u ";
    case ExistingFiles::Keep:
        // Debian 12's cp 9.1 skips an existing file silently and still ends with 0.
        return "-n ";
    case ExistingFiles::Replace:
        break;
    }
    return "";
}

bool isSameEntry(const QByteArray &one, const QByteArray &other)
{
    struct stat first;
    struct stat second;
    return ::stat(one.constData(), &first) == 0 && ::stat(other.constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool isUtf8Locale(const QString &name)
{
    const QString lower = name.toLower();
    return lower.contains(QLatin1String("utf-8")) || lower.contains(QLatin1String("utf8"));
}

} // namespace

CopyCommand copyCommand(const QByteArray &source, const QByteArray &destination, ExistingFiles rule,
                        const QString &shell)
{
    const QString script = QString::fromLatin1(copyScript).arg(QLatin1String(cpOption(rule)));
    return {shell,
            {QStringLiteral("-c"), script, QStringLiteral("sh"), escapedPathArgument(source),
             escapedPathArgument(destination)}};
}

QString escapedPathArgument(const QByteArray &path)
{
    QString escaped;
    escaped.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && byte != '\\')
            escaped += QLatin1Char(c);
        else
            escaped += QStringLiteral("\\0%1").arg(byte, 3, 8, QLatin1Char('0'));
    }
    return escaped;
}

QProcessEnvironment copyEnvironment(QProcessEnvironment environment)
{
    // The effective character type comes from the first of these that is set.
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const QString value = environment.value(QLatin1String(name));
        if (value.isEmpty())
            continue;
        if (isUtf8Locale(value))
            return environment;
        break;
    }
    const QString name =
        environment.contains(QStringLiteral("LC_ALL")) ? QStringLiteral("LC_ALL") : QStringLiteral("LC_CTYPE");
    environment.insert(name, QStringLiteral("C.UTF-8"));
    return environment;
}

bool isFolder(const QByteArray &path)
{
    struct stat status;
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

QByteArray folderFromMimeData(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return {};
    const QUrl first = mime->urls().constFirst();
    if (!first.isLocalFile())
        return {};
    // A host names a share on another machine; the same path here would be some other folder.
    const QString host = first.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return {};
    // The encoded path keeps bytes that are not UTF-8 as percent escapes, where toLocalFile() would lose them.
    const QByteArray dropped = QByteArray::fromPercentEncoding(first.path(QUrl::FullyEncoded).toLatin1());
    if (!isFolder(dropped))
        return {};
    // Where ".." follows a symbolic link the plain reading names another folder; the canonical path names this one.
    const QByteArray plain = withoutDotSegments(dropped);
    return isSameEntry(plain, dropped) ? plain : canonicalPath(dropped);
}
