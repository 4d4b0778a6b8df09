// Connect benchmark: the power press until the client says connected, with
// the development backend and the real core, against what a connect cannot
// go below, measured alone in the same run and interleaved with it:
//   floor = the /v1/connect round trip + the core's start-to-ready (its
//           SOCKS port answering a greeting, asked every millisecond) + one
//           connectivity probe through it
//   ratio = median client connect / median floor
// Two client rows: with the system-proxy writes (GNOME's proxy settings on
// GLib's key-file backend), and with the proxy schema hidden so that nothing is written.
// Usage: connect_bench [ROUNDS] (default 7). Run inside scripts/sandbox, in
// a network namespace of its own (the core's ports 10807/10808 are fixed).
#include "support/client_fixture.h"
#include "support/devserver_fixture.h"

#include "vpn/config_builder.h"
#include "vpn/probes.h"
#include "vpn/tunnel_settings.h"
#include "zorvik_platform/process.h"

#include "bench_util.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

using namespace zorvik;
using bench::median;

namespace {

bool portOpen(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    const bool open = socket.waitForConnected(50);
    socket.abort();
    return open;
}

// A SOCKS5 greeting answered on the port.
bool socksAnswers(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(50))
        return false;
    socket.write(QByteArray("\x05\x01\x00", 3));
    QByteArray reply;
    while (reply.size() < 2 && socket.waitForReadyRead(200))
        reply += socket.readAll();
    return reply.size() >= 2 && reply.at(0) == 5 && reply.at(1) == 0;
}

struct Api {
    explicit Api(const DevserverFixture &s)
        : server(s)
    {
    }
    const DevserverFixture &server;
    QNetworkAccessManager nam;

    Json post(const QString &path, const Json &body, const QByteArray &token = {})
    {
        QNetworkRequest request{QUrl(server.api() + path)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(server.caFile()));
        request.setSslConfiguration(tls);
        std::unique_ptr<QNetworkReply> reply(nam.post(request, QByteArray::fromStdString(body.dump())));
        QCoro::waitFor(qCoro(reply.get()).waitForFinished(std::chrono::seconds(20)));
        return json::parse(reply->readAll()).value_or(Json());
    }
};

struct Floor {
    double connect = 0, ready = 0, probe = 0;
    double total() const { return connect + ready + probe; }
};

// The floor's three parts, each alone. -1 in `ready` when the core failed.
Floor floorOnce(Api &api, const QByteArray &token, const QStringList &checkHosts)
{
    Floor f;
    QElapsedTimer clock;
    clock.start();
    // One connection per round, as the client has at its first connect.
    api.nam.clearConnectionCache();
    const Json answer = api.post(QStringLiteral("/v1/connect"), Json{{"server_id", "smart"}}, token);
    f.connect = clock.nsecsElapsed() / 1e6;
    Json outbound = Json::object();
    if (const Json *servers = json::member(answer, "servers"); servers && servers->is_array() && !servers->empty())
        if (const Json *first = json::member(servers->front(), "outbound"))
            outbound = *first;
    const std::string config = buildConfigJson(outbound, ConfigInputs{}).dump();
    if (getenv("CONNECT_BENCH_DEBUG"))
        fprintf(stderr, "answer %s\nconfig %s\n", answer.dump().c_str(), config.c_str());

    QTemporaryDir dir;
    clock.restart();
    const auto pid = platform::spawnWithInput(DevserverFixture::xray().toStdString(), {"run", "-config", "stdin:"}, "",
                                              config, dir.filePath(QStringLiteral("core.log")).toStdString());
    f.ready = -1;
    while (pid && clock.elapsed() < 10000) {
        if (socksAnswers(kSocksPort)) {
            f.ready = clock.nsecsElapsed() / 1e6;
            break;
        }
        QThread::msleep(1);
    }
    if (f.ready > 0) {
        clock.restart();
        const int ms = QCoro::waitFor(probes::probe(false, checkHosts, kSocksPort));
        f.probe = ms > 0 ? clock.nsecsElapsed() / 1e6 : -1;
    }
    if (pid) {
        platform::terminateProcess(*pid);
        for (int i = 0; i < 500 && !platform::processEnded(*pid); ++i)
            QThread::msleep(2);
    }
    if (const Json *sid = json::member(answer, "session_id"))
        api.post(QStringLiteral("/v1/disconnect"), Json{{"session_id", *sid}}, token);
    return f;
}

