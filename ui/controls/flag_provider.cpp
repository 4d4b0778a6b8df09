#include "flag_provider.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QSvgRenderer>

namespace zorvik {

FlagProvider::FlagProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

void FlagProvider::install(QQmlEngine *engine)
{
    if (!engine->imageProvider(QStringLiteral("flags")))
        engine->addImageProvider(QStringLiteral("flags"), new FlagProvider);
}

QImage FlagProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QString code = id.section(u'/', 0, 0).toLower();
    const int side =
        std::max(8, requestedSize.isValid() ? std::max(requestedSize.width(), requestedSize.height()) : 64);
    if (size)
        *size = QSize(side, side);
    const QString path = QStringLiteral(":/assets/flags/%1.svg").arg(code);
    if (code.size() != 2 || !QFile::exists(path))
        return QImage();
    QSvgRenderer renderer(path);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, side, side));
    painter.setClipPath(circle);
    renderer.render(&painter, QRectF(0, 0, side, side));
    return image;
}

} // namespace zorvik
