// Start-up benchmark: the client's cold start to its first frame and its
// peak memory after start, against a bare Qt Quick window of the same size
// with one Persian text (bench/bare_window), started alternately in the
// same run; medians and ratios.
// Usage: start_bench [ROUNDS] (default 5). Run inside scripts/sandbox (Xvfb).
#include "support/client_fixture.h"
#include "support/devserver_fixture.h"

#include "bench_util.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

using bench::median;

constexpr int kSettleMs = 3000; // after the first frame, before the peak is read

struct Sample {
    double firstFrameMs = -1;
    double peak = -1;
};

Sample bare()
{
    Sample s;
    QProcess process;
    process.setProgram(QStringLiteral(ZORVIK_BINARY_DIR "/bench/bare_window"));
    const qint64 launched = [] {
        QElapsedTimer now;
        now.start();
        return now.msecsSinceReference();
    }();
    process.start();
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (!out.contains('\n') && clock.elapsed() < 20000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(50);
        out += process.readAllStandardOutput();
    }
    if (out.startsWith("first-frame ")) {
        s.firstFrameMs = double(out.mid(12).trimmed().toLongLong() - launched);
        QThread::msleep(kSettleMs);
        s.peak = bench::memoryMiB(process.processId(), "VmHWM");
    }
    process.kill();
    process.waitForFinished(5000);
    return s;
}

Sample client(const DevserverFixture &server)
{
    Sample s;
    ClientFixture client;
    if (!client.start(server))
        return s;
    QElapsedTimer clock;
    clock.start();
    double at = -1;
    while (at < 0 && clock.elapsed() < 20000) {
        at = client.call(QStringLiteral("stats")).value(u"firstFrameAt").toDouble(-1);
        if (at < 0)
            QThread::msleep(20);
    }
    if (at >= 0) {
        s.firstFrameMs = at - double(client.launchedAt());
        QThread::msleep(kSettleMs);
        s.peak = bench::memoryMiB(client.process().processId(), "VmHWM");
    }
    client.stop();
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    DevserverFixture server;
    if (!server.start(false)) {
        fprintf(stderr, "the devserver did not start\n");
        return 1;
    }
    QList<double> bareFrame, barePeak, clientFrame, clientPeak;
    bare(); // the libraries and fonts in the file cache, for both
    client(server);
    for (int i = 0; i < rounds; ++i) {
        const Sample b = bare();
        const Sample c = client(server);
        if (b.firstFrameMs > 0 && c.firstFrameMs > 0) {
            bareFrame << b.firstFrameMs;
            barePeak << b.peak;
            clientFrame << c.firstFrameMs;
            clientPeak << c.peak;
        }
        fprintf(stderr, "round %d: bare %.0f ms %.1f MB, client %.0f ms %.1f MB\n", i + 1, b.firstFrameMs, b.peak,
                c.firstFrameMs, c.peak);
    }
    const double bf = median(bareFrame), cf = median(clientFrame), bp = median(barePeak), cp = median(clientPeak);
    printf("cold start to the first frame: client %.0f ms, bare window %.0f ms, ratio %.2f (%lld rounds)\n", cf, bf,
           bf > 0 ? cf / bf : 0.0, (long long)clientFrame.size());
    printf("peak memory after start:       client %.1f MB, bare window %.1f MB, ratio %.2f\n", cp, bp,
           bp > 0 ? cp / bp : 0.0);
    return clientFrame.size() == rounds ? 0 : 1;
}
