// The API client against a real local HTTPS server with a CA of its own.
#include "api/api.h"
#include "common/dev_overrides.h"
#include "support/https_server.h"
#include "support/ports.h"
#include "support/run_task.h"
#include "support/tls_fixture.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zorvik;
using Action = HttpsServer::Action;

namespace {

// A Qt message handler is a plain function without a context pointer, so the captured text has to
// live outside the test class.
QString messages;
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &text)
{
    messages += text + u'\n';
}

} // namespace

// One server and one certificate fixture serve the whole run, while each test makes the clients it
// needs. A test that sends to the shared server sets its own handler first. runTask gives back an
// outcome with separate places for a value, an API error and a transport failure, and the tests
// check which of them is filled.
class TestApi : public QObject {
    Q_OBJECT

    TlsFixture tls_;
    // Held by pointer because it can be made only in initTestCase, once the fixture is known to
    // have its certificates.
    std::unique_ptr<HttpsServer> server_;

    // Adds the fixture's CA to the origins, without which the client would refuse the local
    // server. The time limits keep their defaults, so a test that waits for one to run out must
    // lower it first.
    ApiSettings settingsFor(QStringList origins) const
    {
        ApiSettings settings;
        settings.origins = std::move(origins);
        settings.extraCaFile = tls_.caFile();
        return settings;
    }

    // init() is awaited before the client is handed out, so that no request starts on one that is
    // not ready. Tests that change the time limits build an Api themselves and repeat this step.
    std::unique_ptr<Api> makeApi(QStringList origins)
    {
        auto api = std::make_unique<Api>(settingsFor(std::move(origins)));
        QCoro::waitFor(api->init());
        return api;
    }

private Q_SLOTS:
    // Runs once before the other slots. If a check fails here, Qt Test runs none of them, so they
    // need not test the fixture again.
    void initTestCase()
    {
        QVERIFY(tls_.ok());
        server_ = std::make_unique<HttpsServer>(tls_.serverCertificate(), tls_.serverKey());
        QVERIFY(server_->listen());
    }

    // Runs before each test and before each row of a table, so requests().at(0) is the first
    // request of the current row.
    void init() { server_->clearRequests(); }

    // A reply succeeds when its status is below 400, its body is a JSON object and its ok member
    // is not the value false. An object that fails gives its own code and message, or the
    // defaults; a body that is no object gives bad_response with the status in the message.
    void envelope_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");

