// The real client as one program a user: a second start, a stale lock, and
// the ends that do not come through the window (SIGTERM), with the system
// proxy as the client's own session sees it.
#include "support/client_fixture.h"
#include "support/devserver_fixture.h"
#include "vpn/tunnel_core.h"
#include "vpn/tunnel_settings.h"
#include "zorvik_platform/process.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

using namespace zorvik;

namespace {
const QString kProxy = QStringLiteral("org.gnome.system.proxy");
const QString kHttp = QStringLiteral("org.gnome.system.proxy.http");
} // namespace

class TestE2eInstance : public QObject {
    Q_OBJECT

    DevserverFixture server_;

    // The user's own proxy, set before the client touches it.
    static void setUsersProxy(const ClientFixture &client)
    {
        client.proxySetting(kHttp, QStringLiteral("host"), {QStringLiteral("'proxy.corp.example'")});
        client.proxySetting(kHttp, QStringLiteral("port"), {QStringLiteral("3128")});
        client.proxySetting(kProxy, QStringLiteral("mode"), {QStringLiteral("'manual'")});
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(server_.start(true)); }
    void init()
    {
        server_.reset();
        server_.control("/control/heartbeat-interval", Json{{"seconds", 1}});
    }

    void aSecondStartBringsTheFirstToTheFront_data()
    {
        QTest::addColumn<bool>("nameTaken");
        QTest::addColumn<bool>("oldLock");
        QTest::newRow("nothing in the way") << false << false;
        // Another user of the machine takes, in the shared temporary folder,
        // the name a client of this user's data folder would listen on.
        QTest::newRow("a name taken in the temporary folder") << true << false;
        // A client that has run for a day: its lock is old, and still its.
        QTest::newRow("the first's lock a day old") << false << true;
    }
    void aSecondStartBringsTheFirstToTheFront()
    {
        QFETCH(bool, nameTaken);
        QFETCH(bool, oldLock);
        ClientFixture client;
        QString taken;
        const auto cleanup = qScopeGuard([&taken] {
            if (!taken.isEmpty())
                QDir(taken).removeRecursively();
        });
        if (nameTaken) {
            const QString folder = QDir(client.dataFolder()).absolutePath();
            const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256);
            taken = QDir::temp().filePath(QStringLiteral("zorvik-vpn-") + QString::fromLatin1(hash.toHex().left(24)));
            // Not ours to remove, nor to listen on: a folder that holds a file.
            QVERIFY(QDir().mkpath(taken));
            QFile inside(taken + QStringLiteral("/inside"));
            QVERIFY(inside.open(QIODevice::WriteOnly));
        }
        QVERIFY(client.start(server_));
        QVERIFY(client.waitFor(QStringLiteral("loginScreen")));
        client.call(QStringLiteral("window"), {{"visible", false}});
        QVERIFY(!client.call(QStringLiteral("window")).value(u"shown").toBool());
        if (oldLock) {
            QFile lock(lockPath(client));
            QVERIFY(lock.open(QIODevice::ReadWrite));
            QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
        }

