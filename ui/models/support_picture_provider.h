#pragma once

#include <QQuickImageProvider>

class QQmlEngine;

namespace zorvik {

// "image://support/{owner}/{id}": a support chat picture from the pictures
// downloaded this run, decoded at the size it is shown at.
class SupportPictureProvider : public QQuickImageProvider {
public:
    // The longest side a picture is decoded at: 64 MB at four bytes a pixel.
    static constexpr int kMaxSide = 4096;

    SupportPictureProvider();
    static void install(QQmlEngine *engine);
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

} // namespace zorvik
