// Memory while connected: the client signed in and connected through the
// real core, with the development backend asking for a heartbeat every
// 2 s, its resident memory sampled every 10 s for 5 minutes (or the given
// seconds). The first minute settles (caches, pools); from then on the
// memory must stay flat: growth over the limit fails the run loudly.
// Usage: mem_bench [SECONDS] [LIMIT_MB] (default 300 and 2). Run inside
// scripts/sandbox, in a network namespace of its own.
#include "support/client_fixture.h"
#include "support/devserver_fixture.h"

#include "bench_util.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(70, atoi(argv[1])) : 300;
    const double limit = argc > 2 ? atof(argv[2]) : 2.0;
    DevserverFixture server;
    if (!server.start(true)) {
        fprintf(stderr, "the devserver did not start\n");
        return 1;
    }
    server.control(QStringLiteral("/control/heartbeat-interval"), zorvik::Json{{"seconds", 2}});
    ClientFixture client;
    if (!client.start(server) || !client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234"))
        || !client.connectTunnel()) {
        fprintf(stderr, "could not sign in and connect\n");
        return 1;
    }
    const qint64 pid = client.process().processId();
    const int beatsBefore = server.count("/v1/heartbeat");
    double settled = -1, last = -1, highest = 0;
    for (int t = 0; t <= seconds; t += 10) {
        last = bench::memoryMiB(pid, "VmRSS");
        highest = std::max(highest, last);
        if (t == 60)
            settled = last;
        printf("%4d s  %7.1f MB\n", t, last);
        fflush(stdout);
        if (t + 10 <= seconds)
            QTest::qWait(10000);
    }
    const int beats = server.count("/v1/heartbeat") - beatsBefore;
    const bool connected = client.text(QStringLiteral("statusTitle")) == QStringLiteral("متصل");
    client.click(QStringLiteral("powerButton"));
    QTest::qWait(2000);
    client.stop();
    const double growth = last - settled;
    printf("after the first minute: %.1f MB -> %.1f MB (%+.1f MB, highest %.1f MB), %d heartbeats, %s\n", settled, last,
           growth, highest, beats, connected ? "still connected" : "NOT CONNECTED");
    if (growth > limit || !connected || beats < seconds / 4) {
        printf("FAILED: memory grew by more than %.1f MB, or the connection or its heartbeats stopped\n", limit);
        return 1;
    }
    return 0;
}
