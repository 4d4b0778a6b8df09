#include "picture_provider.h"

#include <QFile>
#include <QImageReader>
#include <QQmlEngine>
#include <QRegularExpression>

namespace zorvik {

namespace {
constexpr int kSmallSide = 256; // the side of the smaller copies
} // namespace

PictureProvider::PictureProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

void PictureProvider::install(QQmlEngine *engine)
{
    if (!engine->imageProvider(QStringLiteral("picture")))
        engine->addImageProvider(QStringLiteral("picture"), new PictureProvider);
}

QString PictureProvider::sourceFor(const QString &name, QSize fit)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9_]{1,64}$"));
    if (!pattern.match(name).hasMatch())
        return {};
    if (fit.isValid() && !fit.isEmpty() && fit.width() <= kSmallSide && fit.height() <= kSmallSide) {
        QString small = QStringLiteral(":/assets/images/%1_%2.png").arg(name).arg(kSmallSide);
        if (QFile::exists(small))
            return small;
    }
    return QStringLiteral(":/assets/images/%1.png").arg(name);
}

QImage PictureProvider::read(const QString &name, QSize fit)
{
    const QString path = sourceFor(name, fit);
    if (path.isEmpty())
        return {};
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    const QSize source = reader.size();
    if (!source.isValid())
        return {};
    if (fit.isValid() && !fit.isEmpty() && (source.width() > fit.width() || source.height() > fit.height()))
        reader.setScaledSize(source.scaled(fit, Qt::KeepAspectRatio));
    return reader.read();
}

QImage PictureProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    QImage picture = read(id, requestedSize);
    if (size)
        *size = picture.size();
    return picture;
}

} // namespace zorvik