        QProcess second;
        second.setProcessEnvironment(client.environment(server_));
        QElapsedTimer clock;
        clock.start();
        second.start(QStringLiteral(ZORVIK_BINARY_DIR "/bin/zorvik_vpn"), {QStringLiteral("--no-elevate")});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(clock.elapsed() < 5000);
        // The first one is still there, and in front again.
        QTRY_VERIFY(client.call(QStringLiteral("window")).value(u"shown").toBool());
        QVERIFY(client.waitFor(QStringLiteral("loginScreen")));
        QCOMPARE(client.process().state(), QProcess::Running);
    }

    // What the client writes is for its user alone: the folders of its
    // data (the core's log and records, the lock) and of its settings.
    void itsFoldersAreTheUsersAlone()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.waitFor(QStringLiteral("loginScreen")));
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(client.connectTunnel()); // the core's log and record written
        const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
        const QStringList folders{client.dataFolder(), QFileInfo(client.dataFolder()).absolutePath(),
                                  client.configFolder()};
        for (const QString &folder : folders) {
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
            QCOMPARE(QFileInfo(folder).permissions(), owner);
        }
        QCOMPARE(client.stop(), 0);
    }

    // The latency test's core holds hundreds of ports and a file of the
    // servers' credentials: it is the client's only while the client lives.
    void aKilledClientLeavesNoLatencyTestCore()
    {
        server_.control("/control/seed-servers", Json{{"count", 300}}); // a test that takes a while
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.waitFor(QStringLiteral("loginScreen")));
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(client.openCountry(QStringLiteral("nl"))); // the latency test starts
        const QString record = client.dataFolder() + QStringLiteral("/ping.json");
        qint64 core = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QFile file(record);
                const auto saved = file.open(QIODevice::ReadOnly) ? json::parse(file.readAll()) : std::nullopt;
                core = saved ? json::wholeNumber(*saved, "pid", 0) : 0;
                return core > 0;
            }(),
            20000);
        QVERIFY(platform::processRunning(core));
        // Should it outlive the test it would hold the test's output open.
        const auto leftover = qScopeGuard([core] {
            if (platform::processRunning(core))
                platform::terminateProcess(core);
        });
        client.process().kill();
        QVERIFY(client.process().waitForFinished(5000));
        QTRY_VERIFY_WITH_TIMEOUT(!platform::processRunning(core), 5000);
    }

    void aCrashedRunNeverBlocksTheNextStart()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.waitFor(QStringLiteral("loginScreen")));
        client.process().kill(); // its lock and socket stay behind
        QVERIFY(client.process().waitForFinished(5000));
        QVERIFY(client.start(server_)); // the same user again
        QVERIFY(client.waitFor(QStringLiteral("loginScreen")));
    }

    static QString lockPath(const ClientFixture &client)
    {
        return client.dataFolder() + QStringLiteral("/instance.lock");
    }
    static bool leaveLock(const ClientFixture &client, const QByteArray &content)
    {
        QFile lock(lockPath(client));
        return QDir().mkpath(client.dataFolder()) && lock.open(QIODevice::WriteOnly)
            && lock.write(content) == content.size();
    }

    // What a power cut, a crash half way through writing or a stray program
    // leaves as the lock: no live client holds it, whatever it says.
    void aLeftoverLockOfAnyContentNeverBlocksTheStart_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("half written") << QByteArray("4");
        QTest::newRow("garbage") << QByteArray("\xff\xfe\x00\x01garbage\n\n\n\n", 14);
        // A live process of this host that is not a client: this test.
        QTest::newRow("a live program's id") << QByteArray::number(QCoreApplication::applicationPid()) + '\n'
                + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n'
                + QSysInfo::machineHostName().toUtf8() + '\n';
    }
    void aLeftoverLockOfAnyContentNeverBlocksTheStart()
    {
        QFETCH(QByteArray, content);
        ClientFixture client;
        QVERIFY(leaveLock(client, content));
        QVERIFY(client.start(server_));
        QVERIFY(client.waitFor(QStringLiteral("loginScreen")));
        // The lock is the new run's now, and only its user may read it.
        QCOMPARE(QFile::permissions(lockPath(client))
                     & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QVERIFY(QFileInfo(lockPath(client)).size() > 0);
        // And it keeps a second start to one client.
        QProcess second;
        second.setProcessEnvironment(client.environment(server_));
        second.start(QStringLiteral(ZORVIK_BINARY_DIR "/bin/zorvik_vpn"), {QStringLiteral("--no-elevate")});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(client.process().state(), QProcess::Running);
        QCOMPARE(client.stop(), 0);
    }

    void recoveryRunsDespiteAnEmptyLeftoverLock()
    {
        ClientFixture client;
        QVERIFY(leaveLock(client, QByteArray()));
        QCOMPARE(recover(client, server_), 0);
    }

    // A lock file that can be neither read nor replaced (here: a folder in
    // its place) is said on screen, and nothing else is started.
    void aLockThatCannotBeReplacedIsExplained()
    {
        ClientFixture client;
        QVERIFY(QDir().mkpath(lockPath(client) + QStringLiteral("/inside")));
        QVERIFY(client.start(server_));
        QVERIFY(client.waitFor(QStringLiteral("lockBlockedPage")));
        QVERIFY(client.text(QStringLiteral("lockFilePath")).contains(lockPath(client)));
        QVERIFY(!client.shown(QStringLiteral("loginScreen")));
        // The recovery cannot take over either, and says so at once.
        QCOMPARE(recover(client, server_), 1);
        QVERIFY(client.click(QStringLiteral("closeButton")));
        QVERIFY(client.process().waitForFinished(10000));
        QCOMPARE(client.process().exitCode(), 0);
    }

    void sigtermWhileConnectedEndsLikeClosingTheWindow()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        setUsersProxy(client);
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(client.connectTunnel());
        QCOMPARE(client.proxySetting(kHttp, QStringLiteral("host")), QStringLiteral("'127.0.0.1'"));
        QCOMPARE(client.proxySetting(kHttp, QStringLiteral("port")), QString::number(kHttpPort));
        QCOMPARE(server_.liveSessions("demo"), 1);

        client.process().terminate(); // SIGTERM
        QVERIFY(client.process().waitForFinished(20000));
        QCOMPARE(client.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(client.process().exitCode(), 0);
        QCOMPARE(server_.liveSessions("demo"), 0);
        QVERIFY(!server_.lastRequest("/v1/disconnect").is_null());
        QVERIFY(TunnelCore::portFree(kSocksPort));
        QVERIFY(TunnelCore::portFree(kHttpPort));
        QCOMPARE(client.proxySetting(kProxy, QStringLiteral("mode")), QStringLiteral("'manual'"));
        QCOMPARE(client.proxySetting(kHttp, QStringLiteral("host")), QStringLiteral("'proxy.corp.example'"));
        QCOMPARE(client.proxySetting(kHttp, QStringLiteral("port")), QStringLiteral("3128"));
    }

    void aClientKilledWhileConnectedTakesItsTunnelBack()
    {
        ClientFixture client;
        client.keyring = true; // the sign-in survives the kill
        QVERIFY(client.start(server_));
        setUsersProxy(client);
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(client.connectTunnel());
        client.process().kill(); // SIGKILL while connected
        QVERIFY(client.process().waitForFinished(5000));
        QVERIFY(!TunnelCore::portFree(kSocksPort)); // the tunnel lives on

        QVERIFY(client.start(server_));
        QVERIFY(client.waitFor(QStringLiteral("homeScreen"), 15000));
        QTRY_COMPARE_WITH_TIMEOUT(client.text(QStringLiteral("statusTitle")), QStringLiteral("متصل"), 10000);
        // Taken over with the system proxy pointing at it again.
        QTRY_COMPARE_WITH_TIMEOUT(client.proxySetting(kHttp, QStringLiteral("host")), QStringLiteral("'127.0.0.1'"),
                                  5000);
        QCOMPARE(server_.liveSessions("demo"), 1);

        QVERIFY(client.click(QStringLiteral("powerButton")));
        QTRY_COMPARE_WITH_TIMEOUT(client.text(QStringLiteral("statusTitle")), QStringLiteral("اتصال"), 15000);
        QTRY_COMPARE(server_.liveSessions("demo"), 0); // released in the background
        QVERIFY(TunnelCore::portFree(kSocksPort));
        QCOMPARE(client.proxySetting(kProxy, QStringLiteral("mode")), QStringLiteral("'manual'"));
        QCOMPARE(client.proxySetting(kHttp, QStringLiteral("host")), QStringLiteral("'proxy.corp.example'"));
        QCOMPARE(client.stop(), 0);
    }

    // The uninstaller's step: the client run once with "--recover".
    static int recover(const ClientFixture &client, const DevserverFixture &server)
    {
        QProcess recovery;
        recovery.setProcessEnvironment(client.environment(server));
        recovery.setProcessChannelMode(QProcess::ForwardedChannels);
        recovery.start(QStringLiteral(ZORVIK_BINARY_DIR "/bin/zorvik_vpn"),
                       {QStringLiteral("--no-elevate"), QStringLiteral("--recover")});
        if (!recovery.waitForFinished(40000) || recovery.exitStatus() != QProcess::NormalExit)
            return -1;
        return recovery.exitCode();
    }

    void recoveryQuitsTheRunningClientAsClosingItsWindowDoes()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        setUsersProxy(client);
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(client.connectTunnel());
        QCOMPARE(server_.liveSessions("demo"), 1);

        QCOMPARE(recover(client, server_), 0);
        // The running client is gone, through its own close.
        QVERIFY(client.process().waitForFinished(5000));
        QCOMPARE(client.process().exitCode(), 0);
        QVERIFY(!server_.lastRequest("/v1/disconnect").is_null());
        QCOMPARE(server_.liveSessions("demo"), 0);
        QVERIFY(TunnelCore::portFree(kSocksPort));
        QCOMPARE(client.proxySetting(kProxy, QStringLiteral("mode")), QStringLiteral("'manual'"));
        QCOMPARE(client.proxySetting(kHttp, QStringLiteral("host")), QStringLiteral("'proxy.corp.example'"));
    }

    void recoveryEndsWhatAKilledRunLeftBehind()
    {
        ClientFixture client;
        client.keyring = true; // the session can be released with the stored sign-in
        QVERIFY(client.start(server_));
        setUsersProxy(client);
        // The session's keyring may still hold an earlier test's sign-in,
        // which the reset backend no longer knows: the home screen it opens
        // on goes back to the login screen once the backend refuses it.
        QVERIFY(client.waitFor(QStringLiteral("loginScreen"), 60000));
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(client.connectTunnel());
        client.process().kill();
        QVERIFY(client.process().waitForFinished(5000));
        QVERIFY(!TunnelCore::portFree(kSocksPort)); // the tunnel lives on
        QCOMPARE(client.proxySetting(kHttp, QStringLiteral("host")), QStringLiteral("'127.0.0.1'"));

        QCOMPARE(recover(client, server_), 0);
        QVERIFY(TunnelCore::portFree(kSocksPort));
        QVERIFY(TunnelCore::portFree(kHttpPort));
        QCOMPARE(server_.liveSessions("demo"), 0);
        QCOMPARE(client.proxySetting(kProxy, QStringLiteral("mode")), QStringLiteral("'manual'"));
        QCOMPARE(client.proxySetting(kHttp, QStringLiteral("host")), QStringLiteral("'proxy.corp.example'"));
        // Nothing left to do a second time, and no client was started.
        QCOMPARE(recover(client, server_), 0);
    }

    // The client ended by a signal at each moment of a connect, then
    // started again and closed: no session is left live at the backend,
    // no core runs, the user's proxy is back. A SIGTERM ends within a few
    // seconds even when the backend hangs (then the next run releases).
    void endingAtAnyMomentLeavesNoSession_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<bool>("kill");
        QTest::newRow("SIGTERM, /v1/connect under way") << QStringLiteral("request") << false;
        QTest::newRow("SIGTERM, the core starting") << QStringLiteral("starting") << false;
        QTest::newRow("SIGTERM, connected, the backend hanging") << QStringLiteral("hanging") << false;
        QTest::newRow("SIGKILL, the core starting") << QStringLiteral("starting") << true;
        QTest::newRow("SIGKILL, the proxy just written") << QStringLiteral("proxy") << true;
        QTest::newRow("SIGKILL, connected") << QStringLiteral("connected") << true;
    }
    void endingAtAnyMomentLeavesNoSession()
    {
        QFETCH(QString, moment);
        QFETCH(bool, kill);
        ClientFixture client;
        client.keyring = true; // the next run can release with the stored sign-in
        QTemporaryDir slow;
        if (moment == QLatin1String("starting"))
            client.xray = DevserverFixture::slowCore(slow.path(), 6);
        QVERIFY(client.start(server_));
        setUsersProxy(client);
        // An earlier test's sign-in in the keyring is refused by the reset
        // backend: the login screen comes back.
        QVERIFY(client.waitFor(QStringLiteral("loginScreen"), 60000));
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(client.waitFor(QStringLiteral("homeScreen"), 15000));

        if (moment == QLatin1String("request"))
            server_.control("/control/override",
                            Json{{"path", "/v1/connect"}, {"pass", true}, {"delay_ms", 1500}, {"times", 1}});
        if (moment == QLatin1String("hanging") || moment == QLatin1String("connected")) {
            QVERIFY(client.connectTunnel());
            if (moment == QLatin1String("hanging")) {
                server_.control("/control/override", Json{{"path", "/v1/heartbeat"}, {"hang", true}});
                server_.control("/control/override", Json{{"path", "/v1/disconnect"}, {"hang", true}});
                QTest::qWait(3000); // heartbeats due every second
            }
        } else {
            QVERIFY(client.click(QStringLiteral("powerButton")));
            // The backend has made the session.
            QTRY_COMPARE_WITH_TIMEOUT(server_.liveSessions("demo"), 1, 15000);
            if (moment == QLatin1String("starting"))
                QTest::qWait(1500); // the core sleeps before it runs
            else if (moment == QLatin1String("proxy"))
                QVERIFY(QTest::qWaitFor(
                    [&] { return client.proxySetting(kHttp, QStringLiteral("host")) == QLatin1String("'127.0.0.1'"); },
                    60000));
        }

        QElapsedTimer clock;
        clock.start();
        if (kill)
            client.process().kill();
        else
            client.process().terminate();
        QVERIFY(client.process().waitForFinished(20000));
        const qint64 took = clock.elapsed();
        qInfo("ended %lld ms after the signal", static_cast<long long>(took));
        if (!kill) {
            QCOMPARE(client.process().exitStatus(), QProcess::NormalExit);
            QCOMPARE(client.process().exitCode(), 0);
            // Without the backend's answers as well.
            QVERIFY2(took < 8000, qPrintable(QString::number(took)));
            QVERIFY(TunnelCore::portFree(kSocksPort));
            QCOMPARE(client.proxySetting(kHttp, QStringLiteral("host")), QStringLiteral("'proxy.corp.example'"));
            // Released before the end, unless the backend would not answer.
            QCOMPARE(server_.liveSessions("demo"), moment == QLatin1String("hanging") ? 1 : 0);
        }
        server_.control("/control/override/clear");

        QVERIFY(client.start(server_));
        QVERIFY(client.waitFor(QStringLiteral("homeScreen"), 15000));
        if (moment == QLatin1String("connected")) {
            // Taken over, as before; closing the window ends it.
            QTRY_COMPARE_WITH_TIMEOUT(client.text(QStringLiteral("statusTitle")), QStringLiteral("متصل"), 10000);
        } else if (moment != QLatin1String("proxy")) {
            // Released by this run, with no tunnel of it left.
            QTRY_COMPARE_WITH_TIMEOUT(server_.liveSessions("demo"), 0, 15000);
            QCOMPARE(client.text(QStringLiteral("statusTitle")), QStringLiteral("اتصال"));
        }
        QCOMPARE(client.stop(), 0);
        QCOMPARE(server_.liveSessions("demo"), 0);
        QVERIFY(TunnelCore::portFree(kSocksPort));
        QVERIFY(TunnelCore::portFree(kHttpPort));
        QCOMPARE(client.proxySetting(kProxy, QStringLiteral("mode")), QStringLiteral("'manual'"));
        QCOMPARE(client.proxySetting(kHttp, QStringLiteral("host")), QStringLiteral("'proxy.corp.example'"));
        QCOMPARE(client.proxySetting(kHttp, QStringLiteral("port")), QStringLiteral("3128"));
    }

    void sigtermWhileSignedOut()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.waitFor(QStringLiteral("loginScreen")));
        client.process().terminate();
        QVERIFY(client.process().waitForFinished(10000));
        QCOMPARE(client.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(client.process().exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestE2eInstance)
#include "tst_e2e_instance.moc"
