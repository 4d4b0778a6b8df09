// CPU used by the client while connected, with its window shown and with it
// hidden, measured one after the other in the same run. The power button's
// and the promotion chip's animations run only while the window is shown,
// so the hidden figure should be near zero.
#include "support/client_fixture.h"
#include "support/devserver_fixture.h"

#include <QCoreApplication>
#include <QFile>

#include <unistd.h>

namespace {
// User plus system CPU seconds of a process so far.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Fields 14 and 15 of the line (utime, stime), counted after the name.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// The client's own process under the xvfb-run or direct start.
double measure(ClientFixture &client, int seconds)
{
    const qint64 pid = client.process().processId();
    const double before = cpuSeconds(pid);
    QTest::qWait(seconds * 1000);
    return cpuSeconds(pid) - before;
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
    ClientFixture client;
    if (!client.start(server)) {
        fprintf(stderr, "the client did not start\n");
        return 1;
    }
    if (!client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")) || !client.connectTunnel()) {
        fprintf(stderr, "could not sign in and connect\n");
        return 1;
    }
    QTest::qWait(1000); // the first ping and the speed counters have started

    const int paintsBefore = client.prop(QStringLiteral("rings"), QStringLiteral("paints")).toInt();
    const double shown = measure(client, seconds);
    const int paintsShown = client.prop(QStringLiteral("rings"), QStringLiteral("paints")).toInt() - paintsBefore;
    client.call(QStringLiteral("window"), {{"visible", false}});
    QTest::qWait(300);
    const int paintsHiddenStart = client.prop(QStringLiteral("rings"), QStringLiteral("paints")).toInt();
    const double hidden = measure(client, seconds);
    const int paintsHidden = client.prop(QStringLiteral("rings"), QStringLiteral("paints")).toInt() - paintsHiddenStart;
    client.call(QStringLiteral("window"), {{"visible", true}});

    printf("client CPU over %d s connected: window shown %.2f s (%.1f %%, %d ring paints), "
           "hidden %.2f s (%.1f %%, %d ring paints); hidden/shown %.3f\n",
           seconds, shown, 100 * shown / seconds, paintsShown, hidden, 100 * hidden / seconds, paintsHidden,
           shown > 0 ? hidden / shown : 0.0);
    client.click(QStringLiteral("powerButton"));
    QTest::qWait(3000);
    return 0;
}
