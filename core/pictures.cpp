#include "core/pictures.h"

#include "core/globals.h"

namespace {

QImage keptPicture(QImage &kept, const char *fileName)
{
    if (kept.isNull()) {
        const QDir resources = FS_GetResourcesFolder();
        if (resources.exists())
            kept.load(resources.filePath(QLatin1String(fileName)));
    }
    return kept;
}

} // namespace

#define VARREL_PICTURE(name)                                                                                           \
    QImage name()                                                                                                      \
    {                                                                                                                  \
        static QImage kept;                                                                                            \
        return keptPicture(kept, #name ".jpg");                                                                        \
    }

VARREL_PICTURE(buttonicon)
VARREL_PICTURE(buttoniconmask)
VARREL_PICTURE(iconaction)
VARREL_PICTURE(iconactionmask)
VARREL_PICTURE(varrel)
VARREL_PICTURE(banner1)
VARREL_PICTURE(banner2)

QImage maskedPicture(const QImage &icon, const QImage &mask)
{
    if (icon.isNull() || mask.isNull())
        return {};
    QImage result = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // setAlphaChannel scales a mask of another size silently; match it to the icon explicitly instead.
    result.setAlphaChannel(mask.size() == icon.size() ? mask : mask.scaled(icon.size()));
    return result;
}
