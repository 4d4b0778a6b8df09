#pragma once

#include <QQuickImageProvider>

namespace zorvik {

// Round country flags: "image://flags/de" draws assets/flags/de.svg into a
// circle (a QPainter clip; Qt SVG ignores the files' own masks). Unknown
// codes give an empty image.
class FlagProvider : public QQuickImageProvider {
public:
    FlagProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
    static void install(class QQmlEngine *engine);
};

} // namespace zorvik
