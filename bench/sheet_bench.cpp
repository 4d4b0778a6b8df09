// The servers sheet with a few servers and with a thousand, side by side in
// one run: the real client against its own development backend each time,
// the sheet opened, the biggest country opened and the latency test left
// to run. Printed: opening time, items alive, the longest wait between two
// frames during the test, and the client's memory before and after, with
// the ratios of the big run to the small one.
#include "support/client_fixture.h"
#include "support/devserver_fixture.h"

#include "bench_util.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

namespace {

constexpr double kMemoryCapMiB = 4096;

struct Run {
    double openMs = 0;
    int itemsHome = 0;
    int itemsSheet = 0;
    double testSeconds = 0;
    double longestGapMs = 0;
    int frames = 0;
    double rssBefore = 0;
    double rssPeak = 0;
    double rssAfter = 0;
    double rssAfterSecond = 0;
    double rssClosed = 0;
    bool ok = false;
};

Run measure(int seed, const QString &country, const QString &search)
{
    Run run;
    DevserverFixture server;
    if (!server.start(true))
        return run;
    if (seed > 0)
        server.control(QStringLiteral("/control/seed-servers"), zorvik::Json{{"count", seed}});
    ClientFixture client;
    if (!client.start(server) || !client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")))
        return run;
    QTest::qWait(1500); // the home screen's first refresh has landed
    const qint64 pid = client.process().processId();
    // The home screen settles first (its pictures, glyphs and shaders load
    // over its first seconds; a bigger catalogue makes that later): the
    // memory before is the one that no longer moves.
    run.rssBefore = bench::memoryMiB(pid, "VmRSS");
    for (int i = 0; i < 20; ++i) {
        QTest::qWait(1000);
        const double now = bench::memoryMiB(pid, "VmRSS");
        const bool settled = std::abs(now - run.rssBefore) < 0.5;
        run.rssBefore = now;
        if (settled)
            break;
    }
    run.itemsHome = client.call(QStringLiteral("stats")).value(u"items").toInt();

    QElapsedTimer clock;
    clock.start();
    client.click(QStringLiteral("serverCard"));
    if (!client.waitFor(QStringLiteral("group_tr"), 30000))
        return run;
    run.openMs = double(clock.elapsed());
    client.waitSettled(QStringLiteral("multiTab"));
    client.click(QStringLiteral("multiTab"));
    client.type(QStringLiteral("searchField"), search);
    if (!client.waitFor(QStringLiteral("group_") + country, 30000))
        return run;
    client.call(QStringLiteral("stats"), {{"reset", true}});
    clock.restart();
    run.rssPeak = run.rssBefore;
    // The test started when the sheet opened; it ends when its strip goes.
    while (clock.elapsed() < 180000) {
        run.rssPeak = std::max(run.rssPeak, bench::memoryMiB(pid, "VmRSS"));
        if (run.rssPeak > kMemoryCapMiB) {
            // A client that runs away is stopped before it takes the machine.
            fprintf(stderr, "stopped: the client passed %.0f MiB\n", kMemoryCapMiB);
            run.testSeconds = double(clock.elapsed()) / 1000.0;
            run.rssAfter = run.rssPeak;
            client.process().kill();
            return run;
        }
        if (client.prop(QStringLiteral("pingProgress"), QStringLiteral("height")).toDouble() == 0
            && clock.elapsed() > 1000)
            break;
        QTest::qWait(100);
    }
    run.testSeconds = double(clock.elapsed()) / 1000.0;
    const QJsonObject stats = client.call(QStringLiteral("stats"));
    run.longestGapMs = stats.value(u"longestFrameGapMs").toDouble();
    run.frames = stats.value(u"frames").toInt();
    run.itemsSheet = stats.value(u"items").toInt();
    QTest::qWait(500);
    run.rssAfter = bench::memoryMiB(pid, "VmRSS");
    // A second test in the same sheet: memory a test keeps (rather than
    // the allocator's high-water mark) shows as growth again.
    client.click(QStringLiteral("pingButton"));
    clock.restart();
    while (clock.elapsed() < 180000) {
        if (client.prop(QStringLiteral("pingProgress"), QStringLiteral("height")).toDouble() == 0
            && clock.elapsed() > 1000)
            break;
        QTest::qWait(100);
    }
    QTest::qWait(500);
    run.rssAfterSecond = bench::memoryMiB(pid, "VmRSS");
    // The sheet closed: its rows and items are gone with it.
    client.keys({QStringLiteral("Escape")});
    QTest::qWait(1500);
    run.rssClosed = bench::memoryMiB(pid, "VmRSS");
    run.ok = true;
    return run;
}

void print(const char *label, const Run &r)
{
    printf("%-6s open %6.0f ms | items home %5d, sheet %5d | test %5.1f s, %5d frames, longest gap %5.0f ms | "
           "memory %6.1f MiB before, %6.1f peak, %6.1f after (growth %+.1f), %+.1f after a second test, "
           "%+.1f once the sheet is closed\n",
           label, r.openMs, r.itemsHome, r.itemsSheet, r.testSeconds, r.frames, r.longestGapMs, r.rssBefore, r.rssPeak,
           r.rssAfter, r.rssAfter - r.rssBefore, r.rssAfterSecond - r.rssAfter, r.rssClosed - r.rssBefore);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int many = argc > 1 ? std::max(1, atoi(argv[1])) : 990;
    // A first run warms what every run after it shares (the GL shader cache
    // on disk: compiling shaders costs a client far more memory than
    // loading them), so the two measured runs start alike.
    measure(0, QStringLiteral("de"), QStringLiteral("آلمان"));
    const Run small = measure(0, QStringLiteral("de"), QStringLiteral("آلمان"));
    const Run big = measure(many, QStringLiteral("ca"), QStringLiteral("کانادا"));
    if (!small.ok || !big.ok) {
        fprintf(stderr, "a run did not complete (small %d, big %d)\n", small.ok, big.ok);
        return 1;
    }
    print("small", small);
    print("big", big);
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    printf("big/small: open %.2f, sheet items %.2f, longest frame gap %.2f, memory growth %+.1f MiB vs %+.1f MiB "
           "(peak growth %+.1f vs %+.1f)\n",
           ratio(big.openMs, small.openMs), ratio(big.itemsSheet, small.itemsSheet),
           ratio(big.longestGapMs, small.longestGapMs), big.rssAfter - big.rssBefore, small.rssAfter - small.rssBefore,
           big.rssPeak - big.rssBefore, small.rssPeak - small.rssBefore);
    return 0;
}
