#include "bench/tree_maker.h"

#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int filesPerFolder = 100;

// The longest name most file systems take is 255 bytes; stay a little under it.
constexpr qsizetype longNameBytes = 240;

bool makeFolder(const QByteArray &path)
{
    return ::mkdir(path.constData(), 0755) == 0 || errno == EEXIST;
}

// Content that is not zeros, so no sparse-file handling along the way can take a shortcut.
QByteArray filler(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 2463534242u;
    for (char &byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = char(state);
    }
    return bytes;
}

bool writeFile(const QByteArray &path, qint64 size, const QByteArray &block)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    bool written = true;
    for (qint64 left = size; written && left > 0;) {
        const qint64 n = ::write(fd, block.constData(), size_t(qMin<qint64>(left, block.size())));
        written = n > 0;
        left -= n;
    }
    return ::close(fd) == 0 && written;
}

// Index first, so names stay unique; then multi-byte text up to the limit, never cutting a character in two.
QByteArray longName(const char *kind, int index)
{
    static const QByteArray pieces[] = {
        "Überlänge ", "naïve café ", "日本語の名前 ", "Ελληνικά ", "l'été ", "✓ ", "Größe ", "русский ", "emoji 🙂 ",
    };
    QByteArray name = QByteArray::number(index).rightJustified(5, '0') + ' ' + kind + ' ';
    for (int piece = index;; ++piece) {
        const QByteArray &next = pieces[piece % std::size(pieces)];
        if (name.size() + next.size() > longNameBytes)
            return name.trimmed();
        name += next;
    }
}

QByteArray folderFor(const QByteArray &root, TreeLayout layout, int folder)
{
    switch (layout) {
    case TreeLayout::Flat:
    case TreeLayout::Camera:
        return root;
    case TreeLayout::Folders:
        return root + "/d" + QByteArray::number(folder);
    case TreeLayout::Nested:
        return root + "/t" + QByteArray::number(folder % 10) + "/d" + QByteArray::number(folder / 10);
    case TreeLayout::Wide:
        return root + "/t" + QByteArray::number(folder % 100) + "/d" + QByteArray::number(folder / 100);
    case TreeLayout::Names:
        return root + '/' + longName("Ordner", folder);
    }
    return root;
}

QByteArray fileName(TreeLayout layout, int file)
{
    // Short names in the flat layout keep the shell's expansion of "root/*" under the kernel's argument limit.
    if (layout == TreeLayout::Camera)
        return "IMG_20230101_" + QByteArray::number(file).rightJustified(6, '0') + "_export_camera_roll.jpg";
    return layout == TreeLayout::Names ? longName("Datei", file) : QByteArray::number(file);
}

} // namespace

bool parseTreeLayout(const QByteArray &name, TreeLayout *layout)
{
    const std::pair<const char *, TreeLayout> names[] = {
        {"flat", TreeLayout::Flat}, {"folders", TreeLayout::Folders}, {"nested", TreeLayout::Nested},
        {"wide", TreeLayout::Wide}, {"names", TreeLayout::Names},     {"camera", TreeLayout::Camera}};
    for (const auto &[text, value] : names) {
        if (name == text) {
            *layout = value;
            return true;
        }
    }
    return false;
}

bool makeTree(const QByteArray &root, TreeLayout layout, int files, qint64 fileSize)
{
    if (!makeFolder(root))
        return false;
    // Whole files up to 1 MiB; larger ones are written as repeats of it.
    const QByteArray block = filler(qsizetype(qMin<qint64>(fileSize, 1 << 20)));
    QByteArray folder;
    for (int file = 0; file < files; ++file) {
        if (file % filesPerFolder == 0) {
            folder = folderFor(root, layout, file / filesPerFolder);
            if ((layout == TreeLayout::Nested || layout == TreeLayout::Wide) &&
                !makeFolder(folder.left(folder.lastIndexOf('/'))))
                return false;
            if (!makeFolder(folder))
                return false;
        }
        if (!writeFile(folder + '/' + fileName(layout, file), fileSize, block))
            return false;
    }
    return true;
}
