#include "app_state/url_opener.h"

#include "common/build_settings.h"

#include <QDesktopServices>

namespace zorvik {

namespace {

bool systemLaunch(const QUrl &url, UrlOpener::Mode)
{
    // Qt has one way in: the desktop's handler for the scheme.
    return QDesktopServices::openUrl(url);
}

UrlOpener::Launcher &launcher()
{
    static UrlOpener::Launcher current = systemLaunch;
    return current;
}

} // namespace

bool UrlOpener::allowed(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("tg"))
        return true;
    return url.toString().startsWith(QString::fromUtf8(build::kTelegramPrefix));
}

void UrlOpener::open(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        throw OpenUrlError(QStringLiteral("not an address"));
    if (!allowed(url))
        throw OpenUrlError(QStringLiteral("address of a kind the client does not open"));
    if (launcher()(url, Mode::ExternalApplication))
        return;
    if (!launcher()(url, Mode::PlatformDefault))
        throw OpenUrlError(QStringLiteral("no application opened the address"));
}

void UrlOpener::setLauncher(Launcher l)
{
    launcher() = std::move(l);
}

void UrlOpener::resetLauncher()
{
    launcher() = systemLaunch;
}

} // namespace zorvik
