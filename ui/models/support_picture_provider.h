#pragma once

#include <QQuickImageProvider>

class QQmlEngine;

namespace zorvik {

// "image://support/{owner}/{id}": a support chat picture from the pictures
// downloaded this run, decoded at the size it is shown at.
class SupportPictureProvider : public QQuickImageProvider {
public:
    SupportPictureProvider();
    static void install(QQmlEngine *engine);
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

} // namespace zorvik