        const QByteArray json = "application/json";
        // The status alone does not make a success: ok set to false turns a 200 into a failure,
        // with the default code "error" because the body gives none.
        QTest::newRow("200 ok false with message")
            << 200 << QByteArray(R"({"ok":false,"message":"نام کاربری اشتباه است"})") << json << false << "error"
            << QStringLiteral("نام کاربری اشتباه است");
        QTest::newRow("500 without code or message")
            << 500 << QByteArray("{}") << json << false << "error" << QStringLiteral("خطای ناشناخته");
        QTest::newRow("502 html page") << 502 << QByteArray("<html><body>Bad Gateway</body></html>")
                                       << QByteArray("text/html") << false << "bad_response"
                                       << QStringLiteral("پاسخ نامعتبر از سرور (502)");
        // This is valid JSON, but the callers expect members, so anything other than an object is
        // refused like a page of HTML.
        QTest::newRow("200 array") << 200 << QByteArray("[]") << json << false << "bad_response"
                                   << QStringLiteral("پاسخ نامعتبر از سرور (200)");
        QTest::newRow("201 without ok") << 201 << QByteArray(R"({"id":7})") << json << true << ""
                                        << "";
        // A code that is a number is turned into text, so callers compare strings only.
        QTest::newRow("numeric code") << 400 << QByteArray(R"({"code":42,"message":"m"})") << json << false << "42"
                                      << "m";
        // Null counts as missing, so both defaults apply and no text "null" reaches the user.
        QTest::newRow("null code and message") << 409 << QByteArray(R"({"code":null,"message":null})") << json << false
                                               << "error" << QStringLiteral("خطای ناشناخته");
        // The reverse of the first row: ok set to true cannot turn a 403 into a success, and the
        // code and message are still read from the body.
        QTest::newRow("ok true under 403")
            << 403 << QByteArray(R"({"ok":true,"code":"expired","message":"x"})") << json << false << "expired"
            << "x";
        // Only the JSON value false means refusal. The text "false" is another type and leaves the
        // 200 a success.
        QTest::newRow("ok as text is not false") << 200 << QByteArray(R"({"ok":"false"})") << json << true << ""
                                                 << "";
        QTest::newRow("399 is still success") << 399 << QByteArray(R"({"a":1})") << json << true << ""
                                              << "";
        // The body is read as UTF-8 whatever the header declares. Decoded as Latin-1, the Persian
        // message would come out garbled.
        QTest::newRow("utf-8 despite declared latin-1")
            << 400 << QByteArray(R"({"code":"fair_use","message":"سلام"})")
            << QByteArray("application/json; charset=iso-8859-1") << false << "fair_use" << QStringLiteral("سلام");
        QTest::newRow("empty body") << 200 << QByteArray() << json << false << "bad_response"
                                    << QStringLiteral("پاسخ نامعتبر از سرور (200)");
    }

    void envelope()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(bool, success);
        QFETCH(QString, code);
        QFETCH(QString, message);

        server_->setHandler([&](const HttpsServer::Request &) {
            return HttpsServer::Response{Action::Respond, status, body, contentType};
        });
        auto api = makeApi({server_->origin()});
        const auto out = runTask(api->get(QStringLiteral("/v1/me")));
        QCOMPARE(out.value.has_value(), success);
        if (success) {
            // The whole object is handed back, including an ok member, and not only a part of it.
            QCOMPARE(*out.value, Json::parse(body.toStdString()));
            return;
        }
        QVERIFY(out.error);
        QCOMPARE(out.error->status, status);
        QCOMPARE(out.error->code, code);
        QCOMPARE(out.error->message, message);
        // The error keeps the parsed body so that callers can read further members from it. With
        // bad_response there is no object to keep, so the body is an empty one and never null.
        if (code == QLatin1String("bad_response"))
            QCOMPARE(out.error->body, Json::object());
        else
            QCOMPARE(out.error->body, Json::parse(body.toStdString()));
    }

    void headersAndBody()
    {
        server_->setHandler([](const HttpsServer::Request &) {
            return HttpsServer::Response{Action::Respond, 200, R"({"ok":true})"};
        });
        auto api = makeApi({server_->origin()});
        // Earlier tests have used the same server, so only the difference from this count belongs
        // to this client.
        const int handshakesBefore = server_->handshakes();

        // Signed out: no Authorization header at all.
        Json body = Json::object();
        // The members are deliberately not in alphabetical order. A Json type that sorted its keys
        // would send device_id first and fail the comparison of the body below.
        body["username"] = "ali";
        body["password"] = "p@ss";
        body["device_id"] = "w-1";
        body["device_name"] = "کامپیوتر";
        QVERIFY(runTask(api->post(QStringLiteral("/v1/auth/login"), body)).value);
        QCOMPARE(server_->requests().size(), 1);
        const auto first = server_->requests().at(0);
        QCOMPARE(first.method, QByteArray("POST"));
        QCOMPARE(first.target, QByteArray("/v1/auth/login"));
        QVERIFY(!first.hasHeader("Authorization"));
        QCOMPARE(first.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(first.header("Accept"), QByteArray("application/json"));
        QCOMPARE(first.header("User-Agent"), QByteArray("ZorvikVPN"));
        // Compact, UTF-8, members in the order the caller wrote them.
        QCOMPARE(first.body,
                 QByteArray(R"({"username":"ali","password":"p@ss","device_id":"w-1","device_name":")")
                     + QStringLiteral("کامپیوتر").toUtf8() + "\"}");

        // The client is already in use here: the token must take effect from the next request on,
        // without a new Api.
        api->setToken(QStringLiteral("tok-123"));
        QVERIFY(runTask(api->get(QStringLiteral("/v1/servers?v=2"))).value);
        const auto second = server_->requests().at(1);
        QCOMPARE(second.method, QByteArray("GET"));
        // The query must arrive as written, with neither the question mark nor the equals sign
        // escaped.
        QCOMPARE(second.target, QByteArray("/v1/servers?v=2"));
        QCOMPARE(second.header("Authorization"), QByteArray("Bearer tok-123"));
        // The JSON content type is sent with a GET as well, although its body is empty.
        QCOMPARE(second.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(second.body.isEmpty());

        // A post without a body sends an empty object.
        QVERIFY(runTask(api->post(QStringLiteral("/v1/auth/logout"))).value);
        QCOMPARE(server_->requests().at(2).body, QByteArray("{}"));

        // The client is reused: one TLS connection carried all three.
        QCOMPARE(server_->handshakes() - handshakesBefore, 1);
    }

    // The action travels as an int because QFETCH needs a type known to Qt's meta-type system; the
    // test casts it back.
    void wholeExchangeTimeLimit_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("no answer") << int(Action::Hang);
        // Bytes keep arriving, so an inactivity timer would never fire.
        QTest::newRow("endless trickle") << int(Action::Trickle);
    }

    void wholeExchangeTimeLimit()
    {
        QFETCH(int, action);
        server_->setHandler([action](const HttpsServer::Request &) { return HttpsServer::Response{Action(action)}; });
        ApiSettings settings = settingsFor({server_->origin()});
        // Lowered from the default of 40 seconds so that each row ends quickly.
        settings.exchangeTimeout = std::chrono::milliseconds(1500);
        Api api(settings);
        QCoro::waitFor(api.init());
        QElapsedTimer clock;
        clock.start();
        const auto out = runTask(api.get(QStringLiteral("/v1/me")));
        QVERIFY(out.error);
        // Status 0 means that no usable HTTP answer came, which sets this apart from every error
        // the backend reports itself.
        QCOMPARE(out.error->status, 0);
        QCOMPARE(out.error->code, QStringLiteral("network"));
        QCOMPARE(out.error->message, QStringLiteral("سرور پاسخ نداد. اتصال اینترنت را بررسی کنید."));
        QCOMPARE(out.error->body, Json::object());
        // The lower bound leaves 100 ms for a timer that fires a little early. The upper one lies
        // far below the default 40 seconds, so it also shows that the shortened limit was the one
        // used.
        QVERIFY2(clock.elapsed() >= 1400 && clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    }

    // Other tests set their own limits, so a changed default would go unnoticed without this
    // check.
    void defaultLimitsAreAsSpecified()
    {
        const ApiSettings settings;
        QCOMPARE(settings.connectTimeout, std::chrono::milliseconds(15000));
        QCOMPARE(settings.exchangeTimeout, std::chrono::milliseconds(40000));
    }

    void untrustedCertificate()
    {
        // The client is given the same CA file as elsewhere, so the only difference from a working
        // request is the certificate that this server shows.
        HttpsServer rogue(tls_.untrustedCertificate(), tls_.untrustedKey());
        QVERIFY(rogue.listen());
        rogue.setHandler([](const HttpsServer::Request &) {
            return HttpsServer::Response{Action::Respond, 200, R"({"ok":true})"};
        });
        auto api = makeApi({rogue.origin()});
        const auto out = runTask(api->get(QStringLiteral("/v1/me")));
        QVERIFY(out.error);
        QCOMPARE(out.error->code, QStringLiteral("network"));
        QCOMPARE(out.error->message, QStringLiteral("خطا در اتصال امن به سرور."));
        QVERIFY(rogue.requests().isEmpty()); // nothing was sent over the untrusted link
    }

    void refusedPort()
    {
        auto api = makeApi({QStringLiteral("https://127.0.0.1:%1").arg(closedPort())});
        QElapsedTimer clock;
        clock.start();
        const auto out = runTask(api->get(QStringLiteral("/v1/me")));
        QVERIFY(out.error);
        QCOMPARE(out.error->status, 0);
        QCOMPARE(out.error->code, QStringLiteral("network"));
        QCOMPARE(out.error->message, QStringLiteral("ارتباط با سرور برقرار نشد. اتصال اینترنت را بررسی کنید."));
        // A refusal is known at once. Five seconds is well below the connection limit of 15, so a
        // client that waited the limit out would fail here.
        QVERIFY(clock.elapsed() < 5000);
    }

    void originsTriedInOrder()
    {
        server_->setHandler([](const HttpsServer::Request &) {
            return HttpsServer::Response{Action::Respond, 200, R"({"from":"second"})"};
        });
        // The first origin refuses the connection, so the answer can only come from the second.
        const QString dead = QStringLiteral("https://127.0.0.1:%1").arg(closedPort());
        auto api = makeApi({dead, server_->origin()});
        const auto out = runTask(api->get(QStringLiteral("/v1/me")));
        QVERIFY(out.value);
        QCOMPARE((*out.value)["from"], "second");

        // A backend answer, even an error, ends the request: no further origin.
        HttpsServer other(tls_.serverCertificate(), tls_.serverKey());
        QVERIFY(other.listen());
        other.setHandler([](const HttpsServer::Request &) {
            return HttpsServer::Response{Action::Respond, 500, R"({"code":"boom"})"};
        });
        server_->clearRequests();
        // The order is turned round: the origin that answers with 500 comes first and a working
        // one second, so a client that moved on after any error would show up in the requests of
        // the second.
        auto api2 = makeApi({other.origin(), server_->origin()});
        const auto failed = runTask(api2->get(QStringLiteral("/v1/me")));
        QVERIFY(failed.error);
        QCOMPARE(failed.error->code, QStringLiteral("boom"));
        QVERIFY(server_->requests().isEmpty());

        // The failed origin is not remembered: the next request starts at the first again.
        other.setHandler([](const HttpsServer::Request &) {
            // The same client is asked again with both origins working. Had it stayed on the
            // second one after the failure, the answer would not say "first".
            return HttpsServer::Response{Action::Respond, 200, R"({"from":"first"})"};
        });
        const auto again = runTask(api2->get(QStringLiteral("/v1/me")));
        QVERIFY(again.value);
        QCOMPARE((*again.value)["from"], "first");
    }

    // A redirect is the answer: neither the token nor the request goes on.
    void redirectsAreNotFollowed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("post");
        QTest::newRow("301 GET to another origin") << 301 << false;
        QTest::newRow("302 POST") << 302 << true;
        QTest::newRow("307 POST") << 307 << true;
    }
    void redirectsAreNotFollowed()
    {
        QFETCH(int, status);
        QFETCH(bool, post);
        // The target works and has a certificate the client accepts, so a redirect that was
        // followed would succeed and be seen.
        HttpsServer elsewhere(tls_.serverCertificate(), tls_.serverKey());
        QVERIFY(elsewhere.listen());
        elsewhere.setHandler([](const HttpsServer::Request &) {
            return HttpsServer::Response{Action::Respond, 200, R"({"ok":true})"};
        });
        server_->setHandler([&](const HttpsServer::Request &) {
            HttpsServer::Response response{Action::Respond, status, QByteArray("<html>moved</html>"), "text/html"};
            // Extra header lines carry their own line ending. The address is read from the running
            // server, whose port is not known beforehand.
            response.extraHeaders = "Location: " + elsewhere.origin().toUtf8() + "/v1/me\r\n";
            return response;
        });
        auto api = makeApi({server_->origin()});
        api->setToken(QStringLiteral("tok-stays-home"));
        const auto out = runTask(post ? api->post(QStringLiteral("/v1/payments"), Json{{"plan", 1}})
                                      : api->get(QStringLiteral("/v1/me")));
        QVERIFY(out.error);
        QCOMPARE(out.error->status, status);
        // The page is not a JSON object, so the envelope rule applies to a 3xx reply as well,
        // although its status is below 400.
        QCOMPARE(out.error->code, QStringLiteral("bad_response"));
        QVERIFY(elsewhere.requests().isEmpty());
        // Exactly one request: the redirect is neither followed nor taken as a reason to send the
        // POST again.
        QCOMPARE(server_->requests().size(), 1);
    }

    // A usable token is not empty and consists of visible ASCII characters only, since it is
    // placed in a header line as it stands.
    void tokenValidity_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("usable");
        QTest::newRow("plain") << QStringLiteral("abc.DEF-_~+/=09") << true;
        QTest::newRow("empty") << QString() << false;
        // Copied unchecked into the header, the line break would end it and the rest of the token
        // would arrive as a header of its own.
        QTest::newRow("line break") << QStringLiteral("tok\r\nX-Injected: 1") << false;
        QTest::newRow("space") << QStringLiteral("a b") << false;
        QTest::newRow("tab") << QStringLiteral("a\tb") << false;
        QTest::newRow("delete") << QStringLiteral("a\x7f") << false;
        QTest::newRow("not ascii") << QStringLiteral("توکن") << false;
    }
    void tokenValidity()
    {
        QFETCH(QString, token);
        QFETCH(bool, usable);
        QCOMPARE(Api::usableToken(token), usable);
        server_->setHandler([](const HttpsServer::Request &) {
            return HttpsServer::Response{Action::Respond, 200, R"({"ok":true})"};
        });
        auto api = makeApi({server_->origin()});
        // setToken is called with unusable tokens too. The request is still made, but as if signed
        // out, without the Authorization header.
        api->setToken(token);
        QVERIFY(runTask(api->get(QStringLiteral("/v1/me"))).value);
        const auto request = server_->requests().last();
        QCOMPARE(request.hasHeader("Authorization"), usable);
        QVERIFY(!request.hasHeader("X-Injected"));
    }

    // A POST goes to the next origin only when it certainly reached none.
    void postsAreNotSentTwice_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("post");
        QTest::addColumn<bool>("secondAsked");
        // The server may already have acted on a request it received, so asking the second origin
        // could make the payment twice. The user gets an error instead.
        QTest::newRow("POST, connection closed after sending") << "close" << true << false;
        QTest::newRow("POST, no answer in time") << "hang" << true << false;
        // A refused connection and a failed TLS handshake both come before the first byte of the
        // request, so here even a POST may move on.
        QTest::newRow("POST, refused") << "refused" << true << true;
        QTest::newRow("POST, untrusted certificate") << "tls" << true << true;
        // A GET changes nothing on the server, so it may be repeated after any transport failure.
        QTest::newRow("GET, connection closed") << "close" << false << true;
        QTest::newRow("GET, no answer in time") << "hang" << false << true;
    }
    void postsAreNotSentTwice()
    {
        QFETCH(QString, first);
        QFETCH(bool, post);
        QFETCH(bool, secondAsked);
        // Only the "tls" row swaps the certificate. In the "refused" row this server listens as
        // well but is left out of the origins.
        HttpsServer failing(first == QLatin1String("tls") ? tls_.untrustedCertificate() : tls_.serverCertificate(),
                            first == QLatin1String("tls") ? tls_.untrustedKey() : tls_.serverKey());
        QVERIFY(failing.listen());
        failing.setHandler([&](const HttpsServer::Request &) {
            // Only the "close" and "hang" rows get as far as this handler; in the other two the
            // connection fails before a request can arrive.
            return HttpsServer::Response{first == QLatin1String("close") ? Action::Close : Action::Hang};
        });
        server_->setHandler([](const HttpsServer::Request &) {
            return HttpsServer::Response{Action::Respond, 200, R"({"ok":true})"};
        });
        const QString origin = first == QLatin1String("refused")
            ? QStringLiteral("https://127.0.0.1:%1").arg(closedPort())
            : failing.origin();
        ApiSettings settings = settingsFor({origin, server_->origin()});
        settings.exchangeTimeout = std::chrono::milliseconds(1500);
        Api api(settings);
        QCoro::waitFor(api.init());
        const auto out = runTask(post ? api.post(QStringLiteral("/v1/payments"), Json{{"plan", 1}})
                                      : api.get(QStringLiteral("/v1/payments")));
        // The second origin's count is the actual proof; the outcome alone would not show a POST
        // that was sent there and then failed.
        QCOMPARE(server_->requests().size(), secondAsked ? 1 : 0);
        QCOMPARE(out.value.has_value(), secondAsked);
        if (!secondAsked)
            QCOMPARE(out.error->code, QStringLiteral("network"));
    }

    // A server that accepts the connection and says nothing gets the whole
    // exchange's limit and the time-out message, not the connection's.
    void aSilentServerGetsTheExchangeLimit()
    {
        // The system completes the TCP connection for a listening socket, but nothing here answers
        // the TLS greeting, so the client is connected and waits in the handshake.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        ApiSettings settings = settingsFor({QStringLiteral("https://127.0.0.1:%1").arg(silent.serverPort())});
        // Set well below the exchange limit so the two can be told apart: if the handshake counted
        // as connecting, the request would end after 300 ms, before the 1450 checked below.
        settings.connectTimeout = std::chrono::milliseconds(300);
        settings.exchangeTimeout = std::chrono::milliseconds(1500);
        Api api(settings);
        QCoro::waitFor(api.init());
        QElapsedTimer clock;
        clock.start();
        const auto out = runTask(api.get(QStringLiteral("/v1/me")));
        QVERIFY(out.error);
        QCOMPARE(out.error->message, QStringLiteral("سرور پاسخ نداد. اتصال اینترنت را بررسی کنید."));
        QVERIFY2(clock.elapsed() >= 1450 && clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }

    void deepNestingIsABadResponse()
    {
        // With the outer object the first body has 100001 levels and the second 151, so one lies
        // far above the 200 levels that json::parse accepts and the other below them.
        QByteArray deep = R"({"account":)" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
        QByteArray fine = R"({"a":)" + QByteArray(150, '[') + QByteArray(150, ']') + "}";
        server_->setHandler([&](const HttpsServer::Request &request) {
            // One handler serves both requests and picks the body by the end of the path.
            return HttpsServer::Response{Action::Respond, 200, request.target.endsWith("deep") ? deep : fine};
        });
        auto api = makeApi({server_->origin()});
        const auto refused = runTask(api->get(QStringLiteral("/v1/deep")));
        QVERIFY(refused.error);
        QCOMPARE(refused.error->code, QStringLiteral("bad_response"));
        QCOMPARE(refused.error->body, Json::object());
        // The same client takes an ordinary answer afterwards, so the refused body has left it
        // usable.
        QVERIFY(runTask(api->get(QStringLiteral("/v1/fine"))).value);
    }

    // The message tells of the last origin's failure.
    void messageOfTheLastFailure_data()
    {
        QTest::addColumn<bool>("untrustedLast");
        QTest::addColumn<QString>("message");
        QTest::newRow("untrusted, then refused")
            << false << QStringLiteral("ارتباط با سرور برقرار نشد. اتصال اینترنت را بررسی کنید.");
        QTest::newRow("refused, then untrusted") << true << QStringLiteral("خطا در اتصال امن به سرور.");
    }
    void messageOfTheLastFailure()
    {
        QFETCH(bool, untrustedLast);
        QFETCH(QString, message);
        HttpsServer rogue(tls_.untrustedCertificate(), tls_.untrustedKey());
        QVERIFY(rogue.listen());
        const QString refused = QStringLiteral("https://127.0.0.1:%1").arg(closedPort());
        // Both lists hold the same two failures and differ only in order, so the change of message
        // can come only from which one is last.
        auto api = makeApi(untrustedLast ? QStringList{refused, rogue.origin()} : QStringList{rogue.origin(), refused});
        const auto out = runTask(api->get(QStringLiteral("/v1/me")));
        QVERIFY(out.error);
        QCOMPARE(out.error->message, message);
    }

    // A server whose connection queue is full drops new connections
    // silently: the connection limit ends the attempt, with the
    // could-not-connect message.
    void theConnectionLimit()
    {
        // A plain socket is used because QTcpServer accepts connections by itself, which would
        // keep emptying the queue. This one never calls accept().
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_in address{};
        // The port stays zero, which lets the system choose a free one; getsockname reads it back
        // below.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0);
        // A backlog of zero asks for the shortest queue, so a few connections are enough to fill
        // it.
        QVERIFY(::listen(fd, 0) == 0);
        socklen_t size = sizeof(address);
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size);
        // The system stores the port in network byte order, so it must be converted before it goes
        // into the origin.
        const quint16 port = ntohs(address.sin_port);
        // Fill the queue: further connections wait for a SYN answer that never comes.
        std::vector<std::unique_ptr<QTcpSocket>> fillers;
        // Four connections are more than the queue holds. The vector keeps the sockets alive to
        // the end of the test, because destroying them would close the connections that fill it.
        for (int i = 0; i < 4; ++i) {
            fillers.push_back(std::make_unique<QTcpSocket>());
            fillers.back()->connectToHost(QHostAddress::LocalHost, port);
        }
        // connectToHost only starts connecting, so the event loop has to run for a moment before
        // the client joins the queue.
        QTest::qWait(300);
        ApiSettings settings = settingsFor({QStringLiteral("https://127.0.0.1:%1").arg(port)});
        settings.connectTimeout = std::chrono::milliseconds(500);
        // Far above the connection limit, so an end within the six seconds checked below can only
        // come from the 500 ms.
        settings.exchangeTimeout = std::chrono::milliseconds(20000);
        Api api(settings);
        QCoro::waitFor(api.init());
        QElapsedTimer clock;
        clock.start();
        const auto out = runTask(api.post(QStringLiteral("/v1/connect"), Json::object()));
        ::close(fd);
        QVERIFY(out.error);
        QCOMPARE(out.error->message, QStringLiteral("ارتباط با سرور برقرار نشد. اتصال اینترنت را بررسی کنید."));
        QVERIFY2(clock.elapsed() >= 450 && clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
    }

    void bytes()
    {
        server_->setHandler([](const HttpsServer::Request &request) {
            if (request.target.endsWith("/missing"))
                return HttpsServer::Response{Action::Respond, 404, R"({"ok":false,"message":"x"})"};
            // The length is given because the data contains a zero byte, at which a QByteArray
            // made from the bare literal would stop.
            return HttpsServer::Response{Action::Respond, 200, QByteArray("\x89PNG\r\n\x1a\n\0\1", 10), "image/png"};
        });
        auto api = makeApi({server_->origin()});
        api->setToken(QStringLiteral("tok"));
        const auto ok = runTask(api->getBytes(QStringLiteral("/v1/support/image/5")));
        QVERIFY(ok.value);
        QCOMPARE(*ok.value, QByteArray("\x89PNG\r\n\x1a\n\0\1", 10));
        const auto request = server_->requests().last();
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok"));
        // The download carries the token like other requests, but not the JSON headers, since
        // neither side of this exchange is JSON.
        QVERIFY(!request.hasHeader("Content-Type"));
        QVERIFY(!request.hasHeader("Accept"));

        // Only 200 carries the bytes.
        server_->setHandler([](const HttpsServer::Request &) {
            // This status would be a success for get(), which accepts anything below 400.
            // getBytes() must not hand out part of a picture as the whole.
            return HttpsServer::Response{Action::Respond, 206, QByteArray("part"), "image/png"};
        });
        const auto partial = runTask(api->getBytes(QStringLiteral("/v1/support/image/5")));
        QVERIFY(partial.error);
        QCOMPARE(partial.error->status, 206);
        server_->setHandler([](const HttpsServer::Request &request) {
            if (request.target.endsWith("/missing"))
                return HttpsServer::Response{Action::Respond, 404, R"({"ok":false,"message":"x"})"};
            return HttpsServer::Response{Action::Respond, 200, QByteArray("\x89PNG\r\n\x1a\n\0\1", 10), "image/png"};
        });
        const auto missing = runTask(api->getBytes(QStringLiteral("/v1/support/image/missing")));
        QVERIFY(missing.error);
        QCOMPARE(missing.error->status, 404);
        QCOMPARE(missing.error->code, QStringLiteral("error"));
        // The error body is not read, even when it is a proper envelope: the server's "x" is
        // replaced by a fixed text, the code is the default and the body an empty object.
        QCOMPARE(missing.error->message, QStringLiteral("دریافت فایل ممکن نشد."));
        QCOMPARE(missing.error->body, Json::object());

        // Transport failures are not turned into ApiException.
        auto dead = makeApi({QStringLiteral("https://127.0.0.1:%1").arg(closedPort())});
        const auto refused = runTask(dead->getBytes(QStringLiteral("/v1/support/image/5")));
        // This differs from get() and post(), which report the same refusal as an error with the
        // code "network". Callers of getBytes() have to handle a second kind of failure.
        QVERIFY(!refused.error);
        QVERIFY(refused.transport);
    }

    // A picture of exactly the limit is taken; one byte more is not, and
    // is given up as it arrives.
    void downloadLimit_data()
    {
        // The rows belong to the limit of 1000 bytes that downloadLimit passes to getBytes().
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("taken");
        QTest::newRow("one byte short") << 999 << true;
        QTest::newRow("exactly the limit") << 1000 << true;
        QTest::newRow("one byte over") << 1001 << false;
        QTest::newRow("far over") << 200000 << false;
    }
    void downloadLimit()
    {
        QFETCH(int, size);
        QFETCH(bool, taken);
        server_->setHandler([size](const HttpsServer::Request &) {
            return HttpsServer::Response{Action::Respond, 200, QByteArray(size, 'x'), "image/png"};
        });
        auto api = makeApi({server_->origin()});
        const auto got = runTask(api->getBytes(QStringLiteral("/v1/support/image/5"), 1000));
        if (taken) {
            QVERIFY(got.value);
            QCOMPARE(got.value->size(), size);
        } else {
            QVERIFY(got.error);
            // The reply was a proper 200, so the failure has a code of its own and is not mistaken
            // for a network or server error.
            QCOMPARE(got.error->code, QStringLiteral("too_large"));
        }
    }

    void secretsStayOutOfDebugOutput()
    {
        // An error reply is used because failures are where a client is most likely to log the
        // request.
        server_->setHandler([](const HttpsServer::Request &) {
            return HttpsServer::Response{Action::Respond, 401, R"({"code":"unauthorized"})"};
        });
        auto api = makeApi({server_->origin(), QStringLiteral("https://127.0.0.1:%1").arg(closedPort())});
        api->setToken(QStringLiteral("very-secret-token"));
        // The buffer is global, so text from an earlier capture has to be dropped first.
        messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
        Json body = Json::object();
        body["password"] = "hunter2-secret";
        // The outcome is ignored, since only what was printed during the request matters.
        runTask(api->post(QStringLiteral("/v1/auth/change-password"), body));
        // The old handler is put back before the checks, so a failed check returns from the test
        // without leaving the capture installed.
        qInstallMessageHandler(previous);
        QVERIFY(!messages.contains(QStringLiteral("very-secret-token")));
        QVERIFY(!messages.contains(QStringLiteral("hunter2-secret")));
    }

    void developmentOverrides()
    {
        // A build without overrides must ignore the variable and keep its own origins. The rest of
        // the test applies only to builds that have them.
        if (!devOverridesBuilt()) {
            qputenv("ZORVIK_API_ORIGINS", "https://a.example/,https://b.example");
            QVERIFY(!ApiSettings::fromBuild().origins.contains(QStringLiteral("https://a.example")));
            return;
        }
        // The spaces around the entries and the closing slash are part of the test: both must be
        // gone from the origins, to which paths starting with a slash are added.
        qputenv("ZORVIK_API_ORIGINS", " https://a.example/ , https://b.example");
        qputenv("ZORVIK_EXTRA_CA", "/tmp/extra.pem");
        const ApiSettings settings = ApiSettings::fromBuild();
        QCOMPARE(settings.origins, (QStringList{"https://a.example", "https://b.example"}));
        QCOMPARE(settings.extraCaFile, QStringLiteral("/tmp/extra.pem"));
        // The variables belong to the whole process and are read by each call of fromBuild(), so
        // they are removed before the last check, which expects the built-in origins again.
        qunsetenv("ZORVIK_API_ORIGINS");
        qunsetenv("ZORVIK_EXTRA_CA");
        QVERIFY(!ApiSettings::fromBuild().origins.isEmpty());
    }
};

// An application object is needed here: the sockets, the timers and the awaited tasks all depend
// on its event loop.
QTEST_MAIN(TestApi)
#include "tst_api.moc"