// Power press until "متصل" (polled every 2 ms through the inspector), then
// disconnected again with both ports free. -1 when it did not connect.
double clientOnce(ClientFixture &client)
{
    QElapsedTimer clock;
    clock.start();
    if (!client.click(QStringLiteral("powerButton")))
        return -1;
    double ms = -1;
    while (clock.elapsed() < 30000) {
        if (client.text(QStringLiteral("statusTitle")) == QStringLiteral("متصل")) {
            ms = clock.nsecsElapsed() / 1e6;
            break;
        }
        QThread::msleep(2);
    }
    client.click(QStringLiteral("powerButton"));
    for (int i = 0; i < 1000; ++i) {
        if (client.text(QStringLiteral("statusTitle")) == QStringLiteral("اتصال") && !portOpen(kSocksPort)
            && !portOpen(kHttpPort))
            break;
        QThread::msleep(10);
    }
    QThread::msleep(300); // the disconnect's own requests are over
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    DevserverFixture server;
    if (!server.start(true)) {
        fprintf(stderr, "the devserver did not start\n");
        return 1;
    }
    server.exportCoreEnvironment();
    Api api(server);
    const Json login = api.post(QStringLiteral("/v1/auth/login"), Json{{"username", "demo"}, {"password", "demo1234"}});
    const QByteArray token = QByteArray::fromStdString(login.value("token", std::string()));
    if (token.isEmpty()) {
        fprintf(stderr, "could not sign in for the floor\n");
        return 1;
    }

    ClientFixture withProxy;
    // Without the proxy schema the client finds nothing to write.
    QTemporaryDir noSchemas;
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("GSETTINGS_SCHEMA_DIR", noSchemas.path().toUtf8());
    qputenv("XDG_DATA_DIRS", noSchemas.path().toUtf8());
    ClientFixture proxyOnly;
    const bool started = proxyOnly.start(server);
    qunsetenv("GSETTINGS_SCHEMA_DIR");
    if (dataDirs.isEmpty())
        qunsetenv("XDG_DATA_DIRS");
    else
        qputenv("XDG_DATA_DIRS", dataDirs);
    if (!started || !withProxy.start(server) || !withProxy.signIn(QStringLiteral("demo"), QStringLiteral("demo1234"))
        || !proxyOnly.signIn(QStringLiteral("trial"), QStringLiteral("trial1234"))) {
        fprintf(stderr, "the clients did not start and sign in\n");
        return 1;
    }

    QList<double> floors, parts[3], withWrites, without;
    // A first round of each, not counted: the core binary and the TLS
    // session are in the caches after it.
    floorOnce(api, token, server.checkHosts());
    clientOnce(withProxy);
    clientOnce(proxyOnly);
    for (int i = 0; i < rounds; ++i) {
        const Floor f = floorOnce(api, token, server.checkHosts());
        if (getenv("CONNECT_BENCH_DEBUG"))
            fprintf(stderr, "floor round: connect %.1f ready %.1f probe %.1f\n", f.connect, f.ready, f.probe);
        if (f.ready > 0 && f.probe > 0) {
            floors << f.total();
            parts[0] << f.connect;
            parts[1] << f.ready;
            parts[2] << f.probe;
        }
        if (const double ms = clientOnce(withProxy); ms > 0)
            withWrites << ms;
        if (const double ms = clientOnce(proxyOnly); ms > 0)
            without << ms;
    }
    const double floor = median(floors);
    printf("floor (median of %lld): %.1f ms = /v1/connect %.1f + core ready %.1f + probe %.1f\n",
           (long long)floors.size(), floor, median(parts[0]), median(parts[1]), median(parts[2]));
    printf("client connect with the system-proxy writes: %.1f ms (%lld of %d), ratio %.2f\n", median(withWrites),
           (long long)withWrites.size(), rounds, floor > 0 ? median(withWrites) / floor : 0.0);
    printf("client connect without them (proxy only):    %.1f ms (%lld of %d), ratio %.2f\n", median(without),
           (long long)without.size(), rounds, floor > 0 ? median(without) / floor : 0.0);
    withProxy.stop();
    proxyOnly.stop();
    return withWrites.size() == rounds && without.size() == rounds ? 0 : 1;
}
