#pragma once

#include <QQuickImageProvider>

namespace zorvik {

// The program's own PNG pictures: "image://picture/NAME" is
// ":/assets/images/NAME.png", scaled down to fit the requested size, or,
// for sizes up to 256 pixels, its smaller copy NAME_256.png if there is one
// (a quarter of the pixels to decode for a mark of 190). They
// are decoded as PNG straight away: a reader left to guess the format asks
// every image plugin of the system whether it knows the file first, which
// loads them all (ten libraries, 5 ms) for pictures whose format is known.
class PictureProvider : public QQuickImageProvider {
public:
    PictureProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
    static void install(class QQmlEngine *engine);

    // The picture NAME (lower-case letters, digits and '_'), fitted into
    // `fit` (aspect kept, never enlarged) when that is valid; null for
    // another name or a file that cannot be read.
    static QImage read(const QString &name, QSize fit = {});
    // The file read for NAME and `fit`; empty for a name not taken.
    static QString sourceFor(const QString &name, QSize fit);
};

} // namespace zorvik
