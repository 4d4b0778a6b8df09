// The servers sheet's logic against the development backend and the real
// latency test (the core behind the xray shim).
#include "support/devserver_fixture.h"
#include "support/state_fixture.h"
#include "servers_model.h"
#include "vpn/vpn_controller.h"

#include <QDir>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QtTest>

using namespace zorvik;
using namespace std::chrono_literals;
using State = VpnController::VpnState;

namespace {
// Latency-test cores of this run now running (their configuration files
// are named so, in this run's temporary folder; cores another run left
// behind are not this test's business).
QList<qint64> pingCores()
{
    // Arguments in /proc/PID/cmdline are raw bytes separated by NULs, so the whole
    // folder-and-prefix path is searched for as UTF-8. It lies inside one argument, so a plain
    // contains() finds it.
    const QByteArray mine = QDir(QDir::tempPath()).filePath(QStringLiteral("zv-ping-")).toUtf8();
    QList<qint64> out;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        // Entries such as "self" or "sys" do not parse as a number and leave this false, so only
        // process directories are read.
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // A process may end between the listing and this open. The open then fails and the entry
        // is skipped. A core that has exited but is not yet reaped has an empty command line, so
        // it does not count as running.
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(mine))
            out << pid;
    }
    return out;
}

// Keeps the order of the groups, so comparing the result with a list checks their order as well as
// which ones are there.
QStringList countries(const QList<CountryGroup> &groups)
{
    QStringList out;
    for (const CountryGroup &g : groups)
        out << g.country;
    return out;
}
} // namespace

// Each test builds its own signed-in Sheet and drives the model directly, reading rows, labels and
// signals back. The backend is shared by the whole class, so init() resets it between tests, and
// overrides set through /control stay within the test that made them.
class TestServersModel : public QObject {
    Q_OBJECT

    DevserverFixture server_;

    // Members are destroyed in reverse order: the model, then the controller, then the state. The
    // model is built from the other two and the controller from the state, so this declaration
    // order must stay.
    struct Sheet {
        StateFixture state;
        std::unique_ptr<VpnController> vpn;
        std::unique_ptr<ServersModel> model;
    };

    // Signs in, loads the server list and only then builds the controller and the model, so a test
    // starts with a filled catalogue. The argument is the stored server choice, which decides the
    // country that open() unfolds.
    std::unique_ptr<Sheet> sheet(const char *serverId = "de-1")
    {
        auto s = std::make_unique<Sheet>();
        s->state.start({server_.api()}, server_.caFile(), [&](SettingsStore &st) {
            st.setBool("auto_fanous", true);
            st.setString("server", serverId);
        });
        // QVERIFY expands to a bare return on failure, which cannot stand in a function that
        // returns a pointer. The void lambda takes that return: the test is marked as failed, but
        // this helper runs on to its end.
        [&] { QVERIFY(runVoid(s->state.state->login(QStringLiteral("demo"), QStringLiteral("demo1234"))).value); }();
        [&] { QVERIFY(runVoid(s->state.state->loadServers()).value); }();
        VpnTimings t;
        t.startWaitProxy = 5s;
        s->vpn = std::make_unique<VpnController>(*s->state.state, t);
        s->model = std::make_unique<ServersModel>(*s->state.state, *s->vpn);
        return s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(server_.start(true));
        server_.exportCoreEnvironment();
    }
    void init()
    {
        // init() runs before each test and each data row. Some tests point ZORVIK_XRAY elsewhere,
        // and qputenv lasts for the whole process, so the core's environment is exported again
        // here.
        server_.reset();
        server_.exportCoreEnvironment();
    }

