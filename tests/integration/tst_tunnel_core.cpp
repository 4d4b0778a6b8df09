// The tunnel-core component with the real core: validation, start and
// CONNECTED, real traffic figures, teardown, and a core that outlives the
// client and is taken over by the next run.
#include "support/devserver_fixture.h"
#include "support/ports.h"
#include "support/state_fixture.h"
#include "common/fa.h"
#include "vpn/config_builder.h"
#include "vpn/probes.h"
#include "vpn/tunnel_core.h"
#include "zorvik_platform/process.h"

#include <QFileInfo>
#include <QNetworkProxy>
#include <QProcess>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QStandardPaths>
#include <QtTest>

using namespace zorvik;

namespace {
} // namespace

// These tests run TunnelCore with real processes and watch its status callback, its process id and
// the record file it keeps. initTestCase() signs in once and stores one server's outbound,
// config() turns that into a full configuration, and start() receives it as text. The record links
// one TunnelCore to the next: start() writes it, and initialise() of a later object reads it and
// takes the core over, stops it or leaves the process alone. The tests that make a TunnelCore
// share one data directory, so a record left behind by one test would be read by the next.
class TestTunnelCore : public QObject {
    Q_OBJECT

    DevserverFixture server_;
    // Filled once by initTestCase(); config() builds on it and is of no use before that.
    Json outbound_;
    QTemporaryDir data_;

    // The product's configuration on free ports, so tests can run side by side.
    QString config(quint16 socks, bool restricted = false) const
    {
        // Starts from the current settings and replaces only the check hosts, so that probes go to
        // names the development server provides.
        TunnelSettings settings = TunnelSettings::current();
        settings.checkHosts = server_.checkHosts();
        Json c = buildConfigJson(
            outbound_,
            ConfigInputs{false, restricted ? std::optional<Json>(Json{{"telegram_only", true}}) : std::nullopt, true},
            settings);
        // Relies on the order in which buildConfigJson() lists the inbounds: the first is the
        // SOCKS one. Its port comes from the caller, who needs to know it to probe it or to occupy
        // it; the second gets any free port.
        c["inbounds"][0]["port"] = socks;
        c["inbounds"][1]["port"] = freePort();
        return toQString(c.dump());
    }

private Q_SLOTS:
    // A core's readiness poll, started by a test whose core is gone, ends
    // at its next step (within a second: a SOCKS probe's limit). Let it, so
    // the leak checker at exit finds no coroutine still waiting.
    void cleanupTestCase() { QTest::qWait(1200); }

    void initTestCase()
    {
        QVERIFY(server_.start(true));
        server_.exportCoreEnvironment();
        StateFixture f;
        f.start({server_.api()}, server_.caFile());
        QVERIFY(runVoid(f.state->login(QStringLiteral("demo"), QStringLiteral("demo1234"))).value);
        // The session is requested straight from the API, without a VPN controller, because only
        // the outbound in the answer is needed.
        const auto answer = runTask(f.state->api().post(QStringLiteral("/v1/connect"), Json{{"server_id", "de-1"}}));
        QVERIFY(answer.value);
        // Copied out of the answer, so it outlives the local state fixture.
        outbound_ = (*answer.value)["servers"][0]["outbound"];
    }

