#include "support_picture_provider.h"

#include "app_state/support_pictures.h"

#include <QBuffer>
#include <QImageReader>
#include <QQmlEngine>
#include <QUrl>

#include <algorithm>

namespace zorvik {

SupportPictureProvider::SupportPictureProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

void SupportPictureProvider::install(QQmlEngine *engine)
{
    if (!engine->imageProvider(QStringLiteral("support")))
        engine->addImageProvider(QStringLiteral("support"), new SupportPictureProvider);
}

QImage SupportPictureProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // Only the signed-in user's pictures.
    const QString owner = QUrl::fromPercentEncoding(id.section(u'/', 0, 0).toLatin1());
    bool ok = false;
    const qint64 message = id.section(u'/', 1, 1).toLongLong(&ok);
    SupportPictures &pictures = SupportPictures::instance();
    if (!ok || owner != pictures.owner())
        return QImage();
    std::optional<SupportPictures::Picture> picture = pictures.find(message);
    if (!picture)
        return QImage();
    QBuffer buffer(&picture->bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    if (full.isValid() && full.width() > 0 && full.height() > 0) {
        // Decoded at the size shown (proportions kept), never above the
        // file's own, and never above kMaxSide on a side: a picture asked
        // for at its full size (the viewer) would otherwise be refused
        // beyond Qt's decoding limit and show nothing.
        const double byWidth = requestedSize.width() > 0 ? double(requestedSize.width()) / full.width() : 0.0;
        const double byHeight = requestedSize.height() > 0 ? double(requestedSize.height()) / full.height() : 0.0;
        // Enough to cover what was asked for.
        const double bound = double(kMaxSide) / std::max(full.width(), full.height());
        const double scale = std::min({1.0, bound, byWidth > 0 || byHeight > 0 ? std::max(byWidth, byHeight) : 1.0});
        if (scale < 1.0)
            reader.setScaledSize(
                QSize(std::max(1, int(full.width() * scale)), std::max(1, int(full.height() * scale))));
    }
    QImage image = reader.read();
    if (size)
        *size = image.size();
    return image;
}

} // namespace zorvik
