// CPU used by the client's drawing, against a bare window of the same size
// animating the same power rings (bench/bare_window rings), measured one
// after the other in the same run, each over the same time:
//   - the bare window;
//   - the client connected, window shown, and hidden;
//   - the client disconnected with the promotion chip animating;
//   - the client disconnected without a promotion (nothing animates).
// Usage: cpu_bench [SECONDS] (default 10). Run inside scripts/sandbox, in a
// network namespace of its own (the core's ports are fixed).
#include "support/client_fixture.h"
#include "support/devserver_fixture.h"

#include "bench_util.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>

namespace {

double measure(qint64 pid, int seconds)
{
    const double before = bench::cpuSeconds(pid);
    QTest::qWait(seconds * 1000);
    return bench::cpuSeconds(pid) - before;
}

double bareRings(int seconds)
{
    QProcess bare;
    bare.start(QStringLiteral(ZORVIK_BINARY_DIR "/bench/bare_window"), {QStringLiteral("rings")});
    if (!bare.waitForReadyRead(20000))
        return -1;
    QTest::qWait(1000);
    const double used = measure(bare.processId(), seconds);
    bare.kill();
    bare.waitForFinished(5000);
    return used;
}

bool showsHome(ClientFixture &client)
{
    return client.waitFor(QStringLiteral("powerButton"), 20000);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    DevserverFixture server;
    if (!server.start(true)) {
        fprintf(stderr, "the devserver did not start\n");
        return 1;
    }
    const double bare = bareRings(seconds);

    ClientFixture client;
    if (!client.start(server) || !client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234"))
        || !showsHome(client)) {
        fprintf(stderr, "the client did not start and sign in\n");
        return 1;
    }
    const qint64 pid = client.process().processId();
    QTest::qWait(2000); // the promotion chip is up, the first requests are over
    const bool promoted = client.shown(QStringLiteral("promoChip"));
    const double promotion = measure(pid, seconds);

    if (!client.connectTunnel()) {
        fprintf(stderr, "could not connect\n");
        return 1;
    }
    QTest::qWait(1000); // the first ping and the speed counters have started
    const int paintsBefore = client.prop(QStringLiteral("rings"), QStringLiteral("paints")).toInt();
    const double shown = measure(pid, seconds);
    const int paintsShown = client.prop(QStringLiteral("rings"), QStringLiteral("paints")).toInt() - paintsBefore;
    client.call(QStringLiteral("window"), {{"visible", false}});
    QTest::qWait(300);
    const double hidden = measure(pid, seconds);
    client.call(QStringLiteral("window"), {{"visible", true}});
    client.click(QStringLiteral("powerButton"));
    QTest::qWait(3000);
    client.stop();

    // Without a promotion nothing on the home screen moves.
    server.control(QStringLiteral("/control/app-config"), zorvik::Json{{"promo", {{"enabled", false}}}});
    ClientFixture still;
    double idle = -1;
    if (still.start(server) && still.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")) && showsHome(still)) {
        QTest::qWait(2000);
        idle = still.shown(QStringLiteral("promoChip")) ? -1 : measure(still.process().processId(), seconds);
        still.stop();
    }

    printf("CPU seconds over %d s (software GL under Xvfb):\n", seconds);
    printf("  bare window with the rings turning:      %6.2f\n", bare);
    printf("  connected, window shown:                 %6.2f  ratio %.2f  (%d ring paints)\n", shown,
           bare > 0 ? shown / bare : 0.0, paintsShown);
    printf("  connected, window hidden:                %6.2f\n", hidden);
    printf("  disconnected, promotion chip animating:  %6.2f  ratio %.2f%s\n", promotion,
           bare > 0 ? promotion / bare : 0.0, promoted ? "" : "  (no promotion shown!)");
    printf("  disconnected, no promotion:              %6.2f%s\n", idle, idle < 0 ? "  (not measured)" : "");
    return 0;
}
