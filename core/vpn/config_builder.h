#pragma once

#include "common/json.h"
#include "vpn/tunnel_settings.h"

#include <optional>

namespace zorvik {

// What one start of the tunnel core depends on.
struct ConfigInputs {
    bool fullTunnel = false;           // device-wide tunnel (else proxy-only)
    std::optional<Json> restrict = {}; // the restricted-mode object, when restricted
    bool bypassIran = true;
};

// The tunnel-core configuration for one server outbound, as compact JSON.
QByteArray buildConfig(const Json &outbound, const ConfigInputs &inputs,
                       const TunnelSettings &settings = TunnelSettings::current());
// The same as a JSON value.
Json buildConfigJson(const Json &outbound, const ConfigInputs &inputs,
                     const TunnelSettings &settings = TunnelSettings::current());

// The Telegram address ranges of the restricted mode, in rule order.
const QStringList &telegramRanges();

} // namespace zorvik
