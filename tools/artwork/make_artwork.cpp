// Draws the program's own artwork: the background picture, the logo mark and
// the application icon. Run through scripts/make-artwork; the results are
// committed under assets/images.
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QtMath>

namespace {

// The background, the mark and the reward pictures share these colours, so a change here alters
// all of them.
const QColor kPage(0x06, 0x0A, 0x18);
const QColor kNavy(0x0B, 0x16, 0x36);
const QColor kBlue(0x2F, 0x6B, 0xFF);
const QColor kCyan(0x22, 0xD3, 0xEE);

// The colour is taken by value, so the shared constants stay as they are.
QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(a);
    return c;
}

// Paints a round glow that fades to nothing at the radius. With a strength of 0.42 the opacity is
// 0.42 in the centre, 0.189 at 45% of the radius and 0 at the rim, a little faster than a straight
// fade. It replaces the painter's pen and brush, so callers set their own afterwards.
void softLight(QPainter &p, QPointF centre, double radius, const QColor &colour, double strength)
{
    QRadialGradient g(centre, radius);
    g.setColorAt(0.0, withAlpha(colour, strength));
    g.setColorAt(0.45, withAlpha(colour, strength * 0.45));
    g.setColorAt(1.0, withAlpha(colour, 0.0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius, radius);
}

// Builds the picture in layers whose order matters: base gradient, lights, contour lines and
// glints, then the dark edges over all of them, and the grain last. Positions are fractions of the
// width and height, while line widths, glint sizes and the step along a line are in pixels.
QImage background(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient base(0, 0, 0, h);
    base.setColorAt(0.0, kNavy);
    base.setColorAt(0.55, kPage);
    base.setColorAt(1.0, QColor(0x08, 0x0F, 0x26));
    // A new QImage holds undefined pixels. This fill covers them all before the screen mode below
    // starts to mix with what is there.
    p.fillRect(img.rect(), base);

    // Screen can only lighten, so overlapping lights add up softly without darkening the base. It
    // stays on for the lines and glints as well.
    p.setCompositionMode(QPainter::CompositionMode_Screen);
    softLight(p, QPointF(w * 0.12, h * 0.10), w * 0.95, kBlue, 0.42);
    softLight(p, QPointF(w * 0.95, h * 0.42), w * 0.70, kCyan, 0.20);
    softLight(p, QPointF(w * 0.30, h * 0.92), w * 0.85, kBlue, 0.22);
    softLight(p, QPointF(w * 0.78, h * 0.05), w * 0.40, kCyan, 0.12);

    // Faint contour lines, like a signal spreading over a map.
    for (int i = 0; i < 9; ++i) {
        QPainterPath wave;
        // The nine lines start from heights between 0.30 and 0.74 of the picture, 630 to 1554
        // pixels when it is 2100 high.
        const double y0 = h * (0.30 + i * 0.055);
        wave.moveTo(-20, y0);
        // Runs 20 pixels past both sides, so that the ends of a line never show.
        for (int x = -20; x <= w + 20; x += 10) {
            const double t = double(x) / w;
            // The two waves together move a line by at most 0.034 of the height, about 71 pixels
            // at 2100. The shift by i keeps neighbouring lines from running parallel.
            wave.lineTo(x, y0 + qSin(t * 5.2 + i * 0.55) * h * 0.022 + qCos(t * 2.1 - i) * h * 0.012);
        }
        QColor line = i % 2 ? kCyan : kBlue;
        // The middle line is the strongest: opacity 0.083 at i = 4, falling to 0.035 at i = 0 and
        // i = 8.
        p.setPen(QPen(withAlpha(line, 0.035 + 0.012 * (4 - qAbs(i - 4))), 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawPath(wave);
    }

    // Sparse glints.
    QRandomGenerator rng(20);
    // The generator has a fixed seed, so a rerun draws the same glints. One more draw inside the
    // loop would move all the glints after it.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 140; ++i) {
        const QPointF at(rng.bounded(w), rng.bounded(h));
        const double r = 0.6 + rng.generateDouble() * 1.6;
        // Two of three glints are cyan and the third nearly white, with opacity from 0.05 up to
        // 0.21.
        p.setBrush(withAlpha(i % 3 ? kCyan : QColor(0xEA, 0xF0, 0xFF), 0.05 + rng.generateDouble() * 0.16));
        p.drawEllipse(at, r, r);
    }

    // Darken the edges so content stays readable.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Needs the normal mode set above, since screen cannot darken. At 1200 by 2100 the radius is
    // 1575 and the first 866 pixels stay clear, so the sides at mid-height, 600 pixels away, are
    // untouched. The bottom corners, about 1300 pixels away, get an opacity near 0.4.
    QRadialGradient vignette(QPointF(w / 2.0, h * 0.45), h * 0.75);
    vignette.setColorAt(0.55, withAlpha(kPage, 0.0));
    vignette.setColorAt(1.0, withAlpha(kPage, 0.65));
    p.fillRect(img.rect(), vignette);

    // A whisper of grain against banding in the dark gradients.
    p.end();
    // The painter has ended by now, so the pixels can be written directly. This seed is fixed too.
    QRandomGenerator grain(7);
    for (int y = 0; y < h; ++y) {
        // RGB32 stores one 32-bit QRgb per pixel, which is what makes this cast valid. Another
        // image format would need another loop.
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Gives -3 to 3. The same step goes to red, green and blue, so the grain changes
            // brightness and hardly the hue; the bounds stop a channel from wrapping round at 0 or
            // 255.
            const int n = int(grain.bounded(7)) - 3;
            const QRgb c = row[x];
            row[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return img;
}

// A rounded shield in unit coordinates (0..1), top at y = 0.
QPainterPath shield(double s)
{
    // The outline is mirrored about x = 0.5: each point on the right has a partner at 1 - x, such
    // as 0.93 and 0.07. Change both sides together. The tip lies at 0.04 and the foot just above
    // 0.96, so a small margin remains inside the square.
    QPainterPath path;
    path.moveTo(0.50 * s, 0.04 * s);
    path.cubicTo(0.64 * s, 0.13 * s, 0.78 * s, 0.16 * s, 0.90 * s, 0.17 * s);
    path.cubicTo(0.92 * s, 0.18 * s, 0.93 * s, 0.19 * s, 0.93 * s, 0.22 * s);
    path.cubicTo(0.93 * s, 0.56 * s, 0.78 * s, 0.80 * s, 0.52 * s, 0.955 * s);
    path.cubicTo(0.51 * s, 0.96 * s, 0.49 * s, 0.96 * s, 0.48 * s, 0.955 * s);
    path.cubicTo(0.22 * s, 0.80 * s, 0.07 * s, 0.56 * s, 0.07 * s, 0.22 * s);
    path.cubicTo(0.07 * s, 0.19 * s, 0.08 * s, 0.18 * s, 0.10 * s, 0.17 * s);
    path.cubicTo(0.22 * s, 0.16 * s, 0.36 * s, 0.13 * s, 0.50 * s, 0.04 * s);
    path.closeSubpath();
    return path;
}

// The "Z" of the mark: two bars joined by a bolt-like diagonal.
QPainterPath zed(double s)
{
    // A single closed outline. Both bars are 0.095 thick, and the two long edges of the diagonal
    // are parallel, each going 0.235 across for 0.21 down, which keeps its width even.
    QPainterPath z;
    z.moveTo(0.30 * s, 0.30 * s);
    z.lineTo(0.70 * s, 0.30 * s);
    z.lineTo(0.70 * s, 0.385 * s);
    z.lineTo(0.465 * s, 0.595 * s);
    z.lineTo(0.70 * s, 0.595 * s);
    z.lineTo(0.64 * s, 0.69 * s);
    z.lineTo(0.30 * s, 0.69 * s);
    z.lineTo(0.30 * s, 0.605 * s);
    z.lineTo(0.535 * s, 0.395 * s);
    z.lineTo(0.36 * s, 0.395 * s);
    z.closeSubpath();
    return z;
}

// Draws the mark for one pixel size, from back to front. Fine detail is left out at small sizes,
// so callers should draw each size anew instead of shrinking a large one.
QImage logoMark(int size, bool glow)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // Clears the undefined pixels of the new image; what is not painted later stays transparent.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // The glow needs room around the shield. At 512 the margin is 51.2 and the shield's square
    // 409.6; the wider glow then reaches 254 of the 256 pixels to either side. Without a glow the
    // square fills the whole image.
    const double pad = glow ? size * 0.10 : 0.0;
    const double s = size - 2 * pad;
    p.translate(pad, pad);

    if (glow) {
        softLight(p, QPointF(s * 0.5, s * 0.55), s * 0.62, kCyan, 0.28);
        softLight(p, QPointF(s * 0.4, s * 0.60), s * 0.50, kBlue, 0.30);
    }

    const QPainterPath body = shield(s);
    // Brand gradient: bottom-left blue to top-right cyan.
    QLinearGradient fill(QPointF(0, s), QPointF(s, 0));
    fill.setColorAt(0.0, kBlue);
    fill.setColorAt(1.0, kCyan);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(body);

    // Leaves highlight and rim out of the 16, 24 and 32 pixel icons.
    if (size >= 48) {
        // Glassy upper highlight, clipped to the shield.
        p.save();
        // The ellipse below reaches from -0.40 to 1.10 of the width, well outside the shield. The
        // save and restore around this keep the clip from cutting what is drawn later.
        p.setClipPath(body);
        QLinearGradient sheen(QPointF(0, 0), QPointF(0, s * 0.6));
        sheen.setColorAt(0.0, QColor(255, 255, 255, 70));
        sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
        QPainterPath top;
        // Its lower edge lies at 0.43 of the height, before the sheen has faded out at 0.6, which
        // leaves a faint curved edge as on glass.
        top.addEllipse(QPointF(s * 0.35, s * -0.05), s * 0.75, s * 0.48);
        p.setBrush(sheen);
        p.drawPath(top);
        p.restore();
        // Inner rim.
        p.setBrush(Qt::NoBrush);
        // The rim is never thinner than one pixel: at 48 pixels 1.2% would be only 0.58.
        p.setPen(QPen(QColor(255, 255, 255, 60), qMax(1.0, s * 0.012)));
        // At 0.92 of the size, a shift of 0.04 centres the rim sideways; 0.035 sets it slightly
        // higher than centred.
        p.drawPath(shield(s * 0.92).translated(s * 0.04, s * 0.035));
    }

    // Soft shadow under the letter, then the letter itself.
    const QPainterPath letter = zed(s);
    if (size >= 32) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(6, 10, 24, 70));
        p.drawPath(letter.translated(0, s * 0.018));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    p.drawPath(letter);
    // Ends painting before the image is handed back, as the painter still exists at the return.
    p.end();
    return img;
}

// --- Reward pictures (campaigns): 256 × 256 with transparency, drawn in the
// product's colours (brand blue and cyan, the reward gold) over a soft glow.

const QColor kGold(0xFF, 0xC5, 0x3D);
const QColor kGoldDeep(0xE0, 0x8A, 0x12);
const QColor kGoldLight(0xFF, 0xE8, 0x9A);

// The limits are painter coordinates, not relative to a shape. Shapes filled with the same brush
// therefore share one run of shading, and beyond the limits the end colours continue.
QLinearGradient vertical(double top, double bottom, const QColor &a, const QColor &b)
{
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    return g;
}

// Starts a picture in place: img is replaced before the painter opens on it, and p is left active,
// smoothed and without a pen. Each caller has to end p before returning img; the callers draw into
// img and don't use the returned copy.
QImage canvas(QPainter &p, QImage &img, const QColor &glow)
{
    img = QImage(256, 256, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    p.begin(&img);
    p.setRenderHint(QPainter::Antialiasing);
    softLight(p, QPointF(128, 136), 124, glow, 0.55);
    p.setPen(Qt::NoPen);
    return img;
}

// A four-pointed sparkle.
void sparkle(QPainter &p, QPointF c, double r, const QColor &colour)
{
    // Each side bends through the centre point, which pulls it inwards and leaves four thin
    // points. It relies on the pen being off and leaves its colour behind as the brush.
    QPainterPath star;
    star.moveTo(c.x(), c.y() - r);
    star.quadTo(c.x(), c.y(), c.x() + r, c.y());
    star.quadTo(c.x(), c.y(), c.x(), c.y() + r);
    star.quadTo(c.x(), c.y(), c.x() - r, c.y());
    star.quadTo(c.x(), c.y(), c.x(), c.y() - r);
    p.setBrush(colour);
    p.drawPath(star);
}

QImage gift()
{
    QImage img;
    QPainter p;
    canvas(p, img, kBlue);
    p.setBrush(vertical(110, 220, QColor(0x4A, 0x86, 0xFF), QColor(0x1E, 0x3F, 0xB8)));
    p.drawRoundedRect(QRectF(52, 112, 152, 108), 14, 14);
    p.setBrush(vertical(84, 124, QColor(0x6F, 0xA0, 0xFF), QColor(0x2F, 0x6B, 0xFF)));
    p.drawRoundedRect(QRectF(40, 86, 176, 40), 12, 12);
    // This gold also fills the bow below. Its gradient starts at 86, so the parts of the bow above
    // that are plain light gold.
    p.setBrush(vertical(86, 220, kGoldLight, kGoldDeep));
    p.drawRect(QRectF(114, 86, 28, 134));
    // The bow.
    QPainterPath bow;
    // Both loops start and end at the knot and mirror each other about x = 128. The dark ellipse
    // drawn afterwards hides where they meet.
    bow.moveTo(128, 88);
    bow.cubicTo(92, 40, 58, 62, 82, 84);
    bow.cubicTo(94, 94, 114, 92, 128, 88);
    bow.cubicTo(164, 40, 198, 62, 174, 84);
    bow.cubicTo(162, 94, 142, 92, 128, 88);
    p.drawPath(bow);
    p.setBrush(kGoldDeep);
    p.drawEllipse(QPointF(128, 88), 11, 10);
    sparkle(p, QPointF(206, 62), 14, kGoldLight);
    sparkle(p, QPointF(48, 58), 9, kCyan);
    p.end();
    return img;
}

QImage trophy()
{
    QImage img;
    QPainter p;
    canvas(p, img, kGold);
    // One gradient over the whole height, so handles, cup, stem and foot are shaded as one piece.
    const QLinearGradient gold = vertical(40, 230, kGoldLight, kGoldDeep);
    // Handles.
    p.setPen(QPen(QBrush(gold), 14, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. Starting at 90
    // gives the left half, starting at -90 the right half.
    p.drawArc(QRectF(42, 62, 64, 70), 90 * 16, 180 * 16);
    p.drawArc(QRectF(150, 62, 64, 70), -90 * 16, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(gold);
    QPainterPath cup;
    cup.moveTo(70, 52);
    cup.lineTo(186, 52);
    cup.cubicTo(186, 120, 164, 150, 128, 156);
    cup.cubicTo(92, 150, 70, 120, 70, 52);
    p.drawPath(cup);
    p.drawRect(QRectF(118, 150, 20, 34));
    p.drawRoundedRect(QRectF(84, 182, 88, 18), 6, 6);
    p.setBrush(vertical(198, 226, QColor(0x3A, 0x5C, 0xD8), QColor(0x1A, 0x2E, 0x7A)));
    p.drawRoundedRect(QRectF(72, 198, 112, 26), 8, 8);
    // A star on the cup and a shine.
    p.setBrush(withAlpha(QColor(Qt::white), 0.85));
    p.drawRoundedRect(QRectF(86, 62, 12, 52), 6, 6);
    sparkle(p, QPointF(140, 96), 18, QColor(0xFF, 0xF6, 0xD8));
    sparkle(p, QPointF(204, 40), 11, kGoldLight);
    p.end();
    return img;
}

QImage coin()
{
    QImage img;
    QPainter p;
    canvas(p, img, kGold);
    p.setBrush(kGoldDeep);
    // The darker disc is 2 pixels larger and sits 8 lower than the face, so 10 pixels of it show
    // at the bottom as the coin's edge.
    p.drawEllipse(QPointF(128, 136), 86, 86);
    QRadialGradient face(QPointF(108, 110), 100);
    face.setColorAt(0, kGoldLight);
    face.setColorAt(1, kGold);
    p.setBrush(face);
    p.drawEllipse(QPointF(128, 128), 84, 84);
    p.setPen(QPen(withAlpha(kGoldDeep, 0.7), 5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(128, 128), 62, 62);
    p.setPen(Qt::NoPen);
    // A five-pointed star.
    QPainterPath star;
    // Ten corners 36 degrees apart alternate between radius 42 and 18. Since y grows downwards,
    // -90 degrees points up, and the first corner is at (128, 88).
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? 18 : 42;
        const double a = -M_PI / 2 + i * M_PI / 5;
        const QPointF at(128 + r * qCos(a), 130 + r * qSin(a));
        if (i == 0)
            star.moveTo(at);
        else
            star.lineTo(at);
    }
    star.closeSubpath();
    p.setBrush(kGoldDeep);
    p.drawPath(star);
    sparkle(p, QPointF(196, 60), 14, QColor(0xFF, 0xF6, 0xD8));
    p.end();
    return img;
}

QImage diamond()
{
    QImage img;
    QPainter p;
    canvas(p, img, kCyan);
    // Neighbouring facets use the same corner points, so moving one here keeps them joined. The
    // point (128, 120), where the inner facets meet, is written out in each of them.
    const QPointF tl(60, 92), tr(196, 92), l(34, 120), r(222, 120), bottom(128, 224), t1(96, 58), t2(160, 58);
    auto facet = [&](std::initializer_list<QPointF> points, const QColor &c) {
        QPolygonF poly;
        for (const QPointF &pt : points)
            poly << pt;
        p.setBrush(c);
        p.drawPolygon(poly);
    };
    facet({t1, t2, tr, tl}, QColor(0xA5, 0xF3, 0xFC));
    facet({tl, t1, l}, QColor(0x67, 0xE8, 0xF9));
    facet({tr, t2, r}, QColor(0x22, 0xD3, 0xEE));
    // Facets to the right get deeper blues than those to the left, as if lit from the left.
    facet({l, tl, QPointF(128, 120)}, QColor(0x5E, 0xB8, 0xFF));
    facet({tl, tr, QPointF(128, 120)}, QColor(0x7D, 0xD3, 0xFC));
    facet({tr, r, QPointF(128, 120)}, QColor(0x38, 0x8B, 0xFF));
    facet({l, QPointF(128, 120), bottom}, QColor(0x2F, 0x6B, 0xFF));
    facet({QPointF(128, 120), r, bottom}, QColor(0x1E, 0x4F, 0xD8));
    sparkle(p, QPointF(92, 78), 12, QColor(Qt::white));
    sparkle(p, QPointF(208, 52), 12, kCyan);
    p.end();
    return img;
}

QImage crown()
{
    QImage img;
    QPainter p;
    canvas(p, img, kGold);
    QPainterPath body;
    body.moveTo(44, 196);
    body.lineTo(36, 86);
    body.lineTo(88, 132);
    body.lineTo(128, 58);
    body.lineTo(168, 132);
    body.lineTo(220, 86);
    body.lineTo(212, 196);
    body.closeSubpath();
    p.setBrush(vertical(58, 196, kGoldLight, kGoldDeep));
    p.drawPath(body);
    // The band overlaps the body, which ends at 196, and covers its straight lower edge.
    p.setBrush(vertical(188, 216, kGold, kGoldDeep));
    p.drawRoundedRect(QRectF(40, 188, 176, 28), 8, 8);
    p.setBrush(kGoldLight);
    // Each ball is centred 2 pixels above its point of the crown.
    for (const QPointF &tip : {QPointF(36, 84), QPointF(128, 56), QPointF(220, 84)})
        p.drawEllipse(tip, 11, 11);
    p.setBrush(kCyan);
    p.drawEllipse(QPointF(128, 160), 14, 14);
    p.setBrush(QColor(0xF4, 0x3F, 0x5E));
    p.drawEllipse(QPointF(84, 166), 9, 9);
    p.drawEllipse(QPointF(172, 166), 9, 9);
    sparkle(p, QPointF(204, 44), 12, QColor(0xFF, 0xF6, 0xD8));
    p.end();
    return img;
}

QImage chest()
{
    QImage img;
    QPainter p;
    canvas(p, img, kGold);
    // Light from inside.
    softLight(p, QPointF(128, 100), 80, kGoldLight, 0.8);
    // Body and lid cover most of the inner light drawn just before; it remains visible only above
    // the lid.
    p.setBrush(vertical(120, 220, QColor(0x8A, 0x4B, 0x1E), QColor(0x5A, 0x2E, 0x10)));
    p.drawRoundedRect(QRectF(40, 118, 176, 102), 12, 12);
    QPainterPath lid;
    lid.moveTo(40, 124);
    lid.lineTo(40, 96);
    // The control points at 56 are not reached: the lid's highest point is at y = 66.
    lid.cubicTo(40, 56, 216, 56, 216, 96);
    lid.lineTo(216, 124);
    lid.closeSubpath();
    p.setBrush(vertical(60, 124, QColor(0xA8, 0x62, 0x2A), QColor(0x7A, 0x40, 0x18)));
    p.drawPath(lid);
    p.setBrush(vertical(60, 220, kGoldLight, kGoldDeep));
    p.drawRect(QRectF(40, 116, 176, 12));
    p.drawRect(QRectF(62, 70, 14, 150));
    p.drawRect(QRectF(180, 70, 14, 150));
    p.drawRoundedRect(QRectF(112, 112, 32, 40), 6, 6);
    p.setBrush(QColor(0x5A, 0x2E, 0x10));
    p.drawEllipse(QPointF(128, 128), 5, 5);
    sparkle(p, QPointF(128, 44), 16, QColor(0xFF, 0xF6, 0xD8));
    sparkle(p, QPointF(200, 54), 10, kGoldLight);
    p.end();
    return img;
}

QImage rocket()
{
    QImage img;
    QPainter p;
    canvas(p, img, kCyan);
    // Turns everything that follows by 40 degrees clockwise about the centre (128, 128), so the
    // rocket can be described upright.
    p.translate(128, 128);
    p.rotate(40);
    p.translate(-128, -128);
    // Flame.
    QPainterPath flame;
    // The flame starts at 178 and the body, drawn later, ends at 182, so no gap opens between
    // them. The body hides the inner edges of the fins in the same way.
    flame.moveTo(108, 178);
    flame.cubicTo(110, 214, 124, 236, 128, 246);
    flame.cubicTo(132, 236, 146, 214, 148, 178);
    flame.closeSubpath();
    p.setBrush(vertical(178, 246, QColor(0xFF, 0xE0, 0x6A), QColor(0xFF, 0x6A, 0x1A)));
    p.drawPath(flame);
    // Fins.
    p.setBrush(vertical(140, 196, QColor(0x38, 0x8B, 0xFF), QColor(0x1E, 0x3F, 0xB8)));
    QPainterPath fins;
    fins.moveTo(98, 130);
    fins.lineTo(70, 184);
    fins.lineTo(104, 176);
    fins.closeSubpath();
    fins.moveTo(158, 130);
    fins.lineTo(186, 184);
    fins.lineTo(152, 176);
    fins.closeSubpath();
    p.drawPath(fins);
    // Body.
    QPainterPath body;
    body.moveTo(128, 22);
    body.cubicTo(176, 60, 170, 140, 156, 182);
    body.lineTo(100, 182);
    body.cubicTo(86, 140, 80, 60, 128, 22);
    QLinearGradient side(96, 0, 164, 0);
    side.setColorAt(0, QColor(0xF4, 0xF7, 0xFF));
    side.setColorAt(1, QColor(0xB8, 0xC6, 0xE8));
    p.setBrush(side);
    p.drawPath(body);
    p.setBrush(QColor(0x1E, 0x3F, 0xB8));
    p.drawEllipse(QPointF(128, 96), 22, 22);
    p.setBrush(vertical(76, 118, QColor(0xA5, 0xF3, 0xFC), kCyan));
    p.drawEllipse(QPointF(128, 96), 15, 15);
    // Back to plain picture coordinates, or the sparkles would be turned with the rocket.
    p.resetTransform();
    sparkle(p, QPointF(52, 64), 12, kCyan);
    sparkle(p, QPointF(212, 200), 9, QColor(Qt::white));
    p.end();
    return img;
}

QImage rewardShield()
{
    QImage img;
    QPainter p;
    canvas(p, img, kBlue);
    // Centres the 200 pixel shield sideways, 28 on each side. The tick's points below are counted
    // from this new origin.
    p.translate(28, 24);
    p.setBrush(vertical(0, 200, QColor(0x5E, 0xB8, 0xFF), QColor(0x1E, 0x3F, 0xB8)));
    p.drawPath(shield(200));
    p.setPen(QPen(QColor(Qt::white), 18, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(62, 104);
    tick.lineTo(90, 132);
    tick.lineTo(142, 78);
    p.drawPath(tick);
    p.end();
    return img;
}

// Encodes into memory, because icoFile must know the length of each image before it writes the
// directory.
QByteArray png(const QImage &img)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return data;
}

// Low byte first, as icon files require: 256 becomes 00 01.
void put16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

// A Windows icon file holding PNG-compressed images.
QByteArray icoFile(const QList<int> &sizes)
{
    // All images are made first, since the directory in front of them lists their lengths and
    // positions.
    QList<QByteArray> images;
    for (int size : sizes)
        images.append(png(logoMark(size, false)));
    QByteArray out;
    // The icon header: a reserved 0, type 1 for an icon, then the number of images.
    put16(out, 0);
    put16(out, 1);
    put16(out, quint16(sizes.size()));
    // The image data starts after the 6-byte header and 16 bytes per entry: 118 for seven sizes.
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (int i = 0; i < sizes.size(); ++i) {
        // Width and height have one byte each, and 0 stands for 256.
        out.append(char(sizes[i] >= 256 ? 0 : sizes[i]));
        out.append(char(sizes[i] >= 256 ? 0 : sizes[i]));
        // No palette, then a reserved byte; after them one colour plane and 32 bits per pixel.
        out.append(char(0));
        out.append(char(0));
        put16(out, 1);
        put16(out, 32);
        put32(out, quint32(images[i].size()));
        put32(out, offset);
        // Moves on by the length just listed: an image of 500 bytes at 118 puts the next one at
        // 618. The images must be appended below in this same order.
        offset += quint32(images[i].size());
    }
    for (const auto &image : images)
        out.append(image);
    return out;
}

} // namespace

// Takes the image folder and the rewards folder as optional arguments. Both must exist already, as
// saving does not create folders.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // Drawn once for both background files. 1200 by 2100 and 512 by 896 are both 4 to 7, so the
    // smaller copy is not distorted.
    const QImage back = background(1200, 2100);
    bool ok = back.save(dir + "/bg.jpg", "JPG", 86);
    // A smaller copy for windows up to 512 pixels wide (most starts): the
    // size the default window asks for, so that it is decoded as it is, a
    // fifth of the pixels of the full one.
    ok = back.scaled(512, 896, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(dir + "/bg_512.jpg", "JPG", 86)
        && ok;
    // The save stands before "&& ok" so that it runs even after an earlier failure; the other way
    // round, one failed file would skip the rest.
    ok = logoMark(512, true).save(dir + "/logo_mark.png", "PNG") && ok;
    // Drawn again at half the size for the mark shown up to 256 pixels (the
    // splash's 190 at a scale of one): a quarter of the pixels to decode.
    ok = logoMark(256, true).save(dir + "/logo_mark_256.png", "PNG") && ok;
    ok = logoMark(256, false).save(dir + "/app_icon.png", "PNG") && ok;
    QFile ico(dir + "/app.ico");
    // The icon is drawn only if the file could be opened.
    ok = ico.open(QIODevice::WriteOnly) && ico.write(icoFile({16, 24, 32, 48, 64, 128, 256})) > 0 && ok;
    // The campaigns' reward pictures, as WebP.
    const QString rewardsDir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir + QStringLiteral("/../rewards");
    // The names become the file names. All eight pictures are drawn before the first is saved.
    // Saving as WebP depends on Qt's WebP plugin; without it each save fails.
    const QList<std::pair<const char *, QImage>> rewards{
        {"gift", gift()},   {"trophy", trophy()}, {"coin", coin()},     {"diamond", diamond()},
        {"crown", crown()}, {"chest", chest()},   {"rocket", rocket()}, {"shield", rewardShield()}};
    for (const auto &[name, image] : rewards)
        ok = image.save(rewardsDir + QStringLiteral("/%1.webp").arg(QLatin1String(name)), "WEBP", 90) && ok;
    // One failed file is enough for exit status 1, though the others may have been written.
    return ok ? 0 : 1;
}
