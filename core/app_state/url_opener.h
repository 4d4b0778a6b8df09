#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <stdexcept>

namespace zorvik {

// An address that could not be parsed, is not allowed, or that no
// application would open.
class OpenUrlError : public std::runtime_error {
public:
    explicit OpenUrlError(const QString &reason)
        : std::runtime_error(reason.toStdString())
    {
    }
};

// Hands addresses to the operating system. Addresses come from the backend,
// so only web addresses (http, https) and Telegram addresses (tg, and the
// Telegram link prefix) are ever passed on.
class UrlOpener {
public:
    enum class Mode { ExternalApplication, PlatformDefault };
    using Launcher = std::function<bool(const QUrl &, Mode)>;

    // Opens the address; throws OpenUrlError.
    static void open(const QString &address);
    static bool allowed(const QUrl &url);

    // Tests watch what would be opened instead of starting a browser.
    static void setLauncher(Launcher launcher);
    static void resetLauncher();
};

} // namespace zorvik
