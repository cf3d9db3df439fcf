#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

// A gigabyte of real data, made once for a test program: cp would copy a file of holes in no time. Tests give it a
// second name in their folders rather than copy it, so cp is surely still writing it when they look.
class LargeFile
{
public:
    static constexpr qint64 size = qint64(1) << 30;

    bool make()
    {
        std::FILE *file = m_folder.isValid() ? std::fopen(path().constData(), "wb") : nullptr;
        if (!file)
            return false;
        const QByteArray block(1 << 20, 'z');
        bool written = true;
        for (qint64 done = 0; written && done < size; done += block.size())
            written = std::fwrite(block.constData(), 1, size_t(block.size()), file) == size_t(block.size());
        return std::fclose(file) == 0 && written;
    }
    QByteArray path() const { return QFile::encodeName(m_folder.filePath(QStringLiteral("zz-large"))); }
    bool linkInto(const QByteArray &folder) const
    {
        return ::link(path().constData(), (folder + "/zz-large").constData()) == 0;
    }

private:
    QTemporaryDir m_folder;
};

// The size of the file at path, -1 when there is none.
inline qint64 fileSize(const QByteArray &path)
{
    struct stat status;
    return ::stat(path.constData(), &status) == 0 ? qint64(status.st_size) : -1;
}
