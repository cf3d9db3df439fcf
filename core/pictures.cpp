#include "core/pictures.h"

#include "core/globals.h"

#include <QGuiApplication>
#include <array>

namespace {

// On a screen whose device pixel ratio is above 1, a picture drawn at twice the size (name@2x.jpg) keeps the
// logical size of its 1x original but shows every device pixel.
int wantedScale()
{
    return qGuiApp && qGuiApp->devicePixelRatio() > 1 ? 2 : 1;
}

QImage keptPicture(std::array<QImage, 2> &kept, const char *name)
{
    const int scale = wantedScale();
    QImage &picture = kept[scale - 1];
    if (picture.isNull()) {
        const QDir resources = FS_GetResourcesFolder();
        if (!resources.exists())
            return picture;
        const QString base = resources.filePath(QLatin1String(name));
        if (scale == 2 && picture.load(base + QStringLiteral("@2x.jpg")))
            picture.setDevicePixelRatio(2);
        else
            picture.load(base + QStringLiteral(".jpg")); // a soft picture is better than none
    }
    return picture;
}

} // namespace

#define VARREL_PICTURE(name)                                                                                           \
    QImage name()                                                                                                      \
    {                                                                                                                  \
        static std::array<QImage, 2> kept;                                                                             \
        return keptPicture(kept, #name);                                                                               \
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
    // setAlphaChannel paints the mask over the whole image in logical units, so a 2x icon would take only a quarter
    // of its mask: combine them pixel for pixel at ratio 1 and give the icon's ratio back afterwards. It also scales
    // a mask of another size silently (a 2x icon may come with a 1x mask); match it to the icon explicitly instead.
    QImage result = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(1);
    QImage alpha = mask.size() == icon.size() ? mask : mask.scaled(icon.size());
    alpha.setDevicePixelRatio(1);
    result.setAlphaChannel(alpha);
    result.setDevicePixelRatio(icon.devicePixelRatio());
    return result;
}
