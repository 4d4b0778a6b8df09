#include "sharing.h"

#include "app_state/clipboard.h"
#include "common/build_settings.h"

#include <QUrl>

namespace zorvik {

bool Sharing::copy(const QString &text)
{
    if (text.isEmpty())
        return false;
    Clipboard::setText(text);
    return true;
}

QString Sharing::telegramShareUrl(const QString &link, const QString &shareText)
{
    QString text = shareText;
    if (!link.isEmpty())
        text.remove(link);
    text = text.trimmed();
    // As encodeURIComponent: everything but A-Z a-z 0-9 - _ . ! ~ * ' ( )
    const QByteArray keep = QByteArrayLiteral("!*'()");
    return QStringLiteral("https://") + QString::fromUtf8(build::kShareHost) + QStringLiteral("/share/url?url=")
        + QString::fromLatin1(QUrl::toPercentEncoding(link, keep)) + QStringLiteral("&text=")
        + QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

} // namespace zorvik
