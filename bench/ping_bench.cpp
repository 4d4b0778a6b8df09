// Latency-test benchmark: the whole test over N loopback servers of the
// development backend, against what it cannot go below, measured alone in
// the same run on a core of its own: the core's start-to-ready time (its
// first port accepts), rounded up to the test's 100 ms readiness tick, plus
// the slowest complete probe (connection, SOCKS handshake, CONNECT and both
// requests) of all N probed at once, spread over threads as the test does.
//   ratio   = total / (ready rounded up to 100 ms + slowest complete probe)
//   speedup = (1 s + slowest complete probe) / total, against a test that
//             waits a fixed second before it probes
//   bound   = the speed-up the floor itself allows: (1 s + probe) / floor
// Each size runs `rounds` times, the floor and the test interleaved; the
// figures are medians. The slowest second request (the value a probe
// reports) is shown beside, in the test and alone.
// Usage: ping_bench [-r ROUNDS] [N ...]   (default 5 rounds; 10 50 200).
// Run inside scripts/sandbox.
#include "bench_util.h"
#include "common/json.h"
#include "vpn/server_latency.h"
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

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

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
        tls.setCaCertificates(QSslCertificate::fromPath(toQString(ready["ca"].get<std::string>())));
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

struct Floor {
    qint64 readyMs = -1;   // the first port accepts
    qint64 completeMs = 0; // the slowest complete probe
    int secondMs = 0;      // the slowest second request
    int ok = 0;
};

// All the ports' probes at once, spread over `threads` threads as the
// latency test spreads them.
void probeAll(const QList<quint16> &ports, const QString &host, int threads, Floor &floor)
{
    probes::Limits limits;
    limits.refusedFor = PingTest().limits.refusedFor; // ports may still be opening
    std::mutex lock;
    std::atomic<int> left(int(ports.size()));
    std::vector<std::unique_ptr<QThread>> pool;
    std::vector<std::unique_ptr<QObject>> contexts;
    for (int t = 0; t < threads; ++t) {
        pool.push_back(std::make_unique<QThread>());
        contexts.push_back(std::make_unique<QObject>());
        contexts.back()->moveToThread(pool.back().get());
        pool.back()->start();
    }
    for (int t = 0; t < threads; ++t) {
        QList<quint16> share;
        for (qsizetype i = t; i < ports.size(); i += threads)
            share << ports[i];
        QMetaObject::invokeMethod(contexts[size_t(t)].get(), [&, share] {
            for (quint16 port : share)
                [](quint16 port, QString host, probes::Limits limits, std::mutex *lock, Floor *floor,
                   std::atomic<int> *left) -> QCoro::Task<void> {
                    QElapsedTimer clock;
                    clock.start();
                    const int second = co_await probes::socksProbe(port, host, limits);
                    const qint64 complete = clock.elapsed();
                    {
                        std::lock_guard<std::mutex> hold(*lock);
                        floor->completeMs = std::max(floor->completeMs, complete);
                        if (second > 0) {
                            floor->secondMs = std::max(floor->secondMs, second);
                            ++floor->ok;
                        }
                    }
                    left->fetch_sub(1);
                }(port, host, limits, &lock, &floor, &left);
        });
    }
    while (left.load() > 0)
        QThread::msleep(1);
    for (auto &thread : pool) {
        thread->quit();
        thread->wait();
    }
}

// The core alone: started with the test's configuration, polled every 5 ms
// until its first port takes a connection; then, at the next 100 ms tick,
// every port probed at once.
Floor measureFloor(const Json &entries, const QString &xray, const QString &host, int threads)
{
    Floor floor;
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
        return floor;
    probes::Limits limits;
    limits.tcpConnect = std::chrono::milliseconds(50);
    while (clock.elapsed() < 20000) {
        if (QCoro::waitFor(probes::tcpPing(QStringLiteral("127.0.0.1"), ports.first(), limits)) > 0) {
            floor.readyMs = clock.elapsed();
            break;
        }
        QThread::msleep(5);
    }
    if (floor.readyMs >= 0) {
        // As the test probes: at its readiness tick.
        const qint64 tick = (floor.readyMs + 99) / 100 * 100;
        QThread::msleep(ulong(std::max<qint64>(0, tick - clock.elapsed())));
        probeAll(ports, host, threads, floor);
    }
    platform::terminateProcess(*pid);
    for (int i = 0; i < 200 && !platform::processEnded(*pid); ++i)
        QThread::msleep(10);
    return floor;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("-r") && i + 1 < argc)
            rounds = std::max(1, QString::fromLocal8Bit(argv[++i]).toInt());
        else
            sizes << arg.toInt();
    }
    if (sizes.isEmpty())
        sizes = {10, 50, 200};
    const int largest = *std::max_element(sizes.begin(), sizes.end());

    QTemporaryDir state;
    Devserver server;
    if (!server.start(state.path())) {
        fprintf(stderr, "could not start the devserver\n");
        return 1;
    }
    const QString api = toQString(server.ready["api"].get<std::string>());
    const QString control = toQString(server.ready["control"].get<std::string>());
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

    const QStringList hosts = toQString(server.ready["check_hosts"].get<std::string>()).split(u',');
    const QString xray = toQString(std::string(ZORVIK_BINARY_DIR "/bin/xray"));
    printf("%6s %9s %9s %11s %10s %7s %8s %6s %10s %9s %9s\n", "N", "total_ms", "ready_ms", "complete_ms", "floor_ms",
           "ratio", "speedup", "bound", "second_ms", "alone_ms", "ok");
    for (int n : sizes) {
        Json entries = Json::array();
        for (int i = 0; i < n && i < int(seeded.size()); ++i)
            entries.push_back(seeded[size_t(i)]);
        const int threads = PingTest().probeThreadsFor(n);
        QList<double> totals, readies, completes, floors, ratios, speedups, bounds, seconds, alones;
        int worstOk = n, worstAlone = n;
        bool allRan = true;
        for (int round = 0; round < rounds; ++round) {
            const Floor floor = measureFloor(entries, xray, hosts.value(0), threads);
            worstAlone = std::min(worstAlone, floor.ok);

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
            allRan = allRan && ran && floor.readyMs >= 0;
            worstOk = std::min(worstOk, ok);

            const qint64 tick = (floor.readyMs + 99) / 100 * 100;
            const double floorMs = double(std::max<qint64>(1, tick + floor.completeMs));
            totals << double(total);
            readies << double(floor.readyMs);
            completes << double(floor.completeMs);
            floors << floorMs;
            ratios << double(total) / floorMs;
            speedups << double(1000 + floor.completeMs) / double(std::max<qint64>(1, total));
            bounds << double(1000 + floor.completeMs) / floorMs;
            seconds << double(slowest);
            alones << double(floor.secondMs);
        }
        printf("%6d %9.0f %9.0f %11.0f %10.0f %7.2f %8.2f %6.2f %10.0f %9.0f %5d/%d%s\n", n, bench::median(totals),
               bench::median(readies), bench::median(completes), bench::median(floors), bench::median(ratios),
               bench::median(speedups), bench::median(bounds), bench::median(seconds), bench::median(alones), worstOk,
               n, allRan ? "" : " (did not run)");
        if (worstAlone < n)
            printf("       alone, the worst round's probes: %d/%d\n", worstAlone, n);
        fflush(stdout);
    }
    return 0;
}
