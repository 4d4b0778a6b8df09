#include "vpn/config_builder.h"

namespace zorvik {

namespace {

Json stringArray(const QStringList &items)
{
    Json out = Json::array();
    for (const QString &item : items)
        out.push_back(toStdString(item));
    return out;
}

Json sniffing()
{
    Json s = Json::object();
    s["enabled"] = true;
    s["destOverride"] = Json::array({"http", "tls"});
    s["routeOnly"] = true;
    return s;
}

Json rule(const char *key, Json value, const char *outboundTag)
{
    Json r = Json::object();
    r["type"] = "field";
    r[key] = std::move(value);
    r["outboundTag"] = outboundTag;
    return r;
}

} // namespace

const QStringList &telegramRanges()
{
    static const QStringList ranges{
        "91.108.4.0/22",      "91.108.8.0/22",      "91.108.12.0/22",     "91.108.16.0/22",    "91.108.20.0/22",
        "91.108.56.0/22",     "91.105.192.0/23",    "95.161.64.0/20",     "149.154.160.0/20",  "185.76.151.0/24",
        "2001:b28:f23c::/48", "2001:b28:f23d::/48", "2001:b28:f23f::/48", "2001:67c:4e8::/48", "2a0a:f280::/32"};
    return ranges;
}

Json buildConfigJson(const Json &outbound, const ConfigInputs &inputs, const TunnelSettings &settings)
{
    // 1. The server outbound: the backend's members in their order, with
    // "tag" set to "proxy" in its place (or appended).
    Json proxy = outbound.is_object() ? outbound : Json::object();
    proxy["tag"] = "proxy";
    // 2. A device-wide tunnel wants stream settings, even empty ones.
    if (inputs.fullTunnel) {
        const auto it = proxy.find("streamSettings");
        if (it == proxy.end() || it->is_null())
            proxy["streamSettings"] = Json::object();
    }

    // 3. Routing rules.
    Json rules = Json::array();
    rules.push_back(rule("ip", Json::array({"geoip:private"}), "direct"));
    if (inputs.bypassIran) {
        rules.push_back(rule("domain", Json::array({"domain:ir"}), "direct"));
        rules.push_back(rule("ip", Json::array({"geoip:ir"}), "direct"));
    }
    if (inputs.restrict) {
        const QStringList checks = settings.checkHosts;
        Json system = Json::array();
        system.push_back(toStdString(QStringLiteral("domain:") + settings.serviceDomain));
        system.push_back(toStdString(QStringLiteral("full:") + checks.value(0)));
        system.push_back(toStdString(QStringLiteral("full:") + checks.value(1)));
        system.push_back(toStdString(QStringLiteral("full:") + settings.pushHost));
        system.push_back(toStdString(QStringLiteral("domain:") + settings.pushDomain));
        rules.push_back(rule("domain", system, "proxy"));
        rules.push_back(rule("port", "53", "proxy"));
        Json udp = Json::object();
        udp["type"] = "field";
        udp["network"] = "udp";
        udp["ip"] = stringArray(telegramRanges());
        udp["outboundTag"] = "proxy";
        rules.push_back(udp);
        Json domains = Json::array();
        for (const QString &domain : settings.telegramDomains)
            domains.push_back(toStdString(QStringLiteral("domain:") + domain));
        rules.push_back(rule("domain", domains, "proxy"));
        rules.push_back(rule("ip", stringArray(telegramRanges()), "proxy"));
        rules.push_back(rule("network", "tcp,udp", "block"));
    }

    // 4. Inbounds.
    Json inbounds = Json::array();
    Json socks = Json::object();
    socks["tag"] = "in_proxy";
    socks["listen"] = "127.0.0.1";
    socks["port"] = kSocksPort;
    socks["protocol"] = "socks";
    Json socksSettings = Json::object();
    socksSettings["auth"] = "noauth";
    socksSettings["udp"] = true;
    socksSettings["userLevel"] = 8;
    socks["settings"] = socksSettings;
    socks["sniffing"] = sniffing();
    inbounds.push_back(socks);
    if (!inputs.fullTunnel) {
        Json http = Json::object();
        http["tag"] = "in_http";
        http["listen"] = "127.0.0.1";
        http["port"] = kHttpPort;
        http["protocol"] = "http";
        http["settings"] = Json{{"userLevel", 8}};
        http["sniffing"] = sniffing();
        inbounds.push_back(http);
    }

    // 5. Assembly.
    Json outbounds = Json::array();
    outbounds.push_back(proxy);
    Json direct = Json::object();
    direct["tag"] = "direct";
    direct["protocol"] = "freedom";
    direct["settings"] = Json::object();
    outbounds.push_back(direct);
    Json block = Json::object();
    block["tag"] = "block";
    block["protocol"] = "blackhole";
    block["settings"] = Json::object();
    outbounds.push_back(block);

    Json config = Json::object();
    config["log"] = Json{{"loglevel", "warning"}};
    config["inbounds"] = inbounds;
    config["outbounds"] = outbounds;
    Json routing = Json::object();
    routing["domainStrategy"] = "AsIs";
    routing["rules"] = rules;
    config["routing"] = routing;
    return config;
}

QByteArray buildConfig(const Json &outbound, const ConfigInputs &inputs, const TunnelSettings &settings)
{
    return json::dump(buildConfigJson(outbound, inputs, settings));
}

} // namespace zorvik
