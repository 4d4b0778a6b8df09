// What one change costs the views, counted at the view models against the
// development backend and the real latency-test core: the notifications a
// traffic tick, a heart tap and a latency test send, with the catalogue as
// it is and with many more servers in one country.
//
//   notify_bench [extra servers]
#include "support/devserver_fixture.h"
#include "support/state_fixture.h"
#include "home_model.h"
#include "servers_model.h"
#include "vpn/vpn_controller.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QtTest>

#include <cstdio>

using namespace zorvik;
using namespace std::chrono_literals;

namespace {
// One tally is shared by the three steps of a run. The handlers in measure() capture it by
// reference, so it is cleared in place between steps and must outlive the signals they count.
struct Counts {
    int inserts = 0, removes = 0, resets = 0, rowsChanged = 0;
    void reset() { *this = {}; }
    QString text() const
    {
        return QStringLiteral("%1 rows changed, %2 inserts, %3 removes, %4 resets")
            .arg(rowsChanged)
            .arg(inserts)
            .arg(removes)
            .arg(resets);
    }
};

struct Result {
    // Stays false when sign-in or loading the servers fails, and the other fields then keep their
    // defaults.
    bool ok = false;
    int rows = 0;
    QString tick, heart, test;
    int results = 0;
};

// Runs the three steps in turn on fresh models over a reset server, so the small and big runs
// share no client state.
Result measure(DevserverFixture &server, int extra, const QString &country, const QString &serverId)
{
    Result out;
    server.reset();
    // Seeding comes before loadServers(), so that the catalogue loaded there can include the extra
    // servers.
    if (extra > 0)
        server.control(QStringLiteral("/control/seed-servers"), Json{{"count", extra}});
    StateFixture f;
    f.start({server.api()}, server.caFile(), [&](SettingsStore &st) { st.setString("server", "de-1"); });
    if (!runVoid(f.state->login(QStringLiteral("demo"), QStringLiteral("demo1234"))).value
        || !runVoid(f.state->loadServers()).value)
        return out;
    VpnTimings t;
    t.startWaitProxy = 5s;
    VpnController vpn(*f.state, t);
    HomeModel home(*f.state, vpn, {});
    ServersModel sheet(*f.state, vpn);
    sheet.setFanousTab(false);
    // Toggled before the rows are counted and the handlers connected: what this does to the list
    // shows in out.rows, not in the tallies.
    sheet.toggleGroup(country);
    QAbstractItemModel &rows = *sheet.rows();
    out.rows = rows.rowCount();
    Counts c;
    QObject::connect(&rows, &QAbstractItemModel::rowsInserted, [&] { ++c.inserts; });
    QObject::connect(&rows, &QAbstractItemModel::rowsRemoved, [&] { ++c.removes; });
    QObject::connect(&rows, &QAbstractItemModel::modelReset, [&] { ++c.resets; });
    // Counts rows, not signals: one change covering rows 4 to 6 adds 3.
    QObject::connect(&rows, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex &a, const QModelIndex &b) { c.rowsChanged += b.row() - a.row() + 1; });
    // The spies start after the set-up, so its signals are left out. They are read once, after the
    // ticks, and need no clearing.
    QSignalSpy homeConnection(&home, &HomeModel::connectionChanged), homeTraffic(&home, &HomeModel::trafficChanged),
        homeSubscription(&home, &HomeModel::subscriptionChanged), homeServer(&home, &HomeModel::serverChanged),
        homeBanners(&home, &HomeModel::bannersChanged), sheetView(&sheet, &ServersModel::viewChanged);

    // Ten ticks of the controller's traffic figures.
    for (int i = 0; i < 10; ++i)
        Q_EMIT vpn.trafficChanged();
    // Lets queued deliveries run before the counts are read; otherwise they would be missed or
    // fall into the next step.
    QCoreApplication::processEvents();
    out.tick =
        QStringLiteral("home: %1 traffic, %2 connection, %3 subscription, %4 server, %5 banners; sheet: %6, %7 view")
            .arg(homeTraffic.count())
            .arg(homeConnection.count())
            .arg(homeSubscription.count())
            .arg(homeServer.count())
            .arg(homeBanners.count())
            .arg(c.text())
            .arg(sheetView.count());

    // One heart.
    c.reset();
    sheet.toggleFavorite(serverId);
    QCoreApplication::processEvents();
    out.heart = c.text();

    // A whole latency test over the open servers.
    c.reset();
    int results = 0;
    // Keeps the latest progress figure rather than the number of signals.
    QObject::connect(&sheet, &ServersModel::progressChanged, [&] { results = sheet.progressDone(); });
    runVoid(sheet.pingAll());
    // The event loop runs a little longer, so that row updates arriving just after the test still
    // count.
    QTest::qWait(300);
    out.results = results;
    out.test = c.text();
    out.ok = true;
    return out;
}

void print(const char *label, const Result &r)
{
    printf("%-6s %d rows listed\n  10 traffic ticks -> %s\n  one heart -> %s\n  latency test (%d results) -> %s\n",
           label, r.rows, qPrintable(r.tick), qPrintable(r.heart), r.results, qPrintable(r.test));
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A value that is not a number reads as 0 and is raised to 1, so the big run still asks for at
    // least one extra server.
    const int many = argc > 1 ? std::max(1, atoi(argv[1])) : 990;
    DevserverFixture server;
    if (!server.start(true))
        return 1;
    server.exportCoreEnvironment();
    const Result small = measure(server, 0, QStringLiteral("de"), QStringLiteral("de-1"));
    const Result big = measure(server, many, QStringLiteral("ca"), QStringLiteral("x-1"));
    // Both runs are done before either is checked, so the message shows 1 or 0 for each.
    if (!small.ok || !big.ok) {
        fprintf(stderr, "a run did not complete (small %d, big %d)\n", small.ok, big.ok);
        return 1;
    }
    print("small", small);
    print("big", big);
    return 0;
}