    void filtering_data()
    {
        QTest::addColumn<bool>("fanous");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("favourites");
        QTest::addColumn<QStringList>("groups");
        // The order matters, as the lists are compared as they stand. The "tr" and "ae" groups
        // belong to the fanous tier and must not appear under the other tab.
        QTest::newRow("everything") << false << "" << false << QStringList{"de", "nl", "se", "fi", "us"};
        QTest::newRow("country code") << false << "NL" << false << QStringList{"nl"};
        QTest::newRow("code with spaces") << false << " de " << false << QStringList{"de"};
        QTest::newRow("part of a country name") << false << "آلما" << false << QStringList{"de"};
        QTest::newRow("server name") << false << "آمستردام" << false << QStringList{"nl"};
        QTest::newRow("description") << false << "پرسرعت" << false << QStringList{"de"};
        // The letter is the start of "de", yet no group may match: the country code counts only
        // when it is given whole. The empty result also takes the test through the "nothing found"
        // text.
        QTest::newRow("one letter is no code") << false << "d" << false << QStringList{};
        // Only "nl" is expected because filtering() marks nl-1, and nothing else, as a favourite.
        QTest::newRow("favourites only") << false << "" << true << QStringList{"nl"};
        QTest::newRow("fanous tier") << true << "" << false << QStringList{"tr", "ae"};
    }
    void filtering()
    {
        QFETCH(bool, fanous);
        QFETCH(QString, query);
        QFETCH(bool, favourites);
        QFETCH(QStringList, groups);
        auto s = sheet();
        // Marked in every row, not only in the favourites one, so the other rows also show that a
        // favourite does not change the list while that filter is off.
        s->state.state->toggleFavorite(QStringLiteral("nl-1"));
        s->model->setFanousTab(fanous);
        s->model->setQuery(query);
        s->model->setFavouritesOnly(favourites);
        QCOMPARE(countries(s->model->filtered()), groups);
        if (groups.isEmpty())
            QCOMPARE(s->model->emptyText(), QStringLiteral("سروری پیدا نشد."));
        if (favourites) {
            QVERIFY(!s->model->showSmart());
            // The second toggle takes away the only favourite. The list is now empty because of
            // the filter, not because of a search, and the text has to say so.
            s->state.state->toggleFavorite(QStringLiteral("nl-1"));
            QCOMPARE(s->model->emptyText(),
                     QStringLiteral(
                         "هنوز سروری را به علاقه‌مندی‌ها اضافه نکرده‌اید."));
        }
    }

