#pragma once

#include <QStringList>

namespace zorvik {

// Fixed local endpoints of the tunnel core.
inline constexpr quint16 kSocksPort = 10807;
inline constexpr quint16 kHttpPort = 10808;

// The tunnel's build settings, with the development overrides where built.
struct TunnelSettings {
    QStringList checkHosts; // two hosts answering /generate_204
    QString serviceDomain;
    QString pushHost;
    QString pushDomain;
    QStringList telegramDomains; // twelve, in rule order

    static const TunnelSettings &current();
    static TunnelSettings fromBuild();
};

} // namespace zorvik
