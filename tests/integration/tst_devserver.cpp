// The development backend end to end: HTTPS with its own CA, sessions, and
// real tunnels: a client core started from a "/v1/connect" outbound reaches
// the named test hosts through both cores.
#include "support/devserver_fixture.h"
#include "support/ports.h"
#include "support/state_fixture.h"

#include <QNetworkProxy>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace zorvik;

namespace {

// A minimal client-side core: a SOCKS port in front of one outbound.
struct ClientCore {
    QProcess process;
    // Chosen once per object, so the inbound, the readiness probe in start() and the proxy in
    // fetch() all use the same port.
    quint16 socks = freePort();

    // Wraps the given outbound in a full config, hands it to the core over standard input and
    // returns true once the SOCKS port accepts a connection. False means that the process did not
    // start within 5 s, or that no probe got through; in the second case the process may still be
    // running, and the destructor ends it.
    bool start(const Json &outbound, const QString &assets)
    {
        Json config = Json::object();
        config["log"] = Json{{"loglevel", "warning"}};
        Json inbound = Json::object();
        inbound["tag"] = "in_proxy";
        inbound["listen"] = "127.0.0.1";
        inbound["port"] = socks;
        inbound["protocol"] = "socks";
        inbound["settings"] = Json{{"auth", "noauth"}, {"udp", true}};
        config["inbounds"] = Json::array({inbound});
        Json proxy = outbound;
        proxy["tag"] = "proxy";
        // The order counts: the core sends traffic that matches no rule to the first outbound, so
        // "proxy" has to stay ahead of "direct".
        config["outbounds"] = Json::array({proxy, Json{{"tag", "direct"}, {"protocol", "freedom"}}});
        // With "AsIs" a host name is not resolved to test it against the ip rule. The named test
        // hosts therefore fall through to "proxy", and a request goes direct when it names a
        // private address itself.
        config["routing"] =
            Json{{"domainStrategy", "AsIs"},
                 {"rules",
                  Json::array(
                      {Json{{"type", "field"}, {"ip", Json::array({"geoip:private"})}, {"outboundTag", "direct"}}})}};
        // setProcessEnvironment() replaces the whole environment, so the system's is taken as the
        // base. The core looks for its geoip data in the directory named here, and the
        // "geoip:private" rule cannot be loaded without it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("V2RAY_LOCATION_ASSET"), assets);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(DevserverFixture::xray(),
                      {QStringLiteral("run"), QStringLiteral("-config"), QStringLiteral("stdin:")});
        if (!process.waitForStarted(5000))
            return false;
        // With "stdin:" the core reads its config up to the end of the input, so the write channel
        // has to be closed after the JSON; left open, the core would go on waiting. Qt closes it
        // only after the buffered bytes are written.
        process.write(QByteArray::fromStdString(config.dump()));
        process.closeWriteChannel();
        // A started process is not yet a listening one. A refused probe returns at once, so 100
        // rounds last about 5 s, or up to 15 s if each connect uses its full 100 ms. qWait() also
        // runs the event loop, which QProcess needs to deliver the buffered config.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, socks);
            if (probe.waitForConnected(100))
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    ~ClientCore()
    {
        // Members are destroyed after this body, so the process object is still whole here.
        // Waiting after the kill lets the child end before QProcess's own destructor would find it
        // running. For a process that was not started both calls do nothing.
        process.kill();
        process.waitForFinished(3000);
    }

    // GET through the SOCKS port, the host name resolved at the far end.
    std::pair<int, QByteArray> fetch(const QString &url)
    {
        // A new manager for each call, so no connection kept open by an earlier fetch is used
        // again.
        QNetworkAccessManager nam;
        nam.setProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), socks));
        QNetworkRequest request{QUrl(url)};
        // A transfer that moves no bytes for 8 s is aborted by Qt, before the 10 s wait below
        // gives up, so a stalled request comes back as a finished reply.
        request.setTransferTimeout(8000);
        // The manager is the reply's parent. Declared after it, the reply is destroyed first and
        // takes itself off the parent; the other way round it would be deleted twice.
        std::unique_ptr<QNetworkReply> reply(nam.get(request));
        QCoro::waitFor(qCoro(reply.get()).waitForFinished(std::chrono::seconds(10)));
        // Without an HTTP answer the status attribute is an invalid QVariant, which toInt() turns
        // into 0. A status of 0 thus means that the host was not reached.
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    }
};

} // namespace

