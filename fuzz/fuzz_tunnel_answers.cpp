// The answers of /v1/connect and /v1/heartbeat (restricted mode included),
// the tunnel configuration built from their outbounds, the validation the
// tunnel core applies to it, and the latency test's configuration.
#include "fuzz_support.h"
#include "vpn/config_builder.h"
#include "vpn/server_latency.h"
#include "vpn/tunnel_core.h"
#include "vpn/vpn_controller.h"

using zorvik::Json;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::application();
    const auto answer = fuzz::json(data, size);
    if (!answer)
        return 0;
    const Json *restrictValue = zorvik::json::member(*answer, "restrict");
    const std::optional<Json> restrict =
        restrictValue ? zorvik::VpnController::restrictOf(*restrictValue) : std::nullopt;
    if (!zorvik::VpnController::sameRestrict(restrict, restrict))
        __builtin_trap();
    (void)zorvik::json::wholeNumberOf(zorvik::json::member(*answer, "heartbeat_interval"));
    (void)zorvik::json::isTrue(*answer, "stop");
    (void)zorvik::json::textOr(*answer, "message", QString());
    const Json *servers = zorvik::json::member(*answer, "servers");
    if (!servers || !servers->is_array())
        return 0;
    for (const Json &entry : *servers) {
        (void)zorvik::json::textForm(zorvik::json::member(entry, "name"));
        (void)zorvik::json::textForm(zorvik::json::member(entry, "id"));
        const Json *outbound = zorvik::json::member(entry, "outbound");
        const Json use = outbound ? *outbound : Json::object();
        if (const auto endpoint = zorvik::VpnController::endpoint(use))
            if (endpoint->first.isEmpty() || endpoint->second == 0)
                __builtin_trap();
        for (const bool full : {false, true}) {
            const QByteArray text = zorvik::buildConfig(use, zorvik::ConfigInputs{full, restrict, !full});
            const auto built = zorvik::json::parse(text);
            if (!built)
                __builtin_trap(); // the builder always writes JSON
            if (zorvik::TunnelCore::usable(*built))
                (void)zorvik::TunnelCore::prepare(*built, 12345);
        }
    }
    try {
        QList<quint16> ports;
        for (size_t i = 0; i < servers->size(); ++i)
            ports << quint16(20000 + i);
        (void)zorvik::PingTest::buildPingConfig(*servers, ports);
    } catch (const std::invalid_argument &) {
        // an entry without an outbound: the test does not start
    }
    return 0;
}
