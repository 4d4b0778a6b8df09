// The tunnel-core configuration: its exact shape for each mode, and the
// real core's own check of every variant.
#include "geoip.h"
#include "vpn/config_builder.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace zorvik;

namespace {

// The sizes matter to restrictedMode(): one service domain, two check hosts, one push host and one
// push domain make the five entries of its first proxy rule, and the twelve Telegram domains fill
// another.
TunnelSettings settings()
{
    TunnelSettings s;
    s.checkHosts = {"check1.zorvik.test", "check2.zorvik.test"};
    s.serviceDomain = "zorvik.invalid";
    s.pushHost = "push.example";
    s.pushDomain = "pushes.example";
    s.telegramDomains = {"telegram.org", "t.me",         "telegram.me", "telegra.ph",       "telesco.pe",
                         "tdesktop.com", "telegram.dog", "tg.dev",      "cdn-telegram.org", "telegram-cdn.org",
                         "graph.org",    "fragment.com"};
    return s;
}

// Has stream settings but no tag, so the builder has to add the tag itself. Tests that need
// another shape copy this and edit the copy.
const Json kOutbound = Json::parse(R"({"protocol":"vless","settings":{"vnext":[{"address":"127.0.0.1","port":443,
    "users":[{"id":"6f1a2b3c-aaaa-4bcd-9e0f-0123456789ab","encryption":"none"}]}]},
    "streamSettings":{"network":"tcp","security":"none"}})");

Json restricted()
{
    return Json::parse(R"({"telegram_only":true,"until":1900000000})");
}

// Returns the keys in the order the object holds them. The tests compare that order, so Json has
// to keep insertion order instead of sorting by name.
QStringList keys(const Json &object)
{
    QStringList out;
    for (auto it = object.begin(); it != object.end(); ++it)
        out << toQString(it.key());
    return out;
}

// Reduces the rules to their targets so that one comparison covers their order. The core takes the
// first rule that matches, so order is part of the meaning.
QStringList outboundTags(const Json &rules)
{
    QStringList out;
    for (const Json &rule : rules)
        out << toQString(rule["outboundTag"].get<std::string>());
    return out;
}

} // namespace