// Qt Test runs the slots in the order they are declared, and all of them share one backend started
// in initTestCase(). There is no reset between them: what a case changes (timing, plans,
// purchases, open sessions) is still there for the next, unless the case puts it back. A case that
// needs an untouched account resets the server itself.
class TestDevserver : public QObject {
    Q_OBJECT

    DevserverFixture server_;

    // Gives a client state of its own that trusts the backend's CA and is logged in as the user.
    // Each call makes a separate fixture, so one case can hold several accounts.
    std::unique_ptr<StateFixture> signedIn(const char *user, const char *password)
    {
        auto f = std::make_unique<StateFixture>();
        f->start({server_.api()}, server_.caFile());
        // QVERIFY returns without a value, which would not compile in a function that has a
        // result, hence the lambda called on the spot. A failed login is recorded as a failure,
        // but control comes back here and the fixture is returned without a login.
        [&] { QVERIFY(runVoid(f->state->login(QString::fromLatin1(user), QString::fromLatin1(password))).value); }();
        return f;
    }

    // Folds both outcomes into one Json: the error's body if the call failed, else the value, or
    // null if there is none. Callers can read "code" from a refusal just as they read "ok" from an
    // answer; the HTTP status is lost on the way.
    Json post(StateFixture &f, const char *path, Json body = Json::object())
    {
        const auto out = runTask(f.state->api().post(QString::fromLatin1(path), std::move(body)));
        if (out.error)
            return out.error->body;
        return out.value.value_or(Json());
    }

private Q_SLOTS:
    // If this fails, Qt Test runs none of the cases, so they can take a started server for
    // granted.
    void initTestCase() { QVERIFY(server_.start(true)); }

    // Asks the same address with and without the CA file. The first half proves that the server is
    // up and answering, so that the second half's error can be put down to the certificate.
    void httpsWithItsOwnCa()
    {
        auto f = std::make_unique<StateFixture>();
        f->start({server_.api()}, server_.caFile());
        QCoro::waitFor(f->state->loadAppConfig());
        QVERIFY(f->state->appConfig().contains("min_version"));

        auto untrusting = std::make_unique<StateFixture>();
        untrusting->start({server_.api()});
        const auto out = runTask(untrusting->state->api().get(QStringLiteral("/v1/app-config")));
        QVERIFY(out.error);
        // The text is the one for a failed secure connection, so a TLS failure has to be told
        // apart from other network errors.
        QCOMPARE(out.error->message, QStringLiteral("خطا در اتصال امن به سرور."));
    }

    void trafficCrossesBothCores_data()
    {
        // The column name must match the QFETCH in trafficCrossesBothCores(), which runs once for
        // each row.
        QTest::addColumn<QString>("serverId");
        QTest::newRow("vless over tcp") << "de-1";
        QTest::newRow("vmess over websocket") << "de-2";
        QTest::newRow("fanous vless") << "f1";
    }
    // Takes the outbound from the connect answer as it stands and starts a local core with it. A
    // fetch then goes from the SOCKS port through that core and the backend's core to the test
    // host, so a wrong member in the outbound shows up as a failed request.
    void trafficCrossesBothCores()
    {
        QFETCH(QString, serverId);
        auto f = signedIn("demo", "demo1234");
        const Json answer = post(*f, "/v1/connect", Json{{"server_id", toStdString(serverId)}});
        QVERIFY2(answer.value("ok", false), answer.dump().c_str());
        // A server asked for by its id comes back as the only candidate; "smart" brings several.
        QCOMPARE(answer["servers"].size(), size_t(1));
        const Json candidate = answer["servers"][0];
        QCOMPARE(candidate["id"], toStdString(serverId));
        QVERIFY(answer["session_id"].is_string());
        QCOMPARE(answer["heartbeat_interval"], 60);

        ClientCore core;
        QVERIFY(core.start(candidate["outbound"], server_.assets()));
        for (const QString &host : server_.checkHosts()) {
            // Status and empty body are both checked, so some other page answering under the same
            // name would not pass.
            const auto [status, body] = core.fetch(QStringLiteral("http://%1/generate_204").arg(host));
            QCOMPARE(status, 204);
            QVERIFY(body.isEmpty());
        }
        // A longer body of known size: all 300000 bytes asked for with n have to come through,
        // which the empty 204 answers cannot show.
        const auto [status, body] = core.fetch(QStringLiteral("http://download.zorvik.test/bytes?n=300000"));
        QCOMPARE(status, 200);
        QCOMPARE(body.size(), 300000);
        QCOMPARE(core.fetch(QStringLiteral("http://site.zorvik.test/")).first, 200);
        // Nothing else is reachable through the demo tunnels.
        QCOMPARE(core.fetch(QStringLiteral("http://unknown.zorvik.test/")).first, 0);

        post(*f, "/v1/disconnect", Json{{"session_id", answer["session_id"]}, {"bytes", 300000}});
    }

