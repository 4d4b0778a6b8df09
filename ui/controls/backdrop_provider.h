#pragma once

#include <QQuickImageProvider>

namespace zorvik {

// The background picture as a texture of exactly the pixels it covers:
// "image://backdrop/WxH" is the picture scaled to cover W × H device pixels
// and cropped to them at the centre. The texture is made from a picture
// decoded for it and dropped once uploaded, so nothing of it stays in the
// program's memory beside the texture; windows up to 512 pixels wide are
// decoded from the picture's small copy.
class BackdropProvider : public QQuickImageProvider {
public:
    BackdropProvider();
    QQuickTextureFactory *requestTexture(const QString &id, QSize *size, const QSize &requestedSize) override;
    static void install(class QQmlEngine *engine);

    // W × H from an id, within 1..4096 each; invalid otherwise.
    static QSize parse(const QString &id);
    // The picture covering `target`, centred; RGBX, ready for upload.
    static QImage decode(QSize target);
    // The file decoded for `target`.
    static QString sourceFor(QSize target);
};

} // namespace zorvik