    // What the sheet's views hear: a change is the rows it touches, never
    // a rebuilt list, and a tick that changes nothing is silent.
    void eachChangeReachesOnlyItsRows()
    {
        auto s = sheet("de-1");
        ServersModel &m = *s->model;
        m.setFanousTab(false);
        QAbstractItemModel &rows = *m.rows();
        struct Heard {
            QStringList events;
        } heard;
        // Looks the key up while the signal is being delivered, so the model's row list must
        // already hold the new rows when rowsInserted is emitted.
        auto keyAt = [&](int row) { return m.rowList().at(row).key; };
        connect(&rows, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &, int a, int b) {
            heard.events << QStringLiteral("+%1..%2").arg(keyAt(a), keyAt(b));
        });
        // The removed rows can no longer be looked up by index, so only their number is noted:
        // rows 2 to 3 give "-2".
        connect(&rows, &QAbstractItemModel::rowsRemoved, this,
                [&](const QModelIndex &, int a, int b) { heard.events << QStringLiteral("-%1").arg(b - a + 1); });
        // A range is written out as one event for each row, so a dataChanged that covers more rows
        // than needed shows up in the compared string.
        connect(&rows, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex &a, const QModelIndex &b) {
            for (int i = a.row(); i <= b.row(); ++i)
                heard.events << QStringLiteral("~") + keyAt(i);
        });
        connect(&rows, &QAbstractItemModel::modelReset, this, [&] { heard.events << QStringLiteral("reset"); });
        QSignalSpy view(&m, &ServersModel::viewChanged);
        QSignalSpy progress(&m, &ServersModel::progressChanged);
        QSignalSpy tunnel(&m, &ServersModel::tunnelChanged);
        // Returns the events heard since the last call and empties the list, so each check sees
        // only what its own step caused.
        auto take = [&] { return std::exchange(heard.events, {}).join(QLatin1Char(' ')); };

        // Opening a country inserts its servers under its head.
        m.toggleGroup(QStringLiteral("nl"));
        // The head changes first, since it now shows as open, and then both servers arrive in a
        // single insertion.
        QCOMPARE(take(), QStringLiteral("~g:nl +s:nl/nl-1..s:nl/nl-2"));
        // A favourite is its own row.
        m.toggleFavorite(QStringLiteral("nl-1"));
        QCOMPARE(take(), QStringLiteral("~s:nl/nl-1"));
        // The spy has not been cleared yet, so this covers the opened country as well as the
        // favourite: neither may announce a change of the whole view.
        QCOMPARE(view.count(), 0);
        // A choice: the row that lost it, the one that got it, and the
        // heads and rows of both groups' cards (their border colour).
        s->state.state->selectServer(QStringLiteral("nl-2"));
        // Kept as a string and searched, not compared whole, because the number of rows whose
        // border changes depends on which groups are open.
        const QString choice = take();
        QVERIFY2(choice.contains(QStringLiteral("~s:nl/nl-2")) && choice.contains(QStringLiteral("~g:de")),
                 qPrintable(choice));
        // The sign must stand at the start or after a space, so the hyphen in a key such as
        // "~s:nl/nl-2" is not taken for a removal.
        const QRegularExpression shapeChange(QStringLiteral("(^| )([+-]|reset)"));
        QVERIFY2(!choice.contains(shapeChange), qPrintable(choice));
        // The controller's news that change nothing here (its traffic
        // tick) reach no row and no property.
        view.clear();
        // Emitted by hand with nothing changed in the controller, so whatever the model passes on
        // would be needless.
        for (int i = 0; i < 5; ++i)
            Q_EMIT s->vpn->changed();
        QCOMPARE(take(), QString());
        // No count can be negative, so a sum of zero means that all three were silent. Only the
        // view spy was cleared above; for the other two this covers everything since they were
        // created.
        QCOMPARE(view.count() + progress.count() + tunnel.count(), 0);
        // Closing the country removes its rows again.
        m.toggleGroup(QStringLiteral("nl"));
        QCOMPARE(take(), QStringLiteral("~g:nl -2"));

        // A closed sheet keeps its rows as they were until it opens.
        m.toggleGroup(QStringLiteral("nl"));
        take();
        // The country was opened again just before, so nl-2 has a row on the list. Without the
        // close, the toggle below would be heard as "~s:nl/nl-2".
        m.closed();
        m.toggleFavorite(QStringLiteral("nl-2"));
        QCOMPARE(take(), QString());

        // Latency results (TCP timing, the core missing) change values,
        // never the list's shape; the strip counts only listed servers.
        qputenv("ZORVIK_XRAY", "/nonexistent/xray");
        m.open();
        // open() can bring the fanous tab back, so the tab is set again, and the events of both
        // calls are thrown away before the measurement.
        m.setFanousTab(false);
        take();
        // Checks the order inside the model: when the last step of progress is announced, each
        // listed server must already have its result. Asking for a total above zero keeps 0 of 0
        // at the start from counting as finished. A failing QVERIFY leaves only the lambda, but
        // still fails the test.
        QObject::connect(&m, &ServersModel::progressChanged, this, [&] {
            if (m.pingingAll() && m.progressTotal() > 0 && m.progressDone() == m.progressTotal())
                for (const Server &server : m.openServers())
                    QVERIFY2(m.results().contains(server.id), qPrintable(server.id));
        });
        QVERIFY(runVoid(m.pingAll()).value);
        const QString measured = take();
        QVERIFY2(!measured.contains(shapeChange), qPrintable(measured));
        QVERIFY(measured.contains(QStringLiteral("~s:nl/nl-1")));
        bool valueShown = false;
        // The signal alone does not show what the row now says, so the row itself is checked to
        // have moved from no label to a figure.
        for (const ServerRow &row : m.rowList())
            valueShown = valueShown || (row.serverId == u"nl-1" && row.pingKind == u"value");
        QVERIFY(valueShown);
        QCOMPARE(m.progressDone(), m.progressTotal());
    }

    void whichGroupsAreOpen()
    {
        auto s = sheet("nl-1");
        ServersModel &m = *s->model;
        m.open(); // a fresh sheet: the selected server's country opens
        QVERIFY(m.fanousTab());
        m.setFanousTab(false);
        // Reads the open groups from the rows the view would get, not from the model's inner
        // state, and in list order.
        auto openOnes = [&] {
            QStringList out;
            for (const ServerRow &row : m.rowList())
                if (row.kind == ServerRow::Group && row.open)
                    out << row.country;
            return out;
        };
        QCOMPARE(openOnes(), QStringList{"nl"});
        m.toggleGroup(QStringLiteral("de"));
        // "de" was opened after "nl" but comes first: the result follows the list, not the order
        // of the clicks. Opening one group does not close another.
        QCOMPARE(openOnes(), (QStringList{"de", "nl"}));
        m.toggleGroup(QStringLiteral("nl"));
        QCOMPARE(openOnes(), QStringList{"de"});
        // A search opens whatever it finds; a single group is open too.
        m.setQuery(QStringLiteral("a"));
        // The number of open heads must equal the number of groups found, whatever the query
        // matches, although nobody clicked on them.
        QCOMPARE(openOnes().size(), countries(m.filtered()).size());
        m.setQuery(QStringLiteral("se"));
        QCOMPARE(openOnes(), QStringList{"se"});
        m.closed();
        // The fully locked group: disabled subtitle, no latency, locked rows.
        m.setQuery(QString());
        for (const ServerRow &row : m.rowList()) {
            if (row.country != u"us")
                continue;
            if (row.kind == ServerRow::Group) {
                QVERIFY(row.allLocked);
                QVERIFY(row.subtitle.endsWith(QStringLiteral("سرور · غیرفعال")));
                QCOMPARE(row.pingKind, QStringLiteral("none"));
            } else {
                QVERIFY(row.locked);
                QCOMPARE(row.pingKind, QStringLiteral("none"));
            }
        }
    }

    void realLatenciesAndTheDeadOnes()
    {
        auto s = sheet();
        ServersModel &m = *s->model;
        m.setFanousTab(false);
        QVERIFY(runVoid(m.pingAll()).value);
        QVERIFY(!m.pingingAll());
        // A reference to the model's results, not a copy. value() gives 0 for an id that has no
        // entry, so "> 0" shows both that the server was measured and that it answered.
        const auto &r = m.results();
        QVERIFY2(r.value(QStringLiteral("de-1")) > 0, qPrintable(QString::number(r.value(QStringLiteral("de-1")))));
        QVERIFY(r.value(QStringLiteral("nl-1")) > 0);
        // The other tab is showing, so this also proves that a run is not limited to the servers
        // on screen.
        QVERIFY(r.value(QStringLiteral("f1")) > 0); // the fanous tier too
        QVERIFY(r.value(QStringLiteral("nl-2")) < 1);
        QVERIFY(r.value(QStringLiteral("se-1")) < 1);
        // A figure below 1 is not shown as a number: the label turns into a fixed word, with class
        // 0.
        QCOMPARE(ServersModel::labelText(r.value(QStringLiteral("nl-2"))), QStringLiteral("قطع"));
        QCOMPARE(ServersModel::labelClass(r.value(QStringLiteral("nl-2"))), 0);
        QVERIFY(m.progressDone() <= m.progressTotal());
        QCOMPARE(m.progressDone(), m.progressTotal());
        // Locked servers the backend still lists may be measured; their rows show no label.
        QVERIFY(server_.count("/v1/test-configs") == 1);

        // The group label: the fastest of the group.
        for (const CountryGroup &g : m.filtered())
            if (g.country == u"nl") {
                // nl-1 answered and nl-2 did not. A plain minimum would choose nl-2, whose figure
                // is below 1, so servers without an answer have to be left out before the fastest
                // is picked.
                const auto label = m.groupPingLabel(g);
                QCOMPARE(label.kind, ServersModel::Label::Value);
                QCOMPARE(label.value, r.value(QStringLiteral("nl-1")));
            }
    }

    // The core opens its ports in no fixed order, and on a busy machine the
    // last may open well after the first: a stand-in answers on the first
    // port only, for a moment, before the real core takes all of them. Each
    // live server still gets its figure.
    void portsThatOpenLateStillGetTheirFigures()
    {
        // Holds the script, so it has to live until the measurement is over; the folder is deleted
        // when this object goes.
        QTemporaryDir dir;
        // Calls other than "run" go straight to the real core. For "run", the third argument is
        // the configuration file: its first inbound port is opened for 0.3 s, long enough to look
        // ready, and closed again. The shell then replaces itself with the real core, with the
        // same arguments and process id, so stopping the process still reaches the core.
        const QString core =
            DevserverFixture::script(dir.path(),
                                     QStringLiteral("[ \"$1\" = run ] || exec '%1' \"$@\"\n"
                                                    "python3 - \"$3\" <<'EOF'\n"
                                                    "import json, socket, sys, time\n"
                                                    "port = json.load(open(sys.argv[1]))['inbounds'][0]['port']\n"
                                                    "s = socket.socket()\n"
                                                    "s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
                                                    "s.bind(('127.0.0.1', port))\n"
                                                    "s.listen(64)\n"
                                                    "time.sleep(0.3)\n"
                                                    "EOF\n"
                                                    "exec '%1' \"$@\"\n")
                                         .arg(DevserverFixture::xray()));
        QVERIFY(!core.isEmpty());
        qputenv("ZORVIK_XRAY", core.toUtf8());
        auto s = sheet();
        ServersModel &m = *s->model;
        m.setFanousTab(false);
        QVERIFY(runVoid(m.pingAll()).value);
        qputenv("ZORVIK_XRAY", DevserverFixture::xray().toUtf8());
        const auto &r = m.results();
        // Both tiers are covered, and so is "us", whose rows are locked in the list. An early look
        // at the ports would leave out servers behind the later ones.
        for (const char *id : {"de-1", "de-2", "nl-1", "fi-1", "us-1", "us-2", "f1", "f2", "f3"})
            QVERIFY2(r.value(QString::fromLatin1(id)) > 0, id);
        // Waiting longer for the ports must not turn a dead server into a live one.
        QVERIFY(r.value(QStringLiteral("nl-2")) < 1);
    }

    void groupLabelChoices()
    {
        auto s = sheet();
        ServersModel &m = *s->model;
        CountryGroup nl;
        for (const CountryGroup &g : s->state.state->groups())
            if (g.country == u"nl")
                nl = g;
        // Also guards the search above: had "nl" not been found, the group would be a default one
        // without servers, and the checks below would mean nothing.
        QCOMPARE(nl.servers.size(), 2);
        // Nothing measured, not measuring: nothing.
        QCOMPARE(m.groupPingLabel(nl).kind, ServersModel::Label::None);
        // The TCP fallback, with the core missing, fills results at once.
        qputenv("ZORVIK_XRAY", "/nonexistent/xray");
        QElapsedTimer clock;
        clock.start();
        QVERIFY(runVoid(m.pingAll()).value);
        // The limit is for the entire run, including the server that refuses, so the missing core
        // must be noticed quickly and not waited for.
        QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(m.results().value(QStringLiteral("de-1")) > 0);
        QVERIFY(m.results().value(QStringLiteral("nl-2")) < 1); // refused
        QCOMPARE(m.groupPingLabel(nl).value, m.results().value(QStringLiteral("nl-1")));
        // The core could not be started, and none may be left from an earlier run of this process
        // either.
        QVERIFY(pingCores().isEmpty());
    }

    void closingDuringAMeasurementKillsTheTest()
    {
        auto s = sheet();
        ServersModel &m = *s->model;
        // The task is kept and not waited for. The measurement goes on in the event loop, which
        // the QTRY checks below keep turning.
        auto task = m.pingAll();
        QTRY_VERIFY_WITH_TIMEOUT(!pingCores().isEmpty(), 10000);
        QVERIFY(m.pingingAll());
        m.closed();
        QTRY_VERIFY_WITH_TIMEOUT(pingCores().isEmpty(), 3000);
        // A run that was cut short must still come to its end. If closing left the task hanging,
        // the model would go on saying that it is measuring.
        QVERIFY(runVoid(std::move(task)).value);
        QVERIFY(!m.pingingAll());
    }

    void whileConnectedNothingIsMeasured()
    {
        auto s = sheet("de-1");
        QVERIFY(runVoid(s->vpn->connect()).value);
        QCOMPARE(s->vpn->state(), State::Connected);
        // Connecting makes requests of its own, so the log is emptied first and the count below
        // belongs to the sheet alone.
        server_.clearLog();
        ServersModel &m = *s->model;
        m.setFanousTab(false);
        QSignalSpy toasts(&m, &ServersModel::toast);
        QVERIFY(runVoid(m.reload()).value);
        // That something does not happen can only be seen by waiting: a measurement started by the
        // reload would have made its request by now.
        QTest::qWait(300);
        QCOMPARE(server_.count("/v1/test-configs"), 0);
        QVERIFY(m.results().isEmpty());
        // The button must answer even though it does nothing: one toast, and no run.
        m.onPingButton();
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts[0][1].toBool(), false);
        // Only the server in use shows the controller's latency.
        QTRY_VERIFY_WITH_TIMEOUT(s->vpn->pingMs().has_value(), 5000);
        // results() is empty here, so this figure can only come from the controller. The other
        // server has nothing to show.
        QCOMPARE(m.pingLabel(QStringLiteral("de-1")).kind, ServersModel::Label::Value);
        QCOMPARE(m.pingLabel(QStringLiteral("nl-1")).kind, ServersModel::Label::None);
        QVERIFY(runVoid(s->vpn->disconnect()).value);
    }

    void emptyFanousTierOpensOnMultiLocation()
    {
        auto s = sheet();
        // One ordinary group and a fanous tier that is present but has no groups. sheet() has
        // already loaded the usual catalogue, so this one arrives with the reload, as a change to
        // a running model.
        const Json catalogue = Json::parse(R"({"ok":true,"groups":[{"country":"de","country_name":"آلمان",
            "servers":[{"id":"de-1","name":"فرانکفورت ۱","ping":{"host":"127.0.0.1","port":1}}]}],
            "fanous":{"groups":[]}})");
        // The override is not used up by a request; it stays until it is cleared at the end of the
        // test.
        server_.control("/control/override", Json{{"path", "/v1/servers"}, {"times", -1}, {"body", catalogue}});
        ServersModel &m = *s->model;
        QVERIFY(m.fanousTab());
        QVERIFY(runVoid(m.reload()).value);
        m.closed();
        QVERIFY(!m.fanousTab());
        // The empty tab can still be chosen by hand. It has its own text, different from that of a
        // search without a match, and no smart entry.
        m.setFanousTab(true);
        QCOMPARE(m.emptyText(), QStringLiteral("فعلاً سرور فانوسی فعال نیست."));
        QVERIFY(!m.showSmart());
        server_.control("/control/override/clear");
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the output of moc has to be included after its
// definition; without that line the test does not link.
QTEST_MAIN(TestServersModel)
#include "tst_servers_model.moc"