    // Two ways for a server to be broken, with a working one for comparison: the port of nl-2
    // refuses, that of se-1 accepts and says nothing, and that of de-1 accepts.
    void brokenServers()
    {
        // The signed-in fixture is needed only for this one request; it ends with the lambda, and
        // the list is returned by value.
        const Json catalogue = [&] {
            auto f = signedIn("demo", "demo1234");
            return runTask(f->state->api().get(QStringLiteral("/v1/servers?v=2"))).value.value_or(Json());
        }();
        // Looks through the groups for the id and gives that server's ping port, or 0 if no server
        // has the id.
        auto portOf = [&](const char *id) {
            for (const Json &g : catalogue["groups"])
                for (const Json &s : g["servers"])
                    if (s["id"] == id)
                        return quint16(s["ping"]["port"].get<int>());
            return quint16(0);
        };
        QTcpSocket refused;
        refused.connectToHost(QHostAddress::LocalHost, portOf("nl-2"));
        QVERIFY(!refused.waitForConnected(2000));
        // waitForConnected() gives false for a timeout too; the error code shows that the port
        // really refused.
        QCOMPARE(refused.error(), QAbstractSocket::ConnectionRefusedError);

        QTcpSocket silent;
        silent.connectToHost(QHostAddress::LocalHost, portOf("se-1"));
        QVERIFY(silent.waitForConnected(2000));
        // The blank line completes the request, so the silence that follows cannot be that of a
        // server still waiting for the rest.
        silent.write("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY(!silent.waitForReadyRead(1500));

        QTcpSocket live;
        live.connectToHost(QHostAddress::LocalHost, portOf("de-1"));
        QVERIFY(live.waitForConnected(2000));
    }

    // With "smart" as the server_id the backend picks the candidates. The list includes nl-2 and
    // se-1, which brokenServers() finds dead, so a client cannot count on the first candidate and
    // has to be able to move on.
    void smartCandidatesOfEachTier()
    {
        auto f = signedIn("demo", "demo1234");
        const Json smart = post(*f, "/v1/connect", Json{{"server_id", "smart"}});
        QStringList ids;
        for (const Json &c : smart["servers"])
            ids << toQString(c["id"].get<std::string>());
        QVERIFY(ids.contains("de-1") && ids.contains("nl-2") && ids.contains("se-1"));
        QVERIFY(!ids.contains("fi-1")); // locked
        QVERIFY(!ids.contains("f1"));
        const Json fsmart = post(*f, "/v1/connect", Json{{"server_id", "fsmart"}});
        QCOMPARE(fsmart["servers"].size(), size_t(3));
        // A locked server is left out of the smart list but refused with a code when asked for by
        // its id.
        const Json locked = post(*f, "/v1/connect", Json{{"server_id", "us-1"}});
        QCOMPARE(locked["code"], "locked");
        const Json tests = post(*f, "/v1/test-configs");
        QVERIFY(tests["servers"].size() >= 8);
        QVERIFY(tests["servers"][0].contains("outbound"));
    }

    // One call puts everything back as at start, so that a test cannot
    // leave its changes to the next.
    void resetForgetsEverything()
    {
        auto demo = signedIn("demo", "demo1234");
        // One change of each kind, to give the checks after the reset something to find: added
        // servers, a short heartbeat, a restriction, a faked answer for /v1/me and, from the
        // connect below, an open session.
        server_.control("/control/seed-servers", Json{{"count", 3}});
        server_.control("/control/heartbeat-interval", Json{{"seconds", 1}});
        server_.control("/control/restrict", Json{{"restrict", Json{{"telegram_only", true}}}});
        server_.control("/control/override", Json{{"path", "/v1/me"}, {"status", 503}, {"body", Json::object()}});
        const Json before = post(*demo, "/v1/connect", Json{{"server_id", "de-1"}});
        server_.control("/control/reset");

        QCOMPARE(server_.control("/control/sessions").size(), size_t(1)); // the seeded phone's only
        // Read before the next API request, which could add an entry. The control call just above
        // does not show up in it.
        QCOMPARE(server_.log().size(), size_t(0));
        // The token given before is unknown now.
        const auto me = runTask(demo->state->api().get(QStringLiteral("/v1/me")));
        QVERIFY(me.error);
        // 401 proves two things at once: the old token is gone, and so is the override, which
        // would have answered 503.
        QCOMPARE(me.error->status, 401);
        auto again = signedIn("demo", "demo1234");
        const auto servers = runTask(again->state->api().get(QStringLiteral("/v1/servers")));
        QVERIFY(servers.value);
        for (const Json &group : (*servers.value)["groups"])
            QVERIFY(group["country"] != "ca"); // the seeded servers are gone
        const Json connected = post(*again, "/v1/connect", Json{{"server_id", "de-1"}});
        QVERIFY2(connected.value("ok", false), connected.dump().c_str());
        // The default of 0 makes a missing member fail the comparison. 60 is the interval the
        // backend starts with, as against the 1 set above.
        QCOMPARE(connected.value("heartbeat_interval", 0), 60);
        QVERIFY(!connected.contains("restrict") || connected.at("restrict").is_null());
        post(*again, "/v1/disconnect", Json{{"session_id", connected["session_id"]}});
        Q_UNUSED(before);
    }

    // The login succeeds in each of these states, and connecting is what gets refused, with a code
    // for the reason. The device limit is the one refusal here that the client can answer, by
    // asking again with takeover.
    void accountStatesRefuseOrLimit()
    {
        auto expired = signedIn("expired", "expired1234");
        QCOMPARE(post(*expired, "/v1/connect", Json{{"server_id", "smart"}})["code"], "expired");
        auto volume = signedIn("volume", "volume1234");
        QCOMPARE(post(*volume, "/v1/connect", Json{{"server_id", "smart"}})["code"], "fair_use");

        auto full = signedIn("full", "full1234");
        const Json limited = post(*full, "/v1/connect", Json{{"server_id", "de-1"}});
        QCOMPARE(limited["code"], "device_limit");
        QCOMPARE(limited["max_devices"], 1);
        QCOMPARE(limited["devices"].size(), size_t(1));
        QCOMPARE(limited["devices"][0]["name"], "Galaxy A52");
        QCOMPARE(limited["devices"][0]["platform"], "android");
        QVERIFY(limited["devices"][0]["since"].is_number());
        const Json taken = post(*full, "/v1/connect", Json{{"server_id", "de-1"}, {"takeover", true}});
        QVERIFY(taken.value("ok", false));
        const Json sessions = server_.control("/control/sessions");
        bool phoneStopped = false;
        for (const Json &s : sessions)
            if (s["id"] == "s-seeded-phone")
                phoneStopped = true;
        QVERIFY(phoneStopped);
    }

    // Orders set through the control calls reach the client in the answer to its next heartbeat. A
    // beat with nothing new has neither "stop" nor "restrict".
    void heartbeatsCarryOrders()
    {
        auto f = signedIn("demo", "demo1234");
        const Json session = post(*f, "/v1/connect", Json{{"server_id", "de-1"}});
        const Json sid = session["session_id"];
        Json beat = post(*f, "/v1/heartbeat", Json{{"session_id", sid}, {"bytes", 1000}});
        QVERIFY(!beat.contains("stop"));
        QVERIFY(!beat.contains("restrict"));
        QVERIFY(beat["account"].is_object());

        // A restricted mode arrives in the member order it was given.
        Json order = Json::object();
        // Sorted by name, "note" would come first, so a backend that sorted the members would fail
        // the comparison of the dumped texts below.
        order["telegram_only"] = true;
        order["until"] = 1900000000;
        order["note"] = "x";
        server_.control("/control/restrict", Json{{"restrict", order}});
        beat = post(*f, "/v1/heartbeat", Json{{"session_id", sid}, {"bytes", 2000}});
        QCOMPARE(beat["restrict"].dump(), order.dump());
        beat = post(*f, "/v1/heartbeat", Json{{"session_id", sid}, {"bytes", 3000}});
        // A restriction is sent once and not repeated while it stays the same, so a client has to
        // keep the last one it got.
        QVERIFY(!beat.contains("restrict"));
        server_.control("/control/restrict", Json{{"restrict", nullptr}});
        beat = post(*f, "/v1/heartbeat", Json{{"session_id", sid}, {"bytes", 3000}});
        // Lifting a restriction sends the member as null. A missing member means no change, so the
        // two must not be treated alike.
        QVERIFY(beat.contains("restrict"));
        QVERIFY(beat["restrict"].is_null());

        server_.control("/control/stop-session",
                        Json{{"username", "demo"}, {"reason", "admin"}, {"message", "بسته شد"}});
        beat = post(*f, "/v1/heartbeat", Json{{"session_id", sid}, {"bytes", 4000}});
        QCOMPARE(beat["stop"], true);
        QCOMPARE(beat["reason"], "admin");
        QCOMPARE(beat["message"], "بسته شد");
    }

    // Takes the trial account through a card transfer, an online payment and a cancelled order,
    // then closes the shop for a moment. The account keeps its purchases afterwards.
    void plansAndPayments()
    {
        // A one second review lets the claimed transfer settle within the 1.3 s wait below.
        server_.control("/control/timing", Json{{"review_seconds", 1}, {"reply_seconds", 1}});
        auto f = signedIn("trial", "trial1234");
        // Like post(), gives the error's body for a failed call, so the "disabled" refusal can be
        // read by its code.
        auto get = [&](const char *path) {
            const auto out = runTask(f->state->api().get(QString::fromLatin1(path)));
            return out.error ? out.error->body : out.value.value_or(Json());
        };
        const Json plans = get("/v1/plans");
        QCOMPARE(plans["groups"].size(), size_t(3));
        QCOMPARE(plans["groups"][2]["devices"], 3);
        QCOMPARE(plans["groups"][0]["plans"][1]["discount_percent"], 13);
        // Volumes can come as floating-point numbers; a reader that takes only integers would not
        // cope.
        QVERIFY(plans["volume"][1]["plans"][1]["gb"].is_number_float());
        QCOMPARE(plans["methods"]["card"], true);
        QCOMPARE(plans["current_devices"], 1);

        // A card transfer: claimed, reviewed, paid, and the plan granted.
        Json payment = post(*f, "/v1/payments", Json{{"plan_id", "u2-3"}, {"method", "card"}})["payment"];
        QCOMPARE(payment["status"], "awaiting_receipt");
        QVERIFY(payment["card_number"].is_string());
        QVERIFY(payment["amount"].get<qint64>() > 569000);
        QCOMPARE(payment["devices"], 2);
        const std::string id = std::to_string(payment["id"].get<qint64>());
        QCOMPARE(get("/v1/payments")["payments"].size(), size_t(1));
        // The joined string lives until the end of the whole statement, so the pointer from
        // c_str() stays valid while post() uses it.
        payment = post(*f, ("/v1/payments/" + id + "/paid").c_str())["payment"];
        QCOMPARE(payment["status"], "review");
        QCOMPARE(payment["claimed"], true);
        QTest::qWait(1300);
        const Json settled = get(("/v1/payments/" + id).c_str());
        QCOMPARE(settled["payment"]["status"], "paid");
        // Matches the 2 devices the payment promised above: the plan's limit has moved to the
        // account.
        QCOMPARE(settled["account"]["max_devices"], 2);
        QCOMPARE(settled["account"]["is_trial"], false);

        // An online payment whose page marks it paid.
        Json online = post(*f, "/v1/payments", Json{{"plan_id", "v30-20"}, {"method", "bitlancer"}})["payment"];
        QCOMPARE(online["status"], "awaiting_payment");
        // rfind() with position 0 can match only at the very start, which makes this a prefix
        // test.
        QVERIFY(online["pay_url"].get<std::string>().rfind(server_.api().toStdString() + "/pay/", 0) == 0);
        // A plain network manager stands in for the user's browser. It knows nothing of the
        // client's CA setting, so it is given the same file. Loading the page is enough to mark
        // the payment paid.
        QNetworkAccessManager browser;
        QNetworkRequest page{QUrl(toQString(online["pay_url"].get<std::string>()))};
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(server_.caFile()));
        page.setSslConfiguration(tls);
        std::unique_ptr<QNetworkReply> shown(browser.get(page));
        QCoro::waitFor(qCoro(shown.get()).waitForFinished(std::chrono::seconds(10)));
        QCOMPARE(shown->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        const Json paid = get(("/v1/payments/" + std::to_string(online["id"].get<qint64>())).c_str());
        QCOMPARE(paid["payment"]["status"], "paid");
        QCOMPARE(paid["account"]["plan_type"], "volume");

        const Json cancelled = post(*f, "/v1/payments", Json{{"plan_id", "u1-1"}, {"method", "card"}})["payment"];
        post(*f, ("/v1/payments/" + std::to_string(cancelled["id"].get<qint64>()) + "/cancel").c_str());
        QCOMPARE(get(("/v1/payments/" + std::to_string(cancelled["id"].get<qint64>())).c_str())["payment"]["status"],
                 "cancelled");

        server_.control("/control/shop", Json{{"enabled", false}});
        QCOMPARE(get("/v1/plans")["code"], "disabled");
        // Opened again because later cases buy from the same backend.
        server_.control("/control/shop", Json{{"enabled", true}});
    }

    // Unlimited days add up; a volume plan, and an unlimited one bought over
    // a volume plan, start afresh. A replaced catalogue is what payments
    // are checked against; {} brings the seeded one back.
    void renewalsAndReplacedCatalogues()
    {
        auto f = signedIn("demo", "demo1234");
        auto get = [&](const char *path) {
            const auto out = runTask(f->state->api().get(QString::fromLatin1(path)));
            return out.error ? out.error->body : out.value.value_or(Json());
        };
        // Read from the account, not assumed, as the first renewal is added to whatever is left.
        const qint64 before = get("/v1/me")["account"]["seconds_left"].get<qint64>();
        // Orders online, has the control call mark the order paid in place of a visit to the pay
        // page, and returns the account as it then stands.
        auto buy = [&](const char *plan) {
            const Json p = post(*f, "/v1/payments", Json{{"plan_id", plan}, {"method", "bitlancer"}})["payment"];
            server_.control("/control/payment", Json{{"id", p["id"]}, {"status", "paid"}});
            return get("/v1/me")["account"];
        };
        Json account = buy("u1-1");
        QCOMPARE(account["seconds_left"].get<qint64>(), before + 30 * 86400);
        account = buy("v30-20");
        QCOMPARE(account["plan_type"], "volume");
        QCOMPARE(account["seconds_left"], 30 * 86400); // what was left is gone
        account = buy("u1-3");
        QCOMPARE(account["plan_type"], "unlimited");
        // 90 days exactly. Had the 30 days of the volume plan been added on, it would be 120.
        QCOMPARE(account["seconds_left"], 90 * 86400);

        Json catalogue =
            Json::parse(R"({"groups":[{"devices":4,"plans":[{"id":"x","months":2,"price":10}]}],"current_devices":4})");
        server_.control("/control/plans", catalogue);
        QCOMPARE(get("/v1/plans")["current_devices"], 4);
        // The same id was bought earlier in this case; it is refused now because the new catalogue
        // does not hold it.
        QCOMPARE(post(*f, "/v1/payments", Json{{"plan_id", "u1-1"}, {"method", "card"}})["code"], "bad_plan");
        const Json x = post(*f, "/v1/payments", Json{{"plan_id", "x"}, {"method", "card"}})["payment"];
        QCOMPARE(x["devices"], 4);
        // Two months in the catalogue become 60 days, 30 for each.
        QCOMPARE(x["days"], 60);
        // Members set and removed.
        server_.control("/control/payment", Json{{"id", x["id"]}, {"card_owner", nullptr}, {"amount", "10"}});
        // The control call merged its members into the payment: null removed card_owner, and
        // amount comes back as the string it was set to, not as a number.
        const Json changed = get(("/v1/payments/" + std::to_string(x["id"].get<qint64>())).c_str())["payment"];
        QVERIFY(!changed.contains("card_owner"));
        QCOMPARE(changed["amount"], "10");
        server_.control("/control/plans", Json::object());
        QCOMPARE(get("/v1/plans")["groups"].size(), size_t(3));
    }

    void supportChatWithPictures()
    {
        server_.control("/control/timing", Json{{"review_seconds", 1}, {"reply_seconds", 1}});
        auto f = signedIn("demo", "demo1234");
        const auto first = runTask(f->state->api().get(QStringLiteral("/v1/support?after=0")));
        QVERIFY(first.value);
        const Json history = (*first.value)["messages"];
        QVERIFY(history.size() >= 1);
        // The newest id so far; asking with after set to it later gives only what came in since.
        const qint64 last = history.back()["id"];

        // The length is given by hand: 8 bytes up to the second newline and 18 of text make 26.
        const QByteArray picture("\x89PNG\r\n\x1a\nfake-picture-bytes", 26);
        const Json sent =
            post(*f, "/v1/support", Json{{"text", "  سلام  "}, {"image", picture.toBase64().toStdString()}});
        QCOMPARE(sent["message"]["from"], "user");
        // Sent with two spaces at either end; the server stores the text trimmed.
        QCOMPARE(sent["message"]["text"], "سلام");
        // The message only says that there is a picture. Its bytes are fetched separately, by the
        // message's id, and must come back unchanged.
        QCOMPARE(sent["message"]["image"], true);
        const auto bytes = runTask(
            f->state->api().getBytes(QStringLiteral("/v1/support/image/%1").arg(sent["message"]["id"].get<qint64>())));
        QCOMPARE(bytes.value, picture);

        QTest::qWait(1200);
        const Json unread = runTask(f->state->api().get(QStringLiteral("/v1/support/unread"))).value.value_or(Json());
        QVERIFY(unread["unread"].get<qint64>() >= 1);
        const Json later =
            runTask(f->state->api().get(QStringLiteral("/v1/support?after=%1").arg(last))).value.value_or(Json());
        // Two messages since the noted id: the user's own, then the reply that the one second
        // timing brought during the wait.
        QCOMPARE(later["messages"].size(), size_t(2));
        QCOMPARE(later["messages"][1]["from"], "support");
    }

    void campaignsAndReferral()
    {
        server_.reset(); // a trial that has bought nothing yet (an earlier case bought)
        auto f = signedIn("trial", "trial1234");
        const Json campaigns = runTask(f->state->api().get(QStringLiteral("/v1/campaigns"))).value.value_or(Json());
        QVERIFY(campaigns["now"].is_number());
        QCOMPARE(campaigns["items"][0]["kind"], "referral");
        // Both times come from the same answer, so the clock of the machine running the test does
        // not matter.
        QVERIFY(campaigns["items"][0]["end_at"].get<qint64>() > campaigns["now"].get<qint64>());
        QVERIFY(campaigns["items"][0].contains("slots_left"));
        QVERIFY(campaigns["referral"]["code"].is_string());
        const Json referral = runTask(f->state->api().get(QStringLiteral("/v1/referral"))).value.value_or(Json());
        QCOMPARE(referral["can_apply"], true);
        QVERIFY(referral["share_text"].get<std::string>().find(referral["link"].get<std::string>())
                != std::string::npos);
        QCOMPARE(post(*f, "/v1/referral/apply", Json{{"code", "nope"}})["code"], "bad_referrer");
        // The spaces around the code are ignored. The refused code before it did not use up the
        // chance to apply; this one does.
        const Json applied = post(*f, "/v1/referral/apply", Json{{"code", " ZVDEMO "}});
        QVERIFY(applied["message"].is_string());
        QCOMPARE(applied["can_apply"], false);
    }

    void aKilledInboundRefusesUntilRevived()
    {
        auto f = signedIn("demo", "demo1234");
        const Json session = post(*f, "/v1/connect", Json{{"server_id", "nl-1"}});
        // Taken from the outbound that a client would dial, so the checks hit the inbound itself.
        // The revived one has to listen on the same port, or outbounds already handed out would be
        // useless.
        const quint16 port = session["servers"][0]["outbound"]["settings"]["vnext"][0]["port"].get<int>();
        server_.control("/control/inbound", Json{{"id", "nl-1"}, {"alive", false}});
        QTcpSocket dead;
        dead.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(!dead.waitForConnected(2000));
        server_.control("/control/inbound", Json{{"id", "nl-1"}, {"alive", true}});
        QTcpSocket alive;
        alive.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(alive.waitForConnected(2000));
    }
};

// The cases need an event loop and the network but no window, so a core application is enough.
QTEST_GUILESS_MAIN(TestDevserver)
#include "tst_devserver.moc"
