#include "gradient_provider.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace zorvik {

GradientProvider::GradientProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

void GradientProvider::install(QQmlEngine *engine)
{
    if (!engine->imageProvider(QStringLiteral("gradient")))
        engine->addImageProvider(QStringLiteral("gradient"), new GradientProvider);
}

QImage GradientProvider::render(QSizeF box, qreal corner, const QColor &from, const QColor &middle, const QColor &to,
                                qreal scale)
{
    const int width = int(std::ceil(box.width() * scale));
    const int height = int(std::ceil(box.height() * scale));
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return QImage();
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    // The box's own size in pixels, whatever the rounding up added.
    const qreal w = box.width() * scale, h = box.height() * scale;
    const qreal r = std::clamp(corner * scale, 0.0, std::min(w, h) / 2);
    QLinearGradient fill(QPointF(0, h), QPointF(w, 0));
    fill.setColorAt(0, from);
    fill.setColorAt(0.5, middle);
    fill.setColorAt(1, to);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, w, h), r, r);
    painter.fillPath(path, fill);
    return out;
}

QImage GradientProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // WxH/CORNER/FROM/MIDDLE/TO
    const QStringList parts = id.split(u'/');
    const QStringList dims = parts.value(0).split(u'x');
    const qreal w = dims.value(0).toDouble(), h = dims.value(1).toDouble();
    bool cornerOk = false;
    const qreal corner = parts.value(1).toDouble(&cornerOk);
    const auto colour = [&parts](int i) {
        const QString digits = parts.value(i);
        return digits.size() == 6 || digits.size() == 8 ? QColor(u'#' + digits) : QColor();
    };
    const QColor from = colour(2), middle = colour(3), to = colour(4);
    QImage image;
    if (parts.size() == 5 && dims.size() == 2 && w > 0 && h > 0 && cornerOk && corner >= 0 && from.isValid()
        && middle.isValid() && to.isValid()) {
        const qreal scale = requestedSize.width() > 0 ? requestedSize.width() / w : 1.0;
        image = render(QSizeF(w, h), corner, from, middle, to, std::clamp(scale, 0.25, 4.0));
    }
    if (size)
        *size = image.size();
    return image;
}

} // namespace zorvik
