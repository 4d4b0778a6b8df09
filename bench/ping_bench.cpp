// Latency-test benchmark: the whole test over N loopback servers of the
// development backend, against what it cannot go below in the same run:
// the core's own start-to-ready time (every inbound open), rounded up to
// the test's 100 ms readiness tick, plus the slowest single probe.
//   ratio   = total / (ready rounded up to 100 ms + slowest probe)
//   speedup = (1 s + slowest probe) / total, against a test that waits a
//             fixed second before it probes
// Usage: ping_bench [N ...]   (default 10 50 200). Run inside scripts/sandbox.
#include "common/json.h"
#include "vpn/ping_test.h"
#include "vpn/probes.h"
#include "zorvik_platform/process.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <cstdio>

using namespace zorvik;

namespace {

struct Devserver {
    QProcess process;
    Json ready;
    QNetworkAccessManager nam;

    bool start(const QString &state)
    {
        process.start(QStringLiteral(ZORVIK_BINARY_DIR "/bin/zorvik_devserver"),
                      {"--state-dir", state, "--xray", QStringLiteral(ZORVIK_BINARY_DIR "/bin/xray")});
        if (!process.waitForStarted(10000))
            return false;
        QByteArray line;
        for (int i = 0; i < 600 && !line.contains('\n'); ++i) {
            process.waitForReadyRead(100);
            line += process.readAllStandardOutput();
        }
        const auto parsed = json::parse(line.left(line.indexOf('\n')));
        if (!parsed)
            return false;
        ready = *parsed;
        return true;
    }

    Json call(const QString &url, const QByteArray &body, const QByteArray &token = {})
    {
        QNetworkRequest request{QUrl(url)};
        request.setRawHeader("Content-Type", "application/json");
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(qs(ready["ca"].get<std::string>())));
        request.setSslConfiguration(tls);
        std::unique_ptr<QNetworkReply> reply(nam.post(request, body));
        QCoro::waitFor(qCoro(reply.get()).waitForFinished(std::chrono::seconds(20)));
        return json::parse(reply->readAll()).value_or(Json());
    }

    ~Devserver()
    {
        process.terminate();
        process.waitForFinished(5000);
    }
};

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The core alone: started with the test's configuration, polled every 5 ms
// until its first and its last port take a connection.
qint64 coreReadyMs(const Json &entries, const QString &xray)
{
    QList<quint16> ports;
    for (size_t i = 0; i < entries.size(); ++i)
        ports << freePort();
    const std::string config = PingTest::buildPingConfig(entries, ports).dump();
    QTemporaryDir dir;
    QElapsedTimer clock;
    clock.start();
    const auto pid = platform::spawnWithInput(xray.toStdString(), {"run", "-config", "stdin:"}, "", config,
                                              dir.filePath("core.log").toStdString());
    if (!pid)
        return -1;
    probes::Limits limits;
    limits.tcpConnect = std::chrono::milliseconds(50);
    qint64 ready = -1;
    while (clock.elapsed() < 20000) {
        if (QCoro::waitFor(probes::tcpPing(QStringLiteral("127.0.0.1"), ports.first(), limits)) > 0
            && QCoro::waitFor(probes::tcpPing(QStringLiteral("127.0.0.1"), ports.last(), limits)) > 0) {
            ready = clock.elapsed();
            break;
        }
        QThread::msleep(5);
    }
    platform::terminateProcess(*pid);
    for (int i = 0; i < 200 && !platform::processEnded(*pid); ++i)
        QThread::msleep(10);
    return ready;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {10, 50, 200};
    const int largest = *std::max_element(sizes.begin(), sizes.end());

    QTemporaryDir state;
    Devserver server;
    if (!server.start(state.path())) {
        fprintf(stderr, "could not start the devserver\n");
        return 1;
    }
    const QString api = qs(server.ready["api"].get<std::string>());
    const QString control = qs(server.ready["control"].get<std::string>());
    qputenv("ZORVIK_XRAY", ZORVIK_BINARY_DIR "/bin/xray");
    qputenv("V2RAY_LOCATION_ASSET", server.ready["assets"].get<std::string>().c_str());
    server.call(control + "/control/seed-servers", QByteArray("{\"count\":") + QByteArray::number(largest) + "}");
    const Json login = server.call(api + "/v1/auth/login", R"({"username":"demo","password":"demo1234"})");
    const QByteArray token = QByteArray::fromStdString(login["token"].get<std::string>());
    const Json all = server.call(api + "/v1/test-configs", "{}", token)["servers"];
    Json seeded = Json::array();
    for (const Json &entry : all)
        if (entry["id"].get<std::string>().rfind("x-", 0) == 0)
            seeded.push_back(entry);

    const QStringList hosts = qs(server.ready["check_hosts"].get<std::string>()).split(u',');
    printf("%6s %10s %10s %12s %8s %8s %8s\n", "N", "total_ms", "ready_ms", "slowest_ms", "ratio", "speedup", "ok");
    for (int n : sizes) {
        Json entries = Json::array();
        for (int i = 0; i < n && i < int(seeded.size()); ++i)
            entries.push_back(seeded[size_t(i)]);
        const qint64 ready = coreReadyMs(entries, qs(std::string(ZORVIK_BINARY_DIR "/bin/xray")));

        PingTest test;
        test.checkHosts = hosts;
        int slowest = 0, ok = 0;
        QElapsedTimer clock;
        clock.start();
        const bool ran = QCoro::waitFor(test.pingServers(entries, [&](const QString &, int ms) {
            if (ms > 0) {
                ++ok;
                slowest = std::max(slowest, ms);
            }
        }));
        const qint64 total = clock.elapsed();
        const qint64 tick = (ready + 99) / 100 * 100;
        const double ratio = double(total) / double(std::max<qint64>(1, tick + slowest));
        const double speedup = double(1000 + slowest) / double(std::max<qint64>(1, total));
        printf("%6d %10lld %10lld %12d %8.2f %8.2f %5d/%d%s\n", n, (long long)total, (long long)ready, slowest, ratio,
               speedup, ok, n, ran ? "" : " (did not run)");
        fflush(stdout);
    }
    return 0;
}
