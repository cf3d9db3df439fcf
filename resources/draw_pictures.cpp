// Draws the program's resource pictures, or with --icons the desktop icons, each at its own size and at twice that
// size for screens scaled to 200 % (name@2x.jpg beside name.jpg). Run by hand:
//   varrel_draw_pictures <output folder>
//   varrel_draw_pictures --icons <output folder>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVector>
#include <QtMath>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {
const int JpegQuality = 92;
const QString FontFamily = QStringLiteral("DejaVu Sans");

bool save(const QImage &image, const QString &folder, const QString &name)
{
    const QString path = QDir(folder).filePath(name);
    if (image.save(path, nullptr, name.endsWith(QLatin1String(".jpg")) ? JpegQuality : -1))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

// The program asks for name@2x.jpg on screens whose device pixel ratio is above 1.
QString pictureFile(const QString &name, int scale)
{
    return scale == 1 ? name + QStringLiteral(".jpg") : QStringLiteral("%1@%2x.jpg").arg(name).arg(scale);
}

// A picture of the given logical size; its painters draw on the logical grid whatever the scale.
QImage canvas(int width, int height, int scale, const QColor &fill)
{
    QImage image(width * scale, height * scale, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

void smooth(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
}

QLinearGradient vertical(qreal top, qreal bottom, const QColor &from, const QColor &to)
{
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    return g;
}

// Polygon whose corners are replaced by quadratic curves of the given reach.
QPainterPath roundedPolygon(const QVector<QPointF> &corners, qreal reach)
{
    QPainterPath path;
    const int n = corners.size();
    for (int i = 0; i < n; ++i) {
        const QPointF prev = corners[(i + n - 1) % n], here = corners[i], next = corners[(i + 1) % n];
        const QPointF in = prev - here, out = next - here;
        const QPointF a = here + in * (reach / std::hypot(in.x(), in.y()));
        const QPointF b = here + out * (reach / std::hypot(out.x(), out.y()));
        if (i == 0)
            path.moveTo(a);
        else
            path.lineTo(a);
        path.quadTo(here, b);
    }
    path.closeSubpath();
    return path;
}

// Folder back: a body with a slanted tab on its upper left.
QPainterPath folderBack(const QRectF &r)
{
    const qreal tab = r.height() * 0.16;
    return roundedPolygon({r.topLeft(),
                           {r.left() + r.width() * 0.38, r.top()},
                           {r.left() + r.width() * 0.38 + tab, r.top() + tab},
                           {r.right(), r.top() + tab},
                           r.bottomRight(),
                           r.bottomLeft()},
                          r.width() * 0.06);
}

// A folder in warm yellow; the motif is drawn between back and front so it appears to go inside.
template <typename Between> void drawFolder(QPainter &p, const QRectF &r, bool sheet, Between between)
{
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(r.top(), r.bottom(), QColor(0xe8, 0x9c, 0x2a), QColor(0xc9, 0x7a, 0x12)));
    p.drawPath(folderBack(r));
    if (sheet) {
        p.setBrush(QColor(0xfd, 0xfb, 0xf5));
        p.drawRoundedRect(
            QRectF(r.left() + r.width() * 0.10, r.top() + r.height() * 0.20, r.width() * 0.80, r.height() * 0.5),
            r.width() * 0.03, r.width() * 0.03);
    }
    between();
    const qreal frontTop = r.top() + r.height() * 0.30;
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(frontTop, r.bottom(), QColor(0xff, 0xd9, 0x6e), QColor(0xf6, 0xb2, 0x3a)));
    p.drawPath(roundedPolygon({{r.left(), frontTop}, {r.right(), frontTop}, r.bottomRight(), r.bottomLeft()},
                              r.width() * 0.06));
    p.setBrush(QColor(255, 255, 255, 70)); // thin highlight along the front's upper edge
    p.drawRect(QRectF(r.left() + r.width() * 0.05, frontTop + 1, r.width() * 0.90, r.height() * 0.035));
}

// Two streams flowing together into one downward arrow: the merge motif.
void drawMergeArrow(QPainter &p, const QPointF &top, qreal spread, qreal length, qreal width, const QColor &colour)
{
    const qreal head = width * 1.7;
    const QPointF join(top.x(), top.y() + length * 0.5), tip(top.x(), top.y() + length);
    QPainterPath streams;
    for (const qreal side : {-spread, spread}) {
        streams.moveTo(top.x() + side, top.y());
        streams.cubicTo(top.x() + side, top.y() + length * 0.3, join.x(), join.y() - length * 0.25, join.x(), join.y());
    }
    streams.lineTo(tip.x(), tip.y() - head);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(streams);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(roundedPolygon({tip, {tip.x() - head, tip.y() - head * 1.2}, {tip.x() + head, tip.y() - head * 1.2}},
                              width * 0.3));
}

bool drawDropWell(const QString &folder, int scale)
{
    QImage image = canvas(256, 256, scale, Qt::white);
    QPainter p(&image);
    smooth(p);
    p.scale(scale, scale);
    QRadialGradient glow(128, 110, 190);
    glow.setColorAt(0, QColor(0xf7, 0xfa, 0xff));
    glow.setColorAt(1, QColor(0xd6, 0xe2, 0xf7));
    p.fillRect(QRectF(0, 0, 256, 256), glow);
    // Dashed outline says "drop here". Whole dash cycles per side, and a dash centred on each corner, keep it
    // symmetric; the path begins where the first corner's arc begins.
    const qreal width = 4, radius = 26;
    QPainterPath outline;
    outline.addRoundedRect(QRectF(14, 14, 228, 228), radius, radius);
    const qreal cycle = outline.length() / 4 / 9, halfArc = radius * M_PI / 4;
    QPen dash(QColor(0x8c, 0xa6, 0xd4), width, Qt::CustomDashLine, Qt::RoundCap);
    dash.setDashPattern({cycle / 2 / width, cycle / 2 / width});
    dash.setDashOffset((cycle - halfArc + cycle / 4) / width);
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    QRadialGradient shadow(128, 212, 80);
    shadow.setColorAt(0, QColor(40, 60, 110, 70));
    shadow.setColorAt(1, QColor(40, 60, 110, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(QRectF(48, 198, 160, 28));
    drawFolder(p, QRectF(58, 106, 140, 104), true, [&] {
        drawMergeArrow(p, {128, 38}, 40, 106, 13, QColor(0x2f, 0x64, 0xd0));
    });
    p.end();
    return save(image, folder, pictureFile(QStringLiteral("varrel"), scale));
}

// An icon on a 128 px grid: its shape, the shape's fill, and what is drawn inside the shape.
struct IconArt
{
    QPainterPath outline;
    QBrush fill;
    std::function<void(QPainter &)> content;
};

// Writes an icon and its mask from one outline, so both share the exact same geometry.
bool saveMaskedIcon(const QString &folder, const QString &name, const IconArt &art, int scale)
{
    QImage icon = canvas(128, 128, scale, Qt::white);
    {
        QPainter p(&icon);
        smooth(p);
        p.scale(scale, scale);
        // The fill spills a little past the mask edge so no white or JPEG fringe shows through.
        p.setPen(QPen(art.fill, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(art.fill);
        p.drawPath(art.outline);
        p.setClipPath(art.outline);
        art.content(p);
    }
    QImage mask = canvas(128, 128, scale, Qt::black);
    {
        QPainter p(&mask);
        smooth(p);
        p.scale(scale, scale);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(art.outline);
    }
    return save(icon, folder, pictureFile(name, scale)) && save(mask.convertToFormat(QImage::Format_Grayscale8), folder,
                                                                pictureFile(name + QStringLiteral("mask"), scale));
}

IconArt buttonIconArt()
{
    QPainterPath tile;
    tile.addRoundedRect(QRectF(6, 6, 116, 116), 28, 28);
    QLinearGradient blue(0, 6, 0, 122);
    blue.setColorAt(0, QColor(0x5b, 0x9b, 0xff));
    blue.setColorAt(1, QColor(0x23, 0x4c, 0xc4));
    return {
        tile, blue, [](QPainter &p) {
            p.setPen(Qt::NoPen);
            p.setBrush(vertical(6, 60, QColor(255, 255, 255, 60), QColor(255, 255, 255, 0))); // soft top sheen
            p.drawEllipse(QRectF(-20, -60, 168, 120));
            drawFolder(p, QRectF(22, 58, 84, 58), false, [&] { drawMergeArrow(p, {64, 18}, 22, 60, 9, Qt::white); });
        }};
}

bool drawButtonIcon(const QString &folder, int scale)
{
    return saveMaskedIcon(folder, QStringLiteral("buttonicon"), buttonIconArt(), scale);
}

// The desktop icon is the startup window's icon with real transparency, drawn afresh at each size so that
// small sizes stay sharp. The icon theme keeps the doubled ones as varrel-SIZE@2.png for its SIZExSIZE@2 folders.
bool drawDesktopIcons(const QString &folder)
{
    const IconArt art = buttonIconArt();
    bool ok = true;
    for (const int size : {48, 128, 256})
        for (const int scale : {1, 2}) {
            const int pixels = size * scale;
            QImage icon(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
            icon.fill(Qt::transparent);
            QPainter p(&icon);
            smooth(p);
            p.scale(pixels / 128.0, pixels / 128.0);
            p.setPen(Qt::NoPen);
            p.setBrush(art.fill);
            p.drawPath(art.outline);
            p.setClipPath(art.outline);
            art.content(p);
            p.end();
            const QString suffix = scale == 1 ? QString() : QStringLiteral("@%1").arg(scale);
            ok &= save(icon, folder, QStringLiteral("varrel-%1%2.png").arg(size).arg(suffix));
        }
    return ok;
}

bool drawActionIcon(const QString &folder, int scale)
{
    const QPainterPath triangle = roundedPolygon({{64, 8}, {123, 114}, {5, 114}}, 18);
    QLinearGradient amber(0, 8, 0, 114);
    amber.setColorAt(0, QColor(0xff, 0xb3, 0x2e));
    amber.setColorAt(1, QColor(0xe0, 0x6c, 0x00));
    return saveMaskedIcon(folder, QStringLiteral("iconaction"),
                          {triangle, amber,
                           [](QPainter &p) {
                               p.setPen(Qt::NoPen);
                               p.setBrush(Qt::white);
                               p.drawPath(roundedPolygon({{56, 40}, {72, 40}, {68, 82}, {60, 82}}, 4));
                               p.drawEllipse(QPointF(64, 97), 8, 8);
                           }},
                          scale);
}

// A banner: gradient band, a picture on the left, product name and tagline, and a "learn more" chip.
struct BannerArt
{
    QString name;
    QColor light, dark, ink;
    QString product, tagline;
    std::function<void(QPainter &)> picture;
};

bool drawBanner(const QString &folder, const BannerArt &art, int scale)
{
    const QColor &light = art.light, &dark = art.dark, &ink = art.ink;
    QImage image = canvas(460, 55, scale, light);
    QPainter p(&image);
    smooth(p);
    p.scale(scale, scale);
    QLinearGradient band(0, 0, 460, 0);
    band.setColorAt(0, light.lighter(104));
    band.setColorAt(1, dark);
    p.fillRect(QRectF(0, 0, 460, 55), band);
    p.fillRect(QRectF(0, 53, 460, 2), ink);
    art.picture(p);
    QFont title(FontFamily);
    title.setPixelSize(18);
    p.setFont(title);
    p.setPen(ink.lighter(140));
    const QString maker = QStringLiteral("Tavolen ");
    p.drawText(QPointF(64, 25), maker);
    const qreal nameLeft = 64 + QFontMetricsF(title).horizontalAdvance(maker);
    title.setBold(true);
    p.setFont(title);
    p.setPen(ink);
    p.drawText(QPointF(nameLeft, 25), art.product);
    QFont body(FontFamily);
    body.setPixelSize(12);
    p.setFont(body);
    p.setPen(ink.lighter(125));
    p.drawText(QPointF(64, 43), art.tagline);
    const QRectF chip(362, 15, 86, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(chip, 12, 12);
    QFont label(FontFamily);
    label.setPixelSize(11);
    label.setBold(true);
    p.setFont(label);
    p.setPen(Qt::white);
    p.drawText(chip, Qt::AlignCenter, QStringLiteral("Learn more \u203a"));
    p.end();
    return save(image, folder, pictureFile(art.name, scale));
}

void drawNotePicture(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 30));
    p.drawRoundedRect(QRectF(14, 10, 36, 38), 4, 4);
    p.setBrush(vertical(8, 46, QColor(0xff, 0xf0, 0x8a), QColor(0xff, 0xd4, 0x4a)));
    p.drawRoundedRect(QRectF(12, 8, 36, 38), 4, 4);
    p.setPen(QPen(QColor(0xc8, 0x8a, 0x1e), 2, Qt::SolidLine, Qt::RoundCap));
    for (int y = 18; y <= 36; y += 6)
        p.drawLine(QPointF(18, y), QPointF(y == 36 ? 32 : 42, y));
    p.save();
    p.translate(44, 30);
    p.rotate(40); // pencil resting across the note's corner
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2f, 0x64, 0xd0));
    p.drawRect(QRectF(-4, -22, 8, 22));
    p.setBrush(QColor(0xf3, 0xc9, 0x9a));
    p.drawPolygon(QPolygonF({{-4, 0}, {4, 0}, {0, 9}}));
    p.setBrush(QColor(0x33, 0x33, 0x33));
    p.drawPolygon(QPolygonF({{-1.4, 6}, {1.4, 6}, {0, 9}}));
    p.restore();
}

void drawDiskPicture(QPainter &p)
{
    const QRectF ring(12, 6, 42, 42);
    const QColor colours[] = {QColor(0x0f, 0x8a, 0x7e), QColor(0x3a, 0xb7, 0x9a), QColor(0xf2, 0xa5, 0x3b),
                              QColor(0xe0, 0x5a, 0x4f)};
    const int spans[] = {150, 100, 70, 40};
    int start = 90 * 16;
    p.setPen(QPen(QColor(0xf4, 0xfb, 0xf8), 1.5)); // thin light seams between the slices
    for (int i = 0; i < 4; ++i) {
        p.setBrush(colours[i]);
        p.drawPie(ring, start, -spans[i] * 16);
        start -= spans[i] * 16;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf4, 0xfb, 0xf8)); // the hole turns the pie into a ring
    p.drawEllipse(ring.center(), 10, 10);
}
} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const bool icons = argc == 3 && qstrcmp(argv[1], "--icons") == 0;
    if (argc != 2 && !icons) {
        std::fprintf(stderr, "usage: %s [--icons] <output folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[argc - 1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", argv[argc - 1]);
        return 1;
    }
    if (icons)
        return drawDesktopIcons(folder) ? 0 : 1;
    const BannerArt banners[] = {
        {QStringLiteral("banner1"), QColor(0xff, 0xf6, 0xe0), QColor(0xff, 0xdc, 0xa4), QColor(0x7a, 0x3b, 0x06),
         QStringLiteral("Jotling"), QStringLiteral("Quick notes, one click away in your tray"), drawNotePicture},
        {QStringLiteral("banner2"), QColor(0xf0, 0xfb, 0xf6), QColor(0xbf, 0xe8, 0xdc), QColor(0x0b, 0x5a, 0x52),
         QStringLiteral("Diskpeek"), QStringLiteral("See at a glance what fills your drive"), drawDiskPicture},
    };
    bool ok = true;
    for (const int scale : {1, 2}) {
        ok &= drawDropWell(folder, scale);
        ok &= drawButtonIcon(folder, scale);
        ok &= drawActionIcon(folder, scale);
        for (const BannerArt &banner : banners)
            ok &= drawBanner(folder, banner, scale);
    }
    return ok ? 0 : 1;
}
