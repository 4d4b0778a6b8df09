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

const QColor kPage(0x06, 0x0A, 0x18);
const QColor kNavy(0x0B, 0x16, 0x36);
const QColor kBlue(0x2F, 0x6B, 0xFF);
const QColor kCyan(0x22, 0xD3, 0xEE);

QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(a);
    return c;
}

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

QImage background(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient base(0, 0, 0, h);
    base.setColorAt(0.0, kNavy);
    base.setColorAt(0.55, kPage);
    base.setColorAt(1.0, QColor(0x08, 0x0F, 0x26));
    p.fillRect(img.rect(), base);

    p.setCompositionMode(QPainter::CompositionMode_Screen);
    softLight(p, QPointF(w * 0.12, h * 0.10), w * 0.95, kBlue, 0.42);
    softLight(p, QPointF(w * 0.95, h * 0.42), w * 0.70, kCyan, 0.20);
    softLight(p, QPointF(w * 0.30, h * 0.92), w * 0.85, kBlue, 0.22);
    softLight(p, QPointF(w * 0.78, h * 0.05), w * 0.40, kCyan, 0.12);

    // Faint contour lines, like a signal spreading over a map.
    for (int i = 0; i < 9; ++i) {
        QPainterPath wave;
        const double y0 = h * (0.30 + i * 0.055);
        wave.moveTo(-20, y0);
        for (int x = -20; x <= w + 20; x += 10) {
            const double t = double(x) / w;
            wave.lineTo(x, y0 + qSin(t * 5.2 + i * 0.55) * h * 0.022 + qCos(t * 2.1 - i) * h * 0.012);
        }
        QColor line = i % 2 ? kCyan : kBlue;
        p.setPen(QPen(withAlpha(line, 0.035 + 0.012 * (4 - qAbs(i - 4))), 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawPath(wave);
    }

    // Sparse glints.
    QRandomGenerator rng(20);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 140; ++i) {
        const QPointF at(rng.bounded(w), rng.bounded(h));
        const double r = 0.6 + rng.generateDouble() * 1.6;
        p.setBrush(withAlpha(i % 3 ? kCyan : QColor(0xEA, 0xF0, 0xFF), 0.05 + rng.generateDouble() * 0.16));
        p.drawEllipse(at, r, r);
    }

    // Darken the edges so content stays readable.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QRadialGradient vignette(QPointF(w / 2.0, h * 0.45), h * 0.75);
    vignette.setColorAt(0.55, withAlpha(kPage, 0.0));
    vignette.setColorAt(1.0, withAlpha(kPage, 0.65));
    p.fillRect(img.rect(), vignette);

    // A whisper of grain against banding in the dark gradients.
    p.end();
    QRandomGenerator grain(7);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = int(grain.bounded(7)) - 3;
            const QRgb c = row[x];
            row[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255),
                          qBound(0, qBlue(c) + n, 255));
        }
    }
    return img;
}

// A rounded shield in unit coordinates (0..1), top at y = 0.
QPainterPath shield(double s)
{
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

QImage logoMark(int size, bool glow)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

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

    if (size >= 48) {
        // Glassy upper highlight, clipped to the shield.
        p.save();
        p.setClipPath(body);
        QLinearGradient sheen(QPointF(0, 0), QPointF(0, s * 0.6));
        sheen.setColorAt(0.0, QColor(255, 255, 255, 70));
        sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
        QPainterPath top;
        top.addEllipse(QPointF(s * 0.35, s * -0.05), s * 0.75, s * 0.48);
        p.setBrush(sheen);
        p.drawPath(top);
        p.restore();
        // Inner rim.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 60), qMax(1.0, s * 0.012)));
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
    p.end();
    return img;
}

QByteArray png(const QImage &img)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return data;
}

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
    QList<QByteArray> images;
    for (int size : sizes)
        images.append(png(logoMark(size, false)));
    QByteArray out;
    put16(out, 0);
    put16(out, 1);
    put16(out, quint16(sizes.size()));
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (int i = 0; i < sizes.size(); ++i) {
        out.append(char(sizes[i] >= 256 ? 0 : sizes[i]));
        out.append(char(sizes[i] >= 256 ? 0 : sizes[i]));
        out.append(char(0));
        out.append(char(0));
        put16(out, 1);
        put16(out, 32);
        put32(out, quint32(images[i].size()));
        put32(out, offset);
        offset += quint32(images[i].size());
    }
    for (const auto &image : images)
        out.append(image);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    bool ok = background(1200, 2100).save(dir + "/bg.jpg", "JPG", 86);
    ok = logoMark(512, true).save(dir + "/logo_mark.png", "PNG") && ok;
    ok = logoMark(256, false).save(dir + "/app_icon.png", "PNG") && ok;
    QFile ico(dir + "/app.ico");
    ok = ico.open(QIODevice::WriteOnly) && ico.write(icoFile({16, 24, 32, 48, 64, 128, 256})) > 0 && ok;
    return ok ? 0 : 1;
}
