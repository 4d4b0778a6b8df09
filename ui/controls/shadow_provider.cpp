#include "shadow_provider.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>

#include <cmath>
#include <vector>

namespace zorvik {

namespace {

// One pass of a separable Gaussian over rows (or, through `stride`, columns).
void blurLine(const float *in, float *out, int n, int step, const std::vector<float> &kernel)
{
    const int half = int(kernel.size() / 2);
    for (int i = 0; i < n; ++i) {
        float sum = 0;
        for (int k = -half; k <= half; ++k) {
            const int j = i + k;
            const int at = k + half;
            if (j >= 0 && j < n)
                sum += in[j * step] * kernel[size_t(at)];
        }
        out[i * step] = sum;
    }
}

} // namespace

ShadowProvider::ShadowProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

void ShadowProvider::install(QQmlEngine *engine)
{
    if (!engine->imageProvider(QStringLiteral("shadow")))
        engine->addImageProvider(QStringLiteral("shadow"), new ShadowProvider);
}

QImage ShadowProvider::render(QSizeF box, qreal corner, int radius, const QColor &color, qreal scale)
{
    const int pad = radius;
    const int width = int(std::ceil((box.width() + 2 * pad) * scale));
    const int height = int(std::ceil((box.height() + 2 * pad) * scale));
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return QImage();
    // The box's coverage, antialiased.
    QImage shape(width, height, QImage::Format_Alpha8);
    shape.fill(0);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(pad * scale, pad * scale, box.width() * scale, box.height() * scale), corner * scale,
                            corner * scale);
        painter.fillPath(path, Qt::white);
    }
    // Blurred, across then down.
    const float deviation = float((radius + 1) / 3.3333 * scale);
    const int half = std::max(1, int(std::ceil(radius * scale)));
    std::vector<float> kernel(size_t(2 * half + 1));
    float total = 0;
    for (int k = -half; k <= half; ++k) {
        const int at = k + half;
        total += kernel[size_t(at)] = std::exp(-float(k * k) / (2 * deviation * deviation));
    }
    for (float &v : kernel)
        v /= total;
    std::vector<float> a(size_t(width) * size_t(height)), b(a.size());
    for (int y = 0; y < height; ++y) {
        const uchar *line = shape.constScanLine(y);
        for (int x = 0; x < width; ++x)
            a[size_t(y) * size_t(width) + size_t(x)] = line[x] / 255.0f;
    }
    for (int y = 0; y < height; ++y)
        blurLine(&a[size_t(y) * size_t(width)], &b[size_t(y) * size_t(width)], width, 1, kernel);
    for (int x = 0; x < width; ++x)
        blurLine(&b[size_t(x)], &a[size_t(x)], height, width, kernel);
    // Coloured, premultiplied.
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    const float alpha = float(color.alphaF());
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float coverage = std::clamp(a[size_t(y) * size_t(width) + size_t(x)], 0.0f, 1.0f) * alpha;
            line[x] = qRgba(int(std::lround(color.red() * coverage)), int(std::lround(color.green() * coverage)),
                            int(std::lround(color.blue() * coverage)), int(std::lround(255 * coverage)));
        }
    }
    return out;
}

QImage ShadowProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // WxH/CORNER/RADIUS/AARRGGBB
    const QStringList parts = id.split(u'/');
    const QStringList dims = parts.value(0).split(u'x');
    const qreal w = dims.value(0).toDouble(), h = dims.value(1).toDouble();
    const qreal corner = parts.value(1).toDouble();
    const int radius = std::clamp(parts.value(2).toInt(), 0, 64);
    const QColor color(u'#' + parts.value(3));
    if (parts.size() != 4 || dims.size() != 2 || w <= 0 || h <= 0 || !color.isValid()) {
        if (size)
            *size = QSize();
        return QImage();
    }
    const qreal logicalWidth = w + 2 * radius;
    const qreal scale = requestedSize.width() > 0 ? requestedSize.width() / logicalWidth : 1.0;
    QImage image = render(QSizeF(w, h), corner, radius, color, std::clamp(scale, 0.25, 4.0));
    if (size)
        *size = image.size();
    return image;
}

} // namespace zorvik
