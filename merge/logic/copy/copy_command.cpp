#include "merge/logic/copy/copy_command.h"

#include <QDir>
#include <QFile>

#include <climits>
#include <unistd.h>

namespace {

// Fixed option text chosen from the rule; nothing from outside ever reaches cp's options.
QString ruleOptions(ExistingFiles rule, bool keepReplaced)
{
    // cp renames the file it replaces to "name.~N~" before it writes the new one; a link too, rather than write
    // through it.
    const QString backup = keepReplaced ? QStringLiteral("--backup=numbered") : QString();
    switch (rule) {
    case ExistingFiles::ReplaceOlder:
        return keepReplaced ? QStringLiteral("-u ") + backup : QStringLiteral("-u");
    case ExistingFiles::Keep:
        // Debian 12's cp 9.1 skips an existing file silently and still ends with 0. It replaces nothing, and refuses
        // --backup beside -n.
        return QStringLiteral("-n");
    case ExistingFiles::Replace:
        break;
    }
    return backup;
}

// cp then sets each file's, link's and folder's modification and access times to its source's, a folder's once its
// entries are in, also a folder that was there already; and cp -u weighs times as the destination can hold them.
QString cpOptions(const CopyOptions &options)
{
    const QString rule = ruleOptions(options.rule, options.keepReplaced);
    if (!options.keepTimes)
        return rule;
    return rule.isEmpty() ? keepTimesOption() : rule + QLatin1Char(' ') + keepTimesOption();
}

bool isUtf8Locale(const QString &name)
{
    const QString lower = name.toLower();
    return lower.contains(QLatin1String("utf-8")) || lower.contains(QLatin1String("utf8"));
}

// The kernel counts each string of a command line with its NUL and a pointer to it.
constexpr qint64 kPointerBytes = sizeof(char *);

} // namespace

QString keepTimesOption()
{
    return QStringLiteral("--preserve=timestamps");
}

QString copyScript()
{
    // Built in, so it cannot go missing or be changed beside the program.
    QFile script(QStringLiteral(":/merge/copy.sh"));
    return script.open(QIODevice::ReadOnly) ? QString::fromUtf8(script.readAll()) : QString();
}

CopyCommand copyCommand(const QByteArray &source, const QByteArray &destination, const CopyOptions &options,
                        const QString &shell)
{
    static const QString script = copyScript();
    // The environment the copy's shell gets, as the copy's processes start it. Linux takes at most 6 MiB, however
    // large the stack limit that ARG_MAX follows.
    const qint64 argMax = qMin<qint64>(::sysconf(_SC_ARG_MAX), 6 << 20);
    const qint64 room = commandLineRoom(copyEnvironment(QProcessEnvironment::systemEnvironment()), argMax);
    return {shell,
            {QStringLiteral("-c"), script, QStringLiteral("sh"), escapedPathArgument(source),
             escapedPathArgument(destination), cpOptions(options), QString::number(room)}};
}

CopyCommand copyShareCommand(const QByteArray &source, const QByteArray &destination, const CopyOptions &options,
                             const QByteArray &into, const QList<QByteArray> &names, const QString &shell)
{
    CopyCommand command = copyCommand(source, destination, options, shell);
    command.arguments << QStringLiteral("stdin") << escapedPathArgument(into);
    for (const QByteArray &name : names)
        command.arguments << escapedPathArgument(name);
    return command;
}

qint64 commandLineRoom(const QProcessEnvironment &environment, qint64 argMax)
{
    qint64 taken = 0;
    for (const QString &variable : environment.toStringList())
        taken += QFile::encodeName(variable).size() + 1 + kPointerBytes;
    // The shell's cd sets PWD and OLDPWD, and cp's own words name the destination: each at most a path long.
    constexpr qint64 kShellsOwn = 4 * PATH_MAX;
    return qMax<qint64>(0, argMax - taken - kShellsOwn);
}

QByteArray shareInput(const QByteArray &source, const QList<QByteArray> &paths)
{
    const QByteArray from = source.startsWith('/') ? source : QFile::encodeName(QDir::currentPath()) + '/' + source;
    // Sized once: the input of a huge folder is tens of megabytes.
    qsizetype bytes = 0;
    for (const QByteArray &path : paths)
        bytes += from.size() + path.size() + 2;
    QByteArray input;
    input.reserve(bytes);
    for (const QByteArray &path : paths)
        input.append(from).append('/').append(path).append('\0');
    return input;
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
    // With it, cp writes through a link in the destination that leads nowhere, out of the destination.
    environment.remove(QStringLiteral("POSIXLY_CORRECT"));
    // cp takes a buffer of 128 KiB and a little for each file it copies, just over the size glibc maps afresh, and
    // returns it at the file's end: a map and an unmap for every file. The flush of the processor's address cache (TLB)
    // that each unmap brings took half the time of copying a tree of empty files on the machine we measured. Kept on
    // the heap, the buffer is reused. Tunables the user set come after ours and win.
    const QString tunables = environment.value(QStringLiteral("GLIBC_TUNABLES"));
    environment.insert(QStringLiteral("GLIBC_TUNABLES"),
                       QStringLiteral("glibc.malloc.mmap_threshold=4194304:glibc.malloc.trim_threshold=8388608") +
                           (tunables.isEmpty() ? QString() : QLatin1Char(':') + tunables));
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
