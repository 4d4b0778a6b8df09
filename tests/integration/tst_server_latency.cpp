// The latency test with the real core against the development backend's
// demo servers.
#include "geoip.h"
#include "support/devserver_fixture.h"
#include "support/state_fixture.h"
#include "vpn/server_latency.h"
#include "zorvik_platform/process.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace zorvik;

class TestPingTest : public QObject {
    Q_OBJECT

    DevserverFixture server_;
    Json entries_;

    Json entryWithId(const std::string &id) const
    {
        for (const Json &entry : entries_)
            if (entry["id"] == id)
                return entry;
        return Json();
    }

    // The test's own threads, by the name it gives them.
    static int probeThreads()
    {
        int count = 0;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "latency probes")
                ++count;
        }
        return count;
    }

    QStringList tempConfigs() const
    {
        return QDir(QDir::tempPath()).entryList({QStringLiteral("zv-ping-*.json")}, QDir::Files);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(server_.start(true));
        server_.exportCoreEnvironment();
        StateFixture f;
        f.start({server_.api()}, server_.caFile());
        QVERIFY(runVoid(f.state->login(QStringLiteral("demo"), QStringLiteral("demo1234"))).value);
        const auto answer = runTask(f.state->api().post(QStringLiteral("/v1/test-configs")));
        QVERIFY(answer.value);
        entries_ = (*answer.value)["servers"];
        QVERIFY(entries_.size() >= 10);
    }

    void configurationShape()
    {
        Json ten = Json::array();
        QList<quint16> ports;
        for (int i = 0; i < 10; ++i) {
            Json entry = entries_[size_t(i)];
            ten.push_back(entry);
            ports << quint16(30000 + i);
        }
        ten[3]["outbound"]["tag"] = "its-own";
        const Json config = PingTest::buildPingConfig(ten, ports);
        QStringList keys;
        for (auto it = config.begin(); it != config.end(); ++it)
            keys << toQString(it.key());
        QCOMPARE(keys, (QStringList{"log", "inbounds", "outbounds", "routing"}));
        QCOMPARE(config["log"]["loglevel"], "none");
        QCOMPARE(config["inbounds"].size(), size_t(10));
        QCOMPARE(config["outbounds"].size(), size_t(11));
        QCOMPARE(config["routing"]["rules"].size(), size_t(10));
        for (int i = 0; i < 10; ++i) {
            const std::string n = std::to_string(i);
            QCOMPARE(config["inbounds"][size_t(i)]["tag"], "t" + n);
            QCOMPARE(config["inbounds"][size_t(i)]["port"], 30000 + i);
            QCOMPARE(config["inbounds"][size_t(i)]["settings"], Json({{"auth", "noauth"}}));
            QCOMPARE(config["outbounds"][size_t(i)]["tag"], "o" + n);
            QCOMPARE(config["routing"]["rules"][size_t(i)]["inboundTag"], Json::array({"t" + n}));
            QCOMPARE(config["routing"]["rules"][size_t(i)]["outboundTag"], "o" + n);
        }
        QCOMPARE(config["outbounds"][10], Json({{"tag", "direct"}, {"protocol", "freedom"}}));
        // The server's members keep their order, its own tag replaced in place.
        QCOMPARE(config["outbounds"][3].begin().key(), std::string("protocol"));

        // The real core accepts it.
        QProcess core;
        core.setProcessChannelMode(QProcess::MergedChannels);
        core.start(DevserverFixture::xray(), {"run", "-test", "-config", "stdin:"});
        QVERIFY(core.waitForStarted(5000));
        core.write(QByteArray::fromStdString(config.dump()));
        core.closeWriteChannel();
        QVERIFY(core.waitForFinished(20000));
        QVERIFY2(core.exitCode() == 0, core.readAll().constData());

        Json bad = Json::array({Json{{"id", "x"}}});
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, PingTest::buildPingConfig(bad, {1}));
    }

    void uuidIsVersionFour()
    {
        const QRegularExpression v4(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString id = PingTest::uuid();
            QVERIFY2(v4.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        QCOMPARE(seen.size(), 200);
        QVERIFY(!PingTest::otherVpnActive());
    }

    void measuresEveryServer()
    {
        PingTest test;
        test.checkHosts = server_.checkHosts();
        test.limits.socksWait = std::chrono::milliseconds(2500);
        QHash<QString, int> results;
        const QStringList before = tempConfigs();
        const bool ran = QCoro::waitFor(
            test.pingServers(entries_, [&](const QString &id, int value) { results.insert(id, value); }));
        QVERIFY(ran);
        QCOMPARE(results.size(), int(entries_.size()));
        QVERIFY2(results.value("de-1") >= 1, qPrintable(QString::number(results.value("de-1"))));
        QVERIFY(results.value("de-2") >= 1);
        QVERIFY(results.value("f2") >= 1);
        QCOMPARE(results.value("nl-2"), -2); // refuses connections
        QCOMPARE(results.value("se-1"), -2); // never answers
        // Nothing left behind: no process, no file.
        QVERIFY(!test.running());
        QVERIFY(!QFileInfo::exists(test.lastConfigFile()));
        QCOMPARE(tempConfigs(), before);
    }

    // Hundreds of servers are probed on several threads; every outcome
    // comes back to this thread once, and the threads go with the test.
    void manyServersOnSeveralThreads()
    {
        Json many = Json::array();
        const Json good = entryWithId("de-1");
        const Json refusing = entryWithId("nl-2");
        QVERIFY(good.is_object() && refusing.is_object());
        for (int i = 0; i < 300; ++i) {
            Json entry = i % 50 == 7 ? refusing : good;
            entry["id"] = (i % 50 == 7 ? "r-" : "m-") + std::to_string(i);
            many.push_back(entry);
        }
        // The last test's threads have ended their work, but may still be
        // listed for a moment while they exit.
        QTRY_COMPARE_WITH_TIMEOUT(probeThreads(), 0, 2000);
        PingTest test;
        test.checkHosts = server_.checkHosts();
        test.probesPerThread = 60; // five shares, four threads at most
        QHash<QString, int> results;
        int duplicates = 0;
        int offThread = 0;
        int peakThreads = 0;
        const bool ran = QCoro::waitFor(test.pingServers(many, [&](const QString &id, int value) {
            if (results.contains(id))
                ++duplicates;
            results.insert(id, value);
            if (QThread::currentThread() != thread())
                ++offThread;
            peakThreads = std::max(peakThreads, probeThreads());
        }));
        QVERIFY(ran);
        QCOMPARE(results.size(), 300);
        QCOMPARE(duplicates, 0);
        QCOMPARE(offThread, 0);
        for (auto it = results.cbegin(); it != results.cend(); ++it) {
            if (it.key().startsWith(u"r-"))
                QVERIFY2(it.value() == -2, qPrintable(it.key()));
            else
                QVERIFY2(it.value() >= 1, qPrintable(it.key() + u' ' + QString::number(it.value())));
        }
        QCOMPARE(peakThreads, 4);
        // Qt's threads are detached: one that has finished may stay listed
        // for a moment while the system ends it (seen under the sanitizers).
        QTRY_COMPARE_WITH_TIMEOUT(probeThreads(), 0, 2000);
        QVERIFY(!test.running());
    }

    // The client closing during a test: the object goes at once, with its
    // core, its threads and its file; the test ends without results.
    void destroyedDuringATest()
    {
        Json silent = Json::array();
        for (int i = 0; i < 40; ++i) {
            Json entry = entryWithId("se-1"); // never answers
            entry["id"] = "s-" + std::to_string(i);
            silent.push_back(entry);
        }
        auto *test = new PingTest;
        test->checkHosts = server_.checkHosts();
        int reported = 0;
        auto task = test->pingServers(silent, [&](const QString &, int) { ++reported; });
        QTRY_VERIFY_WITH_TIMEOUT(test->running(), 5000);
        const qint64 pid = *test->pid();
        const QString config = test->lastConfigFile();
        QTest::qWait(600); // probing by now, each waiting for its answer
        QCOMPARE(probeThreads(), 1);
        QElapsedTimer clock;
        clock.start();
        delete test;
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        // Ended and waited for; the system may list a finished thread for a
        // moment longer (Qt's threads are detached).
        QTRY_COMPARE_WITH_TIMEOUT(probeThreads(), 0, 2000);
        std::optional<bool> ran;
        auto awaiting = [](QCoro::Task<bool> task, std::optional<bool> *ran) -> QCoro::Task<void> {
            *ran = co_await std::move(task);
        }(std::move(task), &ran);
        QTRY_VERIFY_WITH_TIMEOUT(ran.has_value(), 2000);
        QCOMPARE(*ran, false);
        QCOMPARE(reported, 0);
        QTRY_VERIFY(!processAlive(pid));
        QVERIFY(!QFileInfo::exists(config));
    }

    void stoppedTestReportsNothingMore()
    {
        PingTest test;
        test.checkHosts = server_.checkHosts();
        test.limits.socksWait = std::chrono::milliseconds(2500);
        int reported = 0;
        qint64 pid = 0;
        // Stop as soon as the core is up and probing.
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&] {
            if (test.running() && pid == 0) {
                pid = *test.pid();
                test.stopPingTest();
            }
        });
        watcher.start(1);
        const bool ran = QCoro::waitFor(test.pingServers(entries_, [&](const QString &, int) { ++reported; }));
        Q_UNUSED(ran);
        QVERIFY(pid > 0);
        QCOMPARE(reported, 0);
        QTRY_VERIFY(!processAlive(pid));
        QVERIFY(!QFileInfo::exists(test.lastConfigFile()));
    }

    // A long list is prepared in steps; a stop between them starts no core.
    void aStopWhileThePortsAreTakenStartsNothing()
    {
        Json many = Json::array();
        for (int i = 0; i < 300; ++i) {
            Json entry = entries_[0];
            entry["id"] = "many-" + std::to_string(i);
            many.push_back(entry);
        }
        PingTest test;
        test.checkHosts = server_.checkHosts();
        const QStringList before = tempConfigs();
        int reported = 0;
        auto task = test.pingServers(many, [&](const QString &, int) { ++reported; });
        QVERIFY(!test.running()); // still taking ports
        test.stopPingTest();
        QVERIFY(!QCoro::waitFor(std::move(task)));
        QVERIFY(!test.running());
        QCOMPARE(reported, 0);
        QCOMPARE(tempConfigs(), before);
    }

    void aCoreThatNeverGetsReadyLeavesNothing()
    {
        // A core that looks at its configuration file and never listens.
        QTemporaryDir dir;
        const QString seen = dir.filePath(QStringLiteral("seen"));
        const QString script = DevserverFixture::script(
            dir.path(), QStringLiteral("echo $$ > '%1.pid'\nstat -c %a \"$3\" > '%1'\nexec sleep 60\n").arg(seen));
        QVERIFY(!script.isEmpty());
        qputenv("ZORVIK_XRAY", script.toUtf8());
        PingTest test;
        test.setDataDir(dir.filePath(QStringLiteral("data")));
        const QStringList before = tempConfigs();
        const bool ran = QCoro::waitFor(test.pingServers(entries_, {}));
        qputenv("ZORVIK_XRAY", DevserverFixture::xray().toUtf8());
        QVERIFY(!ran);
        QFile mode(seen);
        QVERIFY(mode.open(QIODevice::ReadOnly));
        QCOMPARE(mode.readAll().trimmed(), QByteArray("600")); // the servers' credentials: owner only
        QFile pidFile(seen + QStringLiteral(".pid"));
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        QTRY_VERIFY(!processAlive(pidFile.readAll().trimmed().toLongLong()));
        QVERIFY(!QFileInfo::exists(test.lastConfigFile()));
        QCOMPARE(tempConfigs(), before);
        QVERIFY(!QFileInfo::exists(test.recordFile()));
    }

    void aKilledRunsLeftoversAreRemovedAtTheNextStart()
    {
        QTemporaryDir data;
        PingTest killed;
        killed.setDataDir(data.path());
        killed.checkHosts = server_.checkHosts();
        Json silent = Json::array();
        for (const Json &entry : entries_)
            if (entry["id"] == "se-1")
                silent.push_back(entry); // keeps the test running
        auto running = killed.pingServers(silent, {});
        QTRY_VERIFY_WITH_TIMEOUT(killed.running() && QFileInfo::exists(killed.recordFile()), 5000);
        const qint64 pid = *killed.pid();
        const QString config = killed.lastConfigFile();
        QVERIFY(QFileInfo::exists(config));
        // Recorded as the core itself once it is up (the stand-in starts
        // through a script, which hands over to the core).
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QFile file(killed.recordFile());
                const auto saved = file.open(QIODevice::ReadOnly) ? json::parse(file.readAll()) : std::nullopt;
                return saved
                    && json::textOr(*saved, "executable", QString())
                    == QString::fromStdString(platform::processExecutable(pid).value_or("-"));
            }(),
            5000);

        // What the next start finds: a record, the core, its configuration.
        PingTest next;
        next.setDataDir(data.path());
        next.recoverLeftover();
        QTRY_VERIFY(!processAlive(pid));
        QVERIFY(!QFileInfo::exists(config));
        QVERIFY(!QFileInfo::exists(next.recordFile()));
        QCoro::waitFor(std::move(running));

        // A record naming a file that is not ours removes nothing.
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath(QStringLiteral("keep.json"));
        QFile keep(victim);
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        QFile record(next.recordFile());
        QVERIFY(record.open(QIODevice::WriteOnly));
        record.write(QByteArray::fromStdString(Json{{"pid", 0}, {"config", toStdString(victim)}}.dump()));
        record.close();
        next.recoverLeftover();
        QVERIFY(QFileInfo::exists(victim));
    }

    // A record whose id now belongs to another program (started after the
    // recorded core, or before it, or with no start time recorded) stops
    // nothing; the record is dropped all the same.
    void aReusedProcessIdIsNeverStopped_data()
    {
        QTest::addColumn<int>("shift");
        QTest::addColumn<bool>("withStartTime");
        QTest::addColumn<QString>("boot");
        QTest::addColumn<QString>("executable");
        const QString thisBoot = QString::fromStdString(platform::bootIdentity());
        QTest::newRow("recorded earlier") << -1 << true << thisBoot << QString();
        QTest::newRow("recorded later") << 1 << true << thisBoot << QString();
        QTest::newRow("no start time") << 0 << false << thisBoot << QString();
        // The same id and start time in another boot, or another program.
        QTest::newRow("another boot") << 0 << true << QStringLiteral("5f1c0a4e-0000-4000-8000-000000000000")
                                      << QString();
        QTest::newRow("another executable") << 0 << true << thisBoot << QStringLiteral("/usr/bin/v2ray");
    }
    void aReusedProcessIdIsNeverStopped()
    {
        QFETCH(int, shift);
        QFETCH(bool, withStartTime);
        QFETCH(QString, boot);
        QFETCH(QString, executable);
        QProcess other;
        other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(other.waitForStarted());
        const auto started = platform::processStartTime(other.processId());
        QVERIFY(started && *started > 1);
        QTemporaryDir data;
        PingTest next;
        next.setDataDir(data.path());
        Json saved{{"pid", other.processId()}, {"boot", toStdString(boot)}};
        if (!executable.isEmpty())
            saved["executable"] = toStdString(executable);
        if (withStartTime)
            saved["start_time"] = *started + shift;
        QFile record(next.recordFile());
        QVERIFY(record.open(QIODevice::WriteOnly));
        record.write(QByteArray::fromStdString(saved.dump()));
        record.close();
        next.recoverLeftover();
        QTest::qWait(200); // a stop would have ended it by now
        QCOMPARE(other.state(), QProcess::Running);
        QVERIFY(processAlive(other.processId()));
        QVERIFY(!QFileInfo::exists(next.recordFile()));
        other.kill();
        other.waitForFinished();
    }

    void cannotStart()
    {
        PingTest test;
        QVERIFY(!QCoro::waitFor(test.pingServers(Json::array(), {})));                  // nothing to test
        QVERIFY(!QCoro::waitFor(test.pingServers(entries_, {}, [] { return false; }))); // connected meanwhile
        qputenv("ZORVIK_XRAY", "/nonexistent/xray");
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!QCoro::waitFor(test.pingServers(entries_, {})));
        QVERIFY(clock.elapsed() < 500);
        QVERIFY(!PingTest::xrayPath());
        qputenv("ZORVIK_XRAY", DevserverFixture::xray().toUtf8());
        QCOMPARE(PingTest::xrayPath(), QFileInfo(DevserverFixture::xray()).absoluteFilePath());
    }
};

QTEST_GUILESS_MAIN(TestPingTest)
#include "tst_server_latency.moc"