    // The bad rows fail one level deeper each time: the text, the top-level type, the outbounds
    // list, its length, and then the type and content of an entry. The last row shows how little
    // is enough: one outbound object with a protocol.
    void validation_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("usable");
        QTest::newRow("not json") << QByteArray("{nope") << false;
        QTest::newRow("array") << QByteArray("[]") << false;
        QTest::newRow("no outbounds") << QByteArray(R"({"inbounds":[]})") << false;
        QTest::newRow("empty outbounds") << QByteArray(R"({"outbounds":[]})") << false;
        QTest::newRow("outbound without protocol") << QByteArray(R"({"outbounds":[{"tag":"x"}]})") << false;
        QTest::newRow("outbound not an object") << QByteArray(R"({"outbounds":["freedom"]})") << false;
        QTest::newRow("usable") << QByteArray(R"({"outbounds":[{"protocol":"freedom"}]})") << true;
    }
    void validation()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, usable);
        const auto parsed = json::parse(text);
        // The parse result is tested before it is dereferenced, so text that does not parse counts
        // as unusable.
        QCOMPARE(parsed && TunnelCore::usable(*parsed), usable);
        if (!usable) {
            TunnelCore core({});
            core.setDataDir(data_.path());
            bool threw = false;
            try {
                // The error surfaces at co_await, so it is caught inside a coroutine. The lambda's
                // captures stay valid because the temporary lives until waitFor() has returned. An
                // exception of another type ends in the outer catch and leaves threw false, which
                // fails the test.
                QCoro::waitFor([&]() -> QCoro::Task<int> {
                    try {
                        co_await core.start(QString::fromUtf8(text), true, "r", "b");
                    } catch (const TunnelCoreError &) {
                        threw = true;
                    }
                    co_return 0;
                }());
            } catch (...) {
            }
            QVERIFY(threw);
            // A refused configuration must not have started a process.
            QVERIFY(!core.pid());
        }
    }

    void pruneAndPrepare()
    {
        // Pruning works from the inside out: "d" and "e" go first, which leaves "c" empty, so "c"
        // goes as well. An empty string, an empty list, false and 0 are values and stay. List
        // entries are pruned inside but never removed, so {"k":null,"l":1} becomes {"l":1} and the
        // bare {} keeps its place.
        const Json pruned = TunnelCore::prune(Json::parse(
            R"({"a":null,"b":{},"c":{"d":{},"e":null},"f":"","g":[],"h":false,"i":0,"j":[{"k":null,"l":1},{}]})"));
        QCOMPARE(pruned.dump(), std::string(R"({"f":"","g":[],"h":false,"i":0,"j":[{"l":1},{}]})"));

        // Nothing is started here, so neither 10807 nor 12345 has to be free.
        const Json prepared = TunnelCore::prepare(Json::parse(config(10807, true).toStdString()), 12345);
        const Json rules = prepared["routing"]["rules"];
        // The core takes the first routing rule that matches. The API rule therefore stands at the
        // top, ahead of any rule that could send the statistics calls elsewhere, while its inbound
        // is simply added at the end.
        QCOMPARE(rules[0], Json::parse(R"({"type":"field","inboundTag":["api_in"],"outboundTag":"api"})"));
        QCOMPARE(rules.back()["outboundTag"], "block");
        QCOMPARE(prepared["log"]["access"], "none");
        QCOMPARE(prepared["api"]["services"], Json::array({"StatsService"}));
        QCOMPARE(prepared["policy"]["system"]["statsOutboundDownlink"], true);
        QCOMPARE(prepared["inbounds"].back()["protocol"], "dokodemo-door");
        QCOMPARE(prepared["inbounds"].back()["port"], 12345);
        // The empty settings of direct and block are gone.
        QVERIFY(!prepared["outbounds"][1].contains("settings"));
    }

    void connectsCountsAndStops()
    {
        QList<CoreStatus> events;
        TunnelCore core([&](const CoreStatus &s) { events << s; });
        core.setDataDir(data_.path());
        core.setStatsInterval(std::chrono::milliseconds(300));
        QCoro::waitFor(core.initialise());
        // Without a record to act on, initialise() reports nothing at all.
        QVERIFY(events.isEmpty());
        QVERIFY(!QCoro::waitFor(core.requestPermission()));

        const quint16 socks = freePort();
        // start() returns once the process exists, not once the tunnel works. CONNECTING is
        // reported by then, and CONNECTED follows later from the event loop.
        QCoro::waitFor(core.start(config(socks), true, QStringLiteral("Zorvik - de"), QStringLiteral("قطع اتصال")));
        QVERIFY(core.pid());
        QCOMPARE(events.first().state, QStringLiteral("CONNECTING"));
        QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty() && events.last().state == QLatin1String("CONNECTED"), 10000);
        QVERIFY(QFileInfo::exists(core.recordFile()));
        // The mask keeps just the two read bits; an empty result means that neither the group nor
        // others can read the log.
        QCOMPARE(QFileInfo(core.logFile()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());

        // Real traffic through the tunnel shows in the counters.
        QNetworkAccessManager nam;
        // Qt leaves the name lookup to a SOCKS5 proxy, so the .test name is resolved beyond the
        // tunnel and need not exist on this machine.
        nam.setProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), socks));
        std::unique_ptr<QNetworkReply> reply(
            nam.get(QNetworkRequest(QUrl(QStringLiteral("http://download.zorvik.test/bytes?n=2000000")))));
        QCoro::waitFor(qCoro(reply.get()).waitForFinished(std::chrono::seconds(15)));
        QCOMPARE(reply->readAll().size(), 2000000);
        // The counters are read at intervals, here every 300 ms, so they lag behind the finished
        // download and have to be waited for.
        QTRY_VERIFY_WITH_TIMEOUT(events.last().downloadTotal >= 2000000, 5000);
        bool sawSpeed = false;
        // The latest event may already show a speed of 0 because the transfer is over, so the
        // whole history is searched.
        for (const CoreStatus &s : events)
            sawSpeed = sawSpeed || s.downloadSpeed > 0;
        QVERIFY(sawSpeed);
        QVERIFY(events.last().uploadTotal > 0);
        QCOMPARE(events.last().state, QStringLiteral("CONNECTED"));

        // Taken before the stop, because the check afterwards asks the system about the process
        // and not the object.
        const qint64 pid = *core.pid();
        QCoro::waitFor(core.stop());
        // No waiting from here on: the status, the end of the process and the removal of the
        // record must all be done when stop() has finished.
        QCOMPARE(events.last().state, QStringLiteral("DISCONNECTED"));
        QVERIFY(!platform::processRunning(pid));
        QVERIFY(!QFileInfo::exists(core.recordFile()));
    }

    void outlivesTheClientAndIsTakenOver()
    {
        const quint16 socks = freePort();
        qint64 pid = 0;
        {
            // Declared before the core, so the list outlives the object whose callback writes to
            // it.
            QList<CoreStatus> events;
            TunnelCore first([&](const CoreStatus &s) { events << s; });
            first.setDataDir(data_.path());
            QCoro::waitFor(first.initialise());
            QCoro::waitFor(first.start(config(socks), true, "r", "b"));
            QTRY_VERIFY_WITH_TIMEOUT(events.last().state == QLatin1String("CONNECTED"), 10000);
            pid = *first.pid();
        } // the client goes away without stopping the core
        QVERIFY(platform::processRunning(pid));
        // A positive result means that the tunnel still carries traffic with no TunnelCore object
        // around.
        QVERIFY(QCoro::waitFor(probes::socksProbe(socks, server_.checkHosts().first())) > 0);

        QList<CoreStatus> events;
        TunnelCore next([&](const CoreStatus &s) { events << s; });
        next.setDataDir(data_.path());
        QCoro::waitFor(next.initialise());
        // Taking over reports exactly one event, CONNECTED, with no CONNECTING before it, and the
        // process id is the one the first object had.
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].state, QStringLiteral("CONNECTED"));
        QCOMPARE(next.pid(), pid);

        // Ended from outside: the adopted core's end is noticed.
        next.setStatsInterval(std::chrono::milliseconds(200));
        // An adopted core is stopped by the same call as one the object started. DISCONNECTED must
        // be out when it returns; the end of the process is polled for.
        QCoro::waitFor(next.stop());
        QCOMPARE(events.last().state, QStringLiteral("DISCONNECTED"));
        QTRY_VERIFY(!platform::processRunning(pid));

        // A record of a core that is gone is dropped without a word.
        QFile stale(next.recordFile());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(R"({"pid":999999,"executable":"/usr/bin/v2ray","socks_port":1,"api_port":2})");
        stale.close();
        QList<CoreStatus> none;
        TunnelCore third([&](const CoreStatus &s) { none << s; });
        third.setDataDir(data_.path());
        QCoro::waitFor(third.initialise());
        QVERIFY(none.isEmpty());
        QVERIFY(!QFileInfo::exists(third.recordFile()));
    }

    void aBusyPortIsRefusedBeforeTheCoreStarts()
    {
        // Another program listens on the SOCKS port: no core is started,
        // and the error names the port.
        QTcpServer taken;
        // Port 0 lets the system choose a free port. The listener stays open to the end of the
        // test, so the conflict cannot vanish halfway.
        QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
        QList<CoreStatus> events;
        TunnelCore core([&](const CoreStatus &s) { events << s; });
        core.setDataDir(data_.path());
        QCoro::waitFor(core.initialise());
        // Stays empty if nothing is thrown, so the comparison below also fails when start()
        // wrongly succeeds.
        std::optional<quint16> refused;
        QString message;
        QCoro::waitFor([&]() -> QCoro::Task<int> {
            try {
                // Only PortBusyError is caught; any other exception leaves waitFor() and fails the
                // test.
                co_await core.start(config(taken.serverPort()), true, "r", "b");
            } catch (const PortBusyError &e) {
                refused = e.port;
                message = QString::fromStdString(e.what());
            }
            co_return 0;
        }());
        QCOMPARE(refused, taken.serverPort());
        // The number is looked for as fa() formats it, which is how the message has to write it.
        QVERIFY(message.contains(fa(qint64(taken.serverPort()))));
        QVERIFY(!core.pid());
        QVERIFY(!QFileInfo::exists(core.recordFile()));
        // Other states may have been reported on the way, so the list is not required to be empty;
        // CONNECTED is the one that must not occur.
        for (const CoreStatus &s : events)
            QVERIFY(s.state != QLatin1String("CONNECTED"));
    }

    void aPortTakenWhileTheCoreStartsIsNamed()
    {
        // Free when checked, taken before the slow core binds it.
        QTemporaryDir dir;
        const QString script = DevserverFixture::slowCore(dir.path(), 1);
        QVERIFY(!script.isEmpty());
        // The variable decides which core is launched, so it has to be set before start().
        qputenv("ZORVIK_XRAY", script.toUtf8());
        QList<CoreStatus> events;
        TunnelCore core([&](const CoreStatus &s) { events << s; });
        core.setDataDir(data_.path());
        const quint16 socks = freePort();
        QCoro::waitFor(core.start(config(socks), true, "r", "b"));
        QTcpServer other;
        // start() has already accepted the port and returned, but the slow core has not bound it
        // yet. This listener steps into that gap; if the core had been faster, listen() would fail
        // here.
        QVERIFY(other.listen(QHostAddress::LocalHost, socks));
        QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty() && events.last().state == QLatin1String("DISCONNECTED"), 10000);
        // The environment belongs to the whole process: left as it was, later tests would launch
        // the slow core too.
        qputenv("ZORVIK_XRAY", DevserverFixture::xray().toUtf8());
        // The conflict shows up after start() has returned, too late for a PortBusyError, so the
        // port is asked for afterwards.
        QCOMPARE(core.busyPort(), socks);
        for (const CoreStatus &s : events)
            QVERIFY(s.state != QLatin1String("CONNECTED")); // the other program's port never counts
    }

    void aCoreThatExitsReportsDisconnected()
    {
        // A configuration the core refuses: it exits on its own.
        QList<CoreStatus> events;
        TunnelCore core([&](const CoreStatus &s) { events << s; });
        core.setDataDir(data_.path());
        QCoro::waitFor(core.initialise());
        // The outbound is an object with a protocol, which is all that usable() asks for, so
        // start() does not throw. Only the core itself finds the protocol unknown.
        const QString broken =
            QStringLiteral(
                R"({"inbounds":[{"listen":"127.0.0.1","port":%1,"protocol":"socks","settings":{"udp":true}}],)"
                R"("outbounds":[{"protocol":"no-such-protocol"}]})")
                .arg(freePort());
        QCoro::waitFor(core.start(broken, true, "r", "b"));
        QTRY_VERIFY_WITH_TIMEOUT(events.last().state == QLatin1String("DISCONNECTED"), 10000);
        QVERIFY(!core.pid());
        // Tells this ending apart from a port conflict, which would name a port.
        QVERIFY(!core.busyPort());
        QVERIFY(!QFileInfo::exists(core.recordFile()));
        for (const CoreStatus &s : events)
            QVERIFY(s.state != QLatin1String("CONNECTED"));
    }

    void aCoreThatNeverGotReadyIsStoppedByTheNextRun()
    {
        const quint16 socks = freePort();
        qint64 pid = 0;
        {
            TunnelCore first({});
            first.setDataDir(data_.path());
            QCoro::waitFor(first.initialise());
            QCoro::waitFor(first.start(config(socks), true, "r", "b"));
            pid = *first.pid();
            // Killed before the core answered: its record says so.
            QFile record(first.recordFile());
            QVERIFY(record.open(QIODevice::ReadOnly));
            const Json saved = Json::parse(record.readAll().toStdString());
            QCOMPARE(saved["ready"], false);
            QCOMPARE(saved["pid"], pid);
            // The start time is stored beside the process id because the system reuses ids; the
            // pair identifies the process.
            QVERIFY(saved["start_time"].is_number_unsigned());
            QCOMPARE(QFileInfo(first.recordFile()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                     QFileDevice::Permissions());
        }
        QVERIFY(platform::processRunning(pid));
        // Up by now, but never seen ready by its run: the record decides,
        // not whether the core answers.
        QTRY_VERIFY_WITH_TIMEOUT(!TunnelCore::portFree(socks), 10000);
        QList<CoreStatus> events;
        TunnelCore next([&](const CoreStatus &s) { events << s; });
        next.setDataDir(data_.path());
        QCoro::waitFor(next.initialise());
        QVERIFY(events.isEmpty()); // nothing to take over
        QTRY_VERIFY(!platform::processRunning(pid));
        QVERIFY(!QFileInfo::exists(next.recordFile()));
        // Checked without waiting: once the process is gone, its port can be used again at once.
        QVERIFY(TunnelCore::portFree(socks));
    }

    // A record names one process of one boot: the same id and start time
    // in another boot, or another executable, is some other program.
    void aRecordOfAnotherBootOrProgramStopsNothing_data()
    {
        QTest::addColumn<QString>("boot");
        QTest::addColumn<QString>("executable");
        QTest::addColumn<bool>("stopped");
        // Symbolic links are resolved because the path is compared with the one the system reports
        // for the running process.
        const QString sleep = QFileInfo(QStandardPaths::findExecutable(QStringLiteral("sleep"))).canonicalFilePath();
        // A process is stopped only if the executable matches and the boot matches or is not
        // recorded. Each refused row changes just one of the two, so it shows which field decided.
        QTest::newRow("all of it this process's") << QString::fromStdString(platform::bootIdentity()) << sleep << true;
        QTest::newRow("another boot") << QStringLiteral("5f1c0a4e-0000-4000-8000-000000000000") << sleep << false;
        QTest::newRow("another executable")
            << QString::fromStdString(platform::bootIdentity()) << QStringLiteral("/usr/bin/v2ray") << false;
        QTest::newRow("written before boots were recorded") << QString() << sleep << true;
    }
    void aRecordOfAnotherBootOrProgramStopsNothing()
    {
        QFETCH(QString, boot);
        QFETCH(QString, executable);
        QFETCH(bool, stopped);
        QProcess other;
        // A harmless process plays the core's part; it runs for 30 seconds, longer than the checks
        // below wait.
        other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(other.waitForStarted());
        // The true start time goes into the record, so in this test it never is the reason for
        // sparing the process.
        const auto started = platform::processStartTime(other.processId());
        QVERIFY(started);
        if (stopped) // the table's executable is the process's own
            QCOMPARE(QString::fromStdString(platform::processExecutable(other.processId()).value_or("")), executable);
        TunnelCore core({});
        core.setDataDir(data_.path());
        // Never seen ready: a core of ours in this state is stopped.
        Json saved{{"pid", other.processId()},
                   {"start_time", *started},
                   {"ready", false},
                   {"socks_port", 1},
                   {"executable", toStdString(executable)}};
        // An empty boot leaves the key out altogether instead of storing an empty string, which
        // gives the record its older form.
        if (!boot.isEmpty())
            saved["boot"] = toStdString(boot);
        QFile record(core.recordFile());
        QVERIFY(record.open(QIODevice::WriteOnly));
        record.write(QByteArray::fromStdString(saved.dump()));
        record.close();
        QCoro::waitFor(core.initialise());
        // The record is used up in either case, whether the process was stopped or spared.
        QVERIFY(!QFileInfo::exists(core.recordFile()));
        if (stopped) {
            QVERIFY(other.waitForFinished(5000));
        } else {
            QVERIFY(!other.waitForFinished(1000)); // a stop would have ended it by now
            QVERIFY(platform::processRunning(other.processId()));
        }
        // Ends the process in the rows that spare it; in the others it has already finished.
        other.kill();
        other.waitForFinished();
    }

    void aReusedProcessIdIsNeverStopped()
    {
        // The recorded id now belongs to another program.
        QProcess other;
        other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(other.waitForStarted());
        const auto started = platform::processStartTime(other.processId());
        QVERIFY(started);
        QList<CoreStatus> events;
        TunnelCore core([&](const CoreStatus &s) { events << s; });
        core.setDataDir(data_.path());
        // Both values matter because they lead to different actions: a matching record with
        // "ready" false gets the process stopped, one with true gets it taken over.
        for (const bool ready : {false, true}) {
            QFile record(core.recordFile());
            QVERIFY(record.open(QIODevice::WriteOnly));
            // The id is right and the start time is off by one, so even the smallest difference
            // has to count as another process.
            Json saved{{"pid", other.processId()}, {"start_time", *started + 1}, {"ready", ready}, {"socks_port", 1}};
            record.write(QByteArray::fromStdString(saved.dump()));
            record.close();
            QCoro::waitFor(core.initialise());
            QVERIFY(!other.waitForFinished(300)); // a stop would have ended it by now
            QVERIFY(platform::processRunning(other.processId()));
            QVERIFY(!QFileInfo::exists(core.recordFile()));
        }
        // An unreadable record is dropped too.
        QFile garbage(core.recordFile());
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("{not json");
        garbage.close();
        QCoro::waitFor(core.initialise());
        QVERIFY(!QFileInfo::exists(core.recordFile()));
        // Covers all three runs of initialise() above: the two records with a wrong start time and
        // the unreadable one. An adoption would have left an event here.
        QVERIFY(events.isEmpty());
        other.kill();
        other.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestTunnelCore)
#include "tst_tunnel_core.moc"
