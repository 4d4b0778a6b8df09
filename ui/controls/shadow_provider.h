#pragma once

#include <QQuickImageProvider>

namespace zorvik {

// Soft shadows of rounded boxes, blurred once on the CPU instead of by a
// shader every frame: "image://shadow/WxH/CORNER/RADIUS/AARRGGBB" is the
// shadow of a W x H box with rounded corners, blurred as a Gaussian drop
// shadow of that radius (deviation (radius + 1) / 3.3333), in the colour
// given; the image is the box grown by the radius on every side. Sizes are
// in device-independent pixels; the requested size scales them.
class ShadowProvider : public QQuickImageProvider {
public:
    ShadowProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
    static void install(class QQmlEngine *engine);
    // The same drawing, for tests.
    static QImage render(QSizeF box, qreal corner, int radius, const QColor &color, qreal scale);
};

} // namespace zorvik
