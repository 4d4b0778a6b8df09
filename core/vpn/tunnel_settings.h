#pragma once

#include "common/local_ports.h"

#include <QStringList>

namespace zorvik {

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
