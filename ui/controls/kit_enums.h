#pragma once

#include "common/latency.h"
#include "vpn/vpn_controller.h"

#include <QQmlEngine>

namespace zorvik {

// The enums the screens compare with, by name in QML: Latency.Success,
// Vpn.Connected, ...
namespace LatencyForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(zorvik::latency)
QML_NAMED_ELEMENT(Latency)
} // namespace LatencyForeign

class VpnForeign {
    Q_GADGET
    QML_FOREIGN(zorvik::VpnController)
    QML_NAMED_ELEMENT(Vpn)
    QML_UNCREATABLE("The connection's states only")
};

} // namespace zorvik
