#include "vpn/tunnel_settings.h"

#include "common/build_settings.h"
#include "common/dev_overrides.h"

namespace zorvik {

namespace {
QStringList list(const QString &text)
{
    QStringList out;
    for (const QString &item : text.split(u',', Qt::SkipEmptyParts))
        if (!item.trimmed().isEmpty())
            out.append(item.trimmed());
    return out;
}
} // namespace

TunnelSettings TunnelSettings::fromBuild()
{
    TunnelSettings s;
    s.checkHosts = list(devOverride("ZORVIK_CHECK_HOSTS").value_or(QString::fromUtf8(build::kCheckHosts)));
    s.serviceDomain = QString::fromUtf8(build::kServiceDomain);
    s.pushHost = QString::fromUtf8(build::kPushHost);
    s.pushDomain = QString::fromUtf8(build::kPushDomain);
    s.telegramDomains = list(QString::fromUtf8(build::kTelegramDomains));
    return s;
}

const TunnelSettings &TunnelSettings::current()
{
    static const TunnelSettings settings = fromBuild();
    return settings;
}

} // namespace zorvik
