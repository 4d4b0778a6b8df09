#include "backdrop_provider.h"

#include <QImageReader>
#include <QMutex>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSGTexture>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zorvik {

namespace {

constexpr int kFullWidth = 1200; // bg.jpg is 1200 × 2100; bg_512.jpg 512 × 896
constexpr int kFullHeight = 2100;
constexpr int kSmallWidth = 512;

// Decodes once, and keeps nothing once uploaded. Qt asks a loaded picture's
// factory for its image right away (for its colour space), before the scene
// graph asks for the texture: the picture decoded then is handed on to the
// texture and dropped with the upload instead of being decoded again.
class BackdropTexture : public QQuickTextureFactory {
public:
    explicit BackdropTexture(QSize size)
        : size_(size)
    {
    }
    QSGTexture *createTexture(QQuickWindow *window) const override
    {
        QImage picture;
        {
            QMutexLocker lock(&mutex_);
            picture = std::exchange(pending_, QImage());
            uploaded_ = true;
        }
        if (picture.isNull())
            picture = BackdropProvider::decode(size_);
        return picture.isNull() ? nullptr : window->createTextureFromImage(picture);
    }
    QSize textureSize() const override { return size_; }
    int textureByteCount() const override { return size_.width() * size_.height() * 4; }
    QImage image() const override
    {
        QMutexLocker lock(&mutex_);
        if (uploaded_)
            return BackdropProvider::decode(size_); // not kept: the texture has it
        if (pending_.isNull())
            pending_ = BackdropProvider::decode(size_);
        return pending_;
    }

private:
    QSize size_;
    mutable QMutex mutex_;
    mutable QImage pending_; // decoded, not yet uploaded
    mutable bool uploaded_ = false;
};

} // namespace

BackdropProvider::BackdropProvider()
    : QQuickImageProvider(QQuickImageProvider::Texture)
{
}

void BackdropProvider::install(QQmlEngine *engine)
{
    if (!engine->imageProvider(QStringLiteral("backdrop")))
        engine->addImageProvider(QStringLiteral("backdrop"), new BackdropProvider);
}

QSize BackdropProvider::parse(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,4})x(\\d{1,4})$"));
    const QRegularExpressionMatch match = pattern.match(id);
    if (!match.hasMatch())
        return {};
    const int w = match.captured(1).toInt();
    const int h = match.captured(2).toInt();
    if (w < 1 || h < 1 || w > 4096 || h > 4096)
        return {};
    return {w, h};
}

QString BackdropProvider::sourceFor(QSize target)
{
    const double cover = std::max(double(target.width()) / kFullWidth, double(target.height()) / kFullHeight);
    return kFullWidth * cover <= kSmallWidth ? QStringLiteral(":/assets/images/bg_512.jpg")
                                             : QStringLiteral(":/assets/images/bg.jpg");
}

QImage BackdropProvider::decode(QSize target)
{
    if (!target.isValid() || target.isEmpty())
        return {};
    QImageReader reader(sourceFor(target));
    const QSize source = reader.size();
    if (!source.isValid())
        return {};
    // Scaled to cover, then the middle cut out; the reader does both while
    // decoding, so no full-size copy is made. The default window asks for
    // the small copy's own size, which is decoded as it is.
    const double cover = std::max(double(target.width()) / source.width(), double(target.height()) / source.height());
    const QSize scaled(std::max(target.width(), int(std::ceil(source.width() * cover))),
                       std::max(target.height(), int(std::ceil(source.height() * cover))));
    if (scaled != source)
        reader.setScaledSize(scaled);
    if (scaled != target)
        reader.setScaledClipRect(
            QRect(QPoint((scaled.width() - target.width()) / 2, (scaled.height() - target.height()) / 2), target));
    QImage picture = reader.read();
    if (picture.isNull())
        return {};
    if (picture.size() != target)
        picture = picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The layout the texture takes as it is (no converted copy at upload).
    picture.convertTo(QImage::Format_RGBX8888);
    return picture;
}

QQuickTextureFactory *BackdropProvider::requestTexture(const QString &id, QSize *size, const QSize &)
{
    const QSize target = parse(id);
    if (size)
        *size = target;
    if (!target.isValid())
        return nullptr;
    return new BackdropTexture(target);
}

} // namespace zorvik
