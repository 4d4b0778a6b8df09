#pragma once

#include <QColor>
#include <QQuickImageProvider>

namespace zorvik {

// Rounded boxes filled with a three-stop linear gradient that runs from the
// bottom-left corner to the top-right one, painted once on the CPU:
// "image://gradient/WxH/CORNER/FROM/MIDDLE/TO", the colours as hex digits
// (RRGGBB or AARRGGBB). Sizes are in device-independent pixels; the
// requested size scales them. A textured rectangle costs the scene graph
// what the window's other pictures cost, where a filled shape needs its own
// triangulation and a gradient program of its own.
class GradientProvider : public QQuickImageProvider {
public:
    GradientProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
    static void install(class QQmlEngine *engine);
    // The same drawing, for tests; a null image for a size out of range.
    static QImage render(QSizeF box, qreal corner, const QColor &from, const QColor &middle, const QColor &to,
                         qreal scale);
};

} // namespace zorvik