class TestConfigBuilder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void proxyOnlyWithBypass()
    {
        // The three inputs are full tunnel, restriction and bypass. Proxy-only mode gives two
        // local inbounds, SOCKS on 10807 and HTTP on 10808, and bypass adds the two "ir" rules
        // after the private one.
        const QByteArray text = buildConfig(kOutbound, ConfigInputs{false, std::nullopt, true}, settings());
        // The whole document, byte for byte.
        const QByteArray expected =
            R"({"log":{"loglevel":"warning"},"inbounds":[{"tag":"in_proxy","listen":"127.0.0.1","port":10807,)"
            R"("protocol":"socks","settings":{"auth":"noauth","udp":true,"userLevel":8},)"
            R"("sniffing":{"enabled":true,"destOverride":["http","tls"],"routeOnly":true}},)"
            R"({"tag":"in_http","listen":"127.0.0.1","port":10808,"protocol":"http","settings":{"userLevel":8},)"
            R"("sniffing":{"enabled":true,"destOverride":["http","tls"],"routeOnly":true}}],)"
            R"("outbounds":[{"protocol":"vless","settings":{"vnext":[{"address":"127.0.0.1","port":443,)"
            R"("users":[{"id":"6f1a2b3c-aaaa-4bcd-9e0f-0123456789ab","encryption":"none"}]}]},)"
            R"("streamSettings":{"network":"tcp","security":"none"},"tag":"proxy"},)"
            R"({"tag":"direct","protocol":"freedom","settings":{}},{"tag":"block","protocol":"blackhole","settings":{}}],)"
            R"("routing":{"domainStrategy":"AsIs","rules":[{"type":"field","ip":["geoip:private"],"outboundTag":"direct"},)"
            R"({"type":"field","domain":["domain:ir"],"outboundTag":"direct"},)"
            R"({"type":"field","ip":["geoip:ir"],"outboundTag":"direct"}]}})";
        QCOMPARE(text, expected);
    }

    void fullTunnel()
    {
        Json bare = kOutbound;
        bare.erase("streamSettings");
        const Json config = buildConfigJson(bare, ConfigInputs{true, std::nullopt, true}, settings());
        QCOMPARE(config["inbounds"].size(), size_t(1));
        QCOMPARE(config["inbounds"][0]["port"], 10807);
        const Json proxy = config["outbounds"][0];
        // The tag is added before the missing streamSettings, so the latter comes last.
        QCOMPARE(keys(proxy), (QStringList{"protocol", "settings", "tag", "streamSettings"}));
        QCOMPARE(proxy["streamSettings"], Json::object());

        Json nulled = kOutbound;
        // A key that is present but null must also become an empty object; testing only for the
        // key's presence would let the null through.
        nulled["streamSettings"] = nullptr;
        QCOMPARE(buildConfigJson(nulled, ConfigInputs{true}, settings())["outbounds"][0]["streamSettings"],
                 Json::object());
        // Stream settings that are there stay as they are.
        QCOMPARE(buildConfigJson(kOutbound, ConfigInputs{true}, settings())["outbounds"][0]["streamSettings"],
                 kOutbound["streamSettings"]);
        // Proxy-only mode adds nothing.
        QVERIFY(!buildConfigJson(bare, ConfigInputs{false}, settings())["outbounds"][0].contains("streamSettings"));
    }

    void bypassOff()
    {
        const Json rules =
            buildConfigJson(kOutbound, ConfigInputs{false, std::nullopt, false}, settings())["routing"]["rules"];
        // Private addresses go direct even with bypass off; only the two "ir" rules disappear,
        // taking three rules down to one.
        QCOMPARE(rules.size(), size_t(1));
        QCOMPARE(rules[0]["ip"], Json::array({"geoip:private"}));
    }

    void restrictedMode()
    {
        const Json rules =
            buildConfigJson(kOutbound, ConfigInputs{false, restricted(), true}, settings())["routing"]["rules"];
        // Three direct rules, five to the proxy and one block make nine. The block rule matches
        // all remaining TCP and UDP, so it has to be last: any rule placed after it would never be
        // reached.
        QCOMPARE(rules.size(), size_t(9));
        QCOMPARE(outboundTags(rules),
                 (QStringList{"direct", "direct", "direct", "proxy", "proxy", "proxy", "proxy", "proxy", "block"}));
        for (const Json &rule : rules)
            QCOMPARE(keys(rule).first(), QStringLiteral("type"));
        // "full:" matches that exact host only, while "domain:" covers its subdomains as well.
        QCOMPARE(rules[3]["domain"], Json::parse(R"(["domain:zorvik.invalid","full:check1.zorvik.test",
            "full:check2.zorvik.test","full:push.example","domain:pushes.example"])"));
        QCOMPARE(rules[4]["port"], "53"); // a string, unlike the inbound ports
        QCOMPARE(keys(rules[5]), (QStringList{"type", "network", "ip", "outboundTag"}));
        QCOMPARE(rules[5]["network"], "udp");
        QCOMPARE(rules[5]["ip"].size(), size_t(15));
        QCOMPARE(rules[5]["ip"][0], "91.108.4.0/22");
        QCOMPARE(rules[5]["ip"][14], "2a0a:f280::/32");
        QCOMPARE(rules[6]["domain"].size(), size_t(12));
        QCOMPARE(rules[6]["domain"][0], "domain:telegram.org");
        QCOMPARE(rules[6]["domain"][11], "domain:fragment.com");
        // The same address list is used twice: rule 5 takes its UDP traffic ahead of the domain
        // rule, and this one follows that rule.
        QCOMPARE(rules[7]["ip"], rules[5]["ip"]);
        QCOMPARE(keys(rules[8]), (QStringList{"type", "network", "outboundTag"}));
        QCOMPARE(rules[8]["network"], "tcp,udp");

        const Json noBypass =
            buildConfigJson(kOutbound, ConfigInputs{false, restricted(), false}, settings())["routing"]["rules"];
        // Without bypass the two "ir" rules go, nine minus two, and the restriction itself stays
        // whole.
        QCOMPARE(noBypass.size(), size_t(7));
    }

    // A tag that came with the outbound is overwritten where it stands, so it stays second here,
    // whereas an outbound without one gets it appended. The routing rules refer to "proxy", so a
    // leftover "server-7" would leave them pointing at nothing.
    void tagReplacedInPlace()
    {
        const Json tagged =
            Json::parse(R"({"protocol":"vmess","tag":"server-7","settings":{},"mux":{"enabled":false}})");
        const Json proxy = buildConfigJson(tagged, ConfigInputs{}, settings())["outbounds"][0];
        QCOMPARE(keys(proxy), (QStringList{"protocol", "tag", "settings", "mux"}));
        QCOMPARE(proxy["tag"], "proxy");
    }

    // The real core accepts every variant.
    void coreAcceptsEveryVariant_data()
    {
        QTest::addColumn<bool>("fullTunnel");
        QTest::addColumn<bool>("restrict");
        QTest::addColumn<bool>("bypass");
        // Two values for each of three switches give eight rows, each named by its values, such as
        // "full=0 restrict=1 bypass=0".
        for (bool full : {false, true})
            for (bool restrict : {false, true})
                for (bool bypass : {false, true})
                    QTest::addRow("full=%d restrict=%d bypass=%d", full, restrict, bypass)
                        << full << restrict << bypass;
    }
    void coreAcceptsEveryVariant()
    {
        QFETCH(bool, fullTunnel);
        QFETCH(bool, restrict);
        QFETCH(bool, bypass);
        // Holds the geoip.dat that the core needs to resolve geoip:private and geoip:ir. The
        // directory is deleted with this object, so it has to outlive the process.
        QTemporaryDir assets;
        QVERIFY(devserver::writeGeoip(assets.filePath("geoip.dat")));
        const QByteArray config = buildConfig(
            kOutbound, ConfigInputs{fullTunnel, restrict ? std::optional<Json>(restricted()) : std::nullopt, bypass},
            settings());
        QProcess core;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("V2RAY_LOCATION_ASSET", assets.path());
        core.setProcessEnvironment(env);
        // Error output is merged in so that a rejected configuration shows the core's own message
        // in the failure text.
        core.setProcessChannelMode(QProcess::MergedChannels);
        // With -test the core checks the configuration and exits without serving, and "stdin:"
        // makes it read the text written below, so no file is needed.
        core.start(QStringLiteral(ZORVIK_BINARY_DIR "/bin/xray"), {"run", "-test", "-config", "stdin:"});
        QVERIFY(core.waitForStarted(5000));
        core.write(config);
        // The core reads until end of input. Without this close it would keep waiting, and
        // waitForFinished() would run into its 20 seconds.
        core.closeWriteChannel();
        QVERIFY(core.waitForFinished(20000));
        const QByteArray output = core.readAll();
        QVERIFY2(core.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("Configuration OK"), output.constData());
    }
};

QTEST_GUILESS_MAIN(TestConfigBuilder)
#include "tst_config_builder.moc"
