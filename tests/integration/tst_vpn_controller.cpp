// The connection controller end to end: the development backend, the real
// cores on the product's own ports, the system proxy on the test session.
#include "support/devserver_fixture.h"
#include "support/state_fixture.h"
#include "vpn/tunnel_settings.h"
#include "vpn/vpn_controller.h"
#include "common/fa.h"
#include "win_proxy/win_proxy.h"
#include "zorvik_platform/gnome_proxy.h"
#include "zorvik_platform/process.h"

#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkProxy>
#include <QProcess>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace zorvik;
using namespace std::chrono_literals;
using State = VpnController::VpnState;

namespace {
// Asks the desktop's own tool in a child process, so the answer does not depend on the client's
// proxy code that the tests check. The tool prints text values with their quotes, which is why
// callers compare with "'none'" or "'manual'". If the tool cannot start, the result is empty and
// equals neither.
QString gnomeMode()
{
    QProcess p;
    p.start(QStringLiteral("gsettings"),
            {QStringLiteral("get"), QStringLiteral("org.gnome.system.proxy"), QStringLiteral("mode")});
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Serves writes and reads alike: a write prints nothing and gives an empty string, a read gives
// the value as the tool prints it. The exit code is not looked at, so a write that failed shows up
// in a later read. The wait puts calls in order: one write has finished before the next begins.
QString gsettings(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("gsettings"), arguments);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The process id of the session's dconf service.
qint64 dconfService()
{
    // The bus itself is asked who owns the service's name. When nobody does, the error goes to the
    // other stream and the text read here has no number. Callers check for a result above 0 before
    // they send a signal, because kill() with 0 would reach the test's own process group.
    const QString answer = [] {
        QProcess p;
        p.start(QStringLiteral("gdbus"),
                {"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                 "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID", "ca.desrt.dconf"});
        p.waitForFinished(5000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }(); // "(uint32 1234,)"
    // The type name comes first in the pattern so that the 32 in it is not taken for the id:
    // "(uint32 1234,)" gives 1234. An answer without a match gives 0.
    const auto match = QRegularExpression(QStringLiteral("uint32 (\\d+)")).match(answer);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

// The folder is joined into the literal when the test is built. The driver is a client in a
// process of its own, which a test can kill outright; a controller inside this process could not
// be ended that way.
QString driver()
{
    return QStringLiteral(ZORVIK_BINARY_DIR "/bin/zorvik_vpn_driver");
}

// What a driver run printed, for the message of a failed check.
QByteArray driverOutput(QProcess &p)
{
    // Reading empties the buffers of the process, so a second call for the same process returns
    // just what came in between.
    return "\nstdout:\n" + p.readAllStandardOutput() + "\nstderr:\n" + p.readAllStandardError();
}

// Kept at file level because a Qt message handler is a plain function pointer and cannot carry
// state of its own. The test that uses it clears it first.
QString captured;
// While installed it replaces the previous handler, so messages are collected here and not
// printed. qInstallMessageHandler() returns the previous handler, which has to be put back
// afterwards.
void capture(QtMsgType, const QMessageLogContext &, const QString &text)
{
    captured += text + u'\n';
}

// Every file below a folder changed since a moment, with its bytes.
QList<QPair<QString, QByteArray>> filesSince(const QString &folder, const QDateTime &since)
{
    // Hidden files are asked for explicitly, since the iterator would otherwise pass over them. A
    // file that cannot be opened is left out without a word, so the caller checks that the list is
    // not empty.
    QList<QPair<QString, QByteArray>> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // A file changed exactly at the given moment stays in; just the older ones are dropped.
        if (QFileInfo(path).lastModified() < since)
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            out.append({path, file.readAll()});
    }
    return out;
}

// Returns the HTTP status, or 0 when no HTTP answer came at all: the missing attribute is an
// invalid variant and converts to 0. Tests read 200 as an open tunnel and 0 as a closed or
// refusing one.
int fetchThroughTunnel(const QString &url)
{
    QNetworkAccessManager nam;
    // The proxy is set on this manager directly, so the result speaks for the core's SOCKS port
    // alone and not for the system proxy setting. With this proxy type Qt leaves the host name to
    // the proxy, so the test names need not resolve on this machine.
    nam.setProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), kSocksPort));
    QNetworkRequest request{QUrl(url)};
    // The shorter limit of 4 s ends a stalled request before the 6 s wait below runs out, so the
    // reply has finished by the time its status is read.
    request.setTransferTimeout(4000);
    // The reply is also a child of the manager. Declared after it, the pointer is destroyed first
    // and the reply leaves its parent in time; the other way round it would be deleted twice.
    std::unique_ptr<QNetworkReply> reply(nam.get(request));
    QCoro::waitFor(qCoro(reply.get()).waitForFinished(std::chrono::seconds(6)));
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}
} // namespace

// Qt Test runs the private slots in the order written, with init() before and cleanup() after each
// test and each data row. The helpers stand outside that section so they are not run as tests.
// Backend, ports and desktop proxy setting are shared by all tests, so a test has to end its
// connection before the next one starts, and two runs at once in one session would disturb each
// other.
class TestVpnController : public QObject {
    Q_OBJECT

    DevserverFixture server_;

    // Short periods for the controller; whatever is not set here keeps its default. Fixed waits
    // further down are tuned to these numbers: 3000 ms stands for two watchdog periods of 1500 ms,
    // and 4500 ms for one period plus the 3000 ms of the probe. Change a value here and those
    // waits have to follow.
    VpnTimings quick() const
    {
        VpnTimings t;
        t.ping = 1s;
        t.watchdog = 1500ms;
        t.watchRetry = 300ms;
        t.switchPause = 500ms;
        t.startWaitProxy = 5s;
        t.probe.socksWait = 3000ms;
        return t;
    }

    // Members are destroyed in reverse order, so the controller goes before the state it was built
    // from. Tests that drop the controller early rely on the state staying usable for the next
    // one.
    struct Client {
        StateFixture state;
        std::unique_ptr<VpnController> vpn;
    };

    // Gives a client that is logged in and has its server chosen but has neither connected nor run
    // init(). The server id is written as a setting before login, and connect() takes it from
    // there.
    std::unique_ptr<Client> client(const char *user, const char *password, const char *serverId)
    {
        auto c = std::make_unique<Client>();
        c->state.start({server_.api()}, server_.caFile(), [&](SettingsStore &s) {
            s.setBool("auto_fanous", true);
            s.setString("server", serverId);
        });
        // QVERIFY leaves its function with a plain return, which does not compile in a function
        // that returns a value; the lambda called on the spot gives it a void one. A failed login
        // is recorded as a failure, and the controller is still built.
        [&] {
            QVERIFY(runVoid(c->state.state->login(QString::fromLatin1(user), QString::fromLatin1(password))).value);
        }();
        // Some tests put a controller with other timings in this place. The login belongs to the
        // state, so it stays valid for the replacement.
        c->vpn = std::make_unique<VpnController>(*c->state.state, quick());
        return c;
    }

    // Nothing of a connection is left: no core, free ports, our proxy
    // setting not in force, no heartbeat any more.
    void assertNothingLeft(VpnController &vpn, const char *user)
    {
        // A failed check returns from this helper, not from the test that called it; the failure
        // is still recorded. The state is compared at once, without polling, so the caller must
        // have waited for the end of the connection.
        QCOMPARE(vpn.state(), State::Disconnected);
        // The release travels in the background after the state has changed. Without this wait the
        // session count at the end could be read while the release is still on its way.
        QTRY_VERIFY_WITH_TIMEOUT(vpn.backendSettled(), 10000);
        QVERIFY(!vpn.sessionId());
        QVERIFY(!vpn.core().pid());
        QVERIFY(TunnelCore::portFree(kSocksPort));
        QVERIFY(TunnelCore::portFree(kHttpPort));
        QVERIFY(!QCoro::waitFor(WinProxy::inForce()));
        // This holds where the desktop had no proxy before the connection. A test that sets a
        // proxy of the user's own has to check for that one instead.
        QCOMPARE(gnomeMode(), QStringLiteral("'none'"));
        // The connection has sent heartbeats before, so the count is compared with itself and not
        // with zero. At one beat a second, a heartbeat still running would add at least two within
        // the wait.
        const int beats = server_.count("/v1/heartbeat");
        QTest::qWait(2500); // more than two heartbeat periods
        QCOMPARE(server_.count("/v1/heartbeat"), beats);
        QCOMPARE(server_.liveSessions(user), 0);
    }

    // A server's inbound at the backend dies or comes back; whatever a test
    // leaves dead (also a failed one) comes back before the next test.
    QSet<QString> deadInbounds_;
    void setInboundAlive(const char *id, bool alive)
    {
        // Dead ids are noted in a set, so killing the same inbound twice leaves one entry, and
        // reviving it in the test leaves cleanup() nothing to do.
        server_.control("/control/inbound", Json{{"id", id}, {"alive", alive}});
        if (alive)
            deadInbounds_.remove(QString::fromLatin1(id));
        else
            deadInbounds_.insert(QString::fromLatin1(id));
    }

    // The session released at the backend: the release goes out in the
    // background once the tunnel is down, so it may arrive a moment later.
    bool lastDisconnectFor(const QString &sid)
    {
        // Any entry with this session id counts, wherever it stands in the log and whatever was
        // released after it. A test that needs a fresh release must clear the log first, or an
        // earlier request satisfies the check. False means that none came within ten seconds.
        return QTest::qWaitFor(
            [&] {
                const Json log = server_.log();
                for (const Json &entry : log)
                    if (entry["path"] == "/v1/disconnect" && entry["body"]["session_id"] == toStdString(sid))
                        return true;
                return false;
            },
            10000);
    }
    // Nothing released, and nothing on its way.
    bool neverReleased(VpnController &vpn, const QString &sid)
    {
        // An absence can be judged only when nothing is in flight, so the wait comes before the
        // look at the log. A backend that does not settle in ten seconds also gives false, and the
        // caller's check then fails.
        if (!QTest::qWaitFor([&] { return vpn.backendSettled(); }, 10000))
            return false;
        for (const Json &entry : server_.log())
            if (entry["path"] == "/v1/disconnect" && entry["body"]["session_id"] == toStdString(sid))
                return false;
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // When this check fails, Qt Test skips the tests altogether, so none of them has to ask
        // whether the backend runs.
        QVERIFY(server_.start(true));
        server_.exportCoreEnvironment();
    }

    void cleanup()
    {
        // Runs after a failed test too, whose own reviving line was never reached.
        // setInboundAlive() is not used here because it removes the id from the set that this loop
        // walks over; the set is emptied once the loop is done.
        for (const QString &id : std::as_const(deadInbounds_))
            server_.control("/control/inbound", Json{{"id", id.toStdString()}, {"alive", true}});
        deadInbounds_.clear();
    }

    void init()
    {
        // The reset comes first so that the values set after it stand. The interval of one second
        // is what the tests count on when they express a wait in heartbeats.
        server_.reset();
        server_.control("/control/heartbeat-interval", Json{{"seconds", 1}});
        server_.control("/control/timing", Json{{"review_seconds", 1}, {"reply_seconds", 1}});
    }

    void formatters_data()
    {
        // The rows sit on the borders between units: 1023 is still bytes, 1024 is the first KB and
        // has no decimals, 1048576 (1024 * 1024) is the first MB and has one. 1572864 / 1048576
        // gives 1.5. Digits are Persian, units stay Latin.
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("speed");
        QTest::newRow("1023") << qint64(1023) << QStringLiteral("۱۰۲۳ B/s");
        QTest::newRow("1024") << qint64(1024) << QStringLiteral("۱ KB/s");
        QTest::newRow("1048576") << qint64(1048576) << QStringLiteral("۱.۰ MB/s");
        QTest::newRow("1572864") << qint64(1572864) << QStringLiteral("۱.۵ MB/s");
    }
    void formatters()
    {
        QFETCH(qint64, value);
        QFETCH(QString, speed);
        QCOMPARE(VpnController::speed(value), speed);
        // 3725 s is 3600 + 120 + 5, that is one hour, two minutes and five seconds, each padded to
        // two digits.
        QCOMPARE(VpnController::clock(3725), QStringLiteral("۰۱:۰۲:۰۵"));
        // 360000 / 3600 is 100: hours neither wrap at a day nor are cut to two digits.
        QCOMPARE(VpnController::clock(360000), QStringLiteral("۱۰۰:۰۰:۰۰"));
    }

    void helpers()
    {
        // A port with a fraction is cut, not rounded: 443.9 becomes 443.
        QCOMPARE(
            VpnController::endpoint(Json::parse(R"({"settings":{"vnext":[{"address":"a.example","port":443.9}]}})")),
            (std::make_pair(QStringLiteral("a.example"), quint16(443))));
        // A null "vnext" does not end the search; the address is then taken from "servers".
        QCOMPARE(VpnController::endpoint(
                     Json::parse(R"({"settings":{"vnext":null,"servers":[{"address":"b","port":8388}]}})"))
                     ->first,
                 QStringLiteral("b"));
        // No list, an empty address and port 0 all count as no endpoint at all, so a caller gets
        // either a pair it can use or nothing.
        QVERIFY(!VpnController::endpoint(Json::parse(R"({"settings":{}})")));
        QVERIFY(!VpnController::endpoint(Json::parse(R"({"settings":{"vnext":[{"address":"","port":1}]}})")));
        QVERIFY(!VpnController::endpoint(Json::parse(R"({"settings":{"vnext":[{"address":"a","port":0}]}})")));
        QVERIFY(VpnController::restrictOf(Json::parse(R"({"telegram_only":true,"x":1})")));
        // A real boolean is required. The text "true" does not restrict anything, and neither does
        // a null value.
        QVERIFY(!VpnController::restrictOf(Json::parse(R"({"telegram_only":"true"})")));
        QVERIFY(!VpnController::restrictOf(Json()));
        QVERIFY(VpnController::sameRestrict(std::nullopt, std::nullopt));
        QVERIFY(!VpnController::sameRestrict(Json::parse(R"({"telegram_only":true})"), std::nullopt));
        // The comparison depends on the order of the members: the same two members swapped count
        // as a different restriction.
        QVERIFY(!VpnController::sameRestrict(Json::parse(R"({"telegram_only":true,"a":1})"),
                                             Json::parse(R"({"a":1,"telegram_only":true})")));
    }

    void connectHeartbeatDisconnect()
    {
        // The reference run for the other tests: connect, carry traffic, report it, disconnect.
        // The spy is set before connecting, so it would also catch an alert raised during the
        // start.
        auto c = client("demo", "demo1234", "de-1");
        QSignalSpy alerts(c->vpn.get(), &VpnController::alert);
        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Connected);
        QVERIFY(!c->vpn->error());
        QCOMPARE(c->vpn->serverId(), QStringLiteral("de-1"));
        QCOMPARE(c->vpn->serverName(), QStringLiteral("فرانکفورت ۱"));
        QVERIFY(c->vpn->pingMs().value_or(0) > 0);
        QCOMPARE(c->vpn->heartbeatInterval(), 1);
        QCOMPARE(gnomeMode(), QStringLiteral("'manual'"));
        // The session record, members in their order.
        c->state.state->settings().flush();
        // Read through a reopened store, so this checks what a later start of the client would
        // find and not what is held in memory. That is why the settings are flushed just before.
        const QString record = c->state.reopenSettings()->getString("vpn_session").value_or(QString());
        const Json saved = Json::parse(record.toStdString());
        QStringList keys;
        // The order can be compared because this Json type keeps members in the order they were
        // inserted.
        for (auto it = saved.begin(); it != saved.end(); ++it)
            keys << toQString(it.key());
        QCOMPARE(keys, (QStringList{"sid", "hb", "name", "country", "id", "restrict"}));
        QCOMPARE(saved["id"], "de-1");
        // Without a restriction the member is still written, as null, so the record has the same
        // six members either way.
        QVERIFY(saved["restrict"].is_null());

        // Traffic flows and heartbeats carry its bytes.
        QCOMPARE(fetchThroughTunnel(QStringLiteral("http://download.zorvik.test/bytes?n=500000")), 200);
        // The counter follows the core's periodic status, so it lags behind the download and has
        // to be polled. The comparison is a lower bound because the tunnel may carry more than
        // this one download.
        QTRY_VERIFY_WITH_TIMEOUT(c->vpn->bytes() >= 500000, 5000);
        // The heartbeat sent before the counter moved carries a smaller number, so the check waits
        // for one that has the new total.
        QTRY_VERIFY_WITH_TIMEOUT(server_.lastRequest("/v1/heartbeat")["body"].value("bytes", 0) >= 500000, 5000);
        const Json beat = server_.lastRequest("/v1/heartbeat")["body"];
        QCOMPARE(beat["server"], "de-1");

        // Copied before disconnecting, because the controller no longer has an id afterwards and
        // the release is looked up by it.
        const QString sid = *c->vpn->sessionId();
        QCoro::waitFor(c->vpn->disconnect());
        QCOMPARE(c->vpn->state(), State::Disconnected);
        QVERIFY(lastDisconnectFor(sid));
        QVERIFY(!c->state.state->settings().contains("vpn_session"));
        QCOMPARE(gnomeMode(), QStringLiteral("'none'"));               // switched off again
        QCOMPARE(c->vpn->serverName(), QStringLiteral("فرانکفورت ۱")); // kept for the screens
        QCOMPARE(fetchThroughTunnel(QStringLiteral("http://site.zorvik.test/")), 0);
        QCOMPARE(alerts.count(), 0); // the user asked for both
    }

    // The core's status each second is traffic news only: the screens
    // that follow the state hear nothing of it.
    void theSecondTickIsTrafficOnly()
    {
        // The controller made by client() is replaced by one that hardly measures latency. A
        // finished measurement is news about the state and would emit the very signal this test
        // expects not to see.
        auto c = client("demo", "demo1234", "de-1");
        VpnTimings t = quick();
        t.ping = 60s;
        c->vpn = std::make_unique<VpnController>(*c->state.state, t);
        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Connected);
        // The first measurement starts with the connection whatever the period. The spies are
        // created after it has ended, so its signals are not counted.
        QTRY_VERIFY_WITH_TIMEOUT(!c->vpn->pinging(), 5000);
        QSignalSpy changed(c->vpn.get(), &VpnController::changed);
        QSignalSpy traffic(c->vpn.get(), &VpnController::trafficChanged);
        // At one status a second, 2600 ms hold at least two of them, which is the count asked for
        // below.
        QTest::qWait(2600);
        QVERIFY2(traffic.count() >= 2, qPrintable(QString::number(traffic.count())));
        QCOMPARE(changed.count(), 0);
        QVERIFY2(c->vpn->duration() >= 1, qPrintable(QString::number(c->vpn->duration())));
        QCoro::waitFor(c->vpn->disconnect());
        // The disconnect has to be heard by the same spy. This shows that the zero above means
        // silence and not a spy that is connected to nothing.
        QVERIFY(changed.count() >= 1);
        assertNothingLeft(*c->vpn, "demo");
    }

    void smartRanksPastBrokenServers()
    {
        // "smart" leaves the choice to the controller. The test does not say which server must
        // win, just that neither of the two that cannot carry a connection does; other tests here
        // use those two for exactly that.
        auto c = client("demo", "demo1234", "smart");
        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Connected);
        QVERIFY(c->vpn->serverId() != QStringLiteral("nl-2"));
        QVERIFY(c->vpn->serverId() != QStringLiteral("se-1"));
        QCoro::waitFor(c->vpn->disconnect());
    }

    void onlyCandidateFails()
    {
        // With one server chosen by name there is no other candidate, and the text says so: it
        // advises another server or the smart mode. Several failed candidates give a different
        // text, checked in atMostSixCandidatesAreTried().
        auto c = client("demo", "demo1234", "nl-2");
        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Disconnected);
        QCOMPARE(c->vpn->errorCode(), QStringLiteral("no_working"));
        QCOMPARE(
            c->vpn->error(),
            QStringLiteral(
                "این سرور از اینترنت شما پاسخ نمی‌دهد؛ سرور دیگر یا حالت هوشمند را امتحان کنید."));
        QVERIFY(!c->vpn->tryingName());
        // The backend had granted a session before the tunnel was tried, so a failed attempt still
        // has one to give back. The release runs in the background, hence the polling.
        QTRY_VERIFY(!server_.lastRequest("/v1/disconnect").is_null()); // the session was released
    }

    void backendRefusals()
    {
        // Each account is refused for its own reason, and the code of the refusal is what the
        // caller can tell them apart by. Neither refused client holds a tunnel, so the second can
        // use the same ports.
        auto expired = client("expired", "expired1234", "de-1");
        QCoro::waitFor(expired->vpn->connect());
        QCOMPARE(expired->vpn->state(), State::Disconnected);
        QCOMPARE(expired->vpn->errorCode(), QStringLiteral("expired"));
        QVERIFY(expired->vpn->error().has_value());
        QTRY_VERIFY(!server_.lastRequest("/v1/me").is_null()); // the account is refreshed

        auto full = client("full", "full1234", "de-1");
        QCoro::waitFor(full->vpn->connect());
        QCOMPARE(full->vpn->errorCode(), QStringLiteral("device_limit"));
        // The body of the refusal is kept, because it holds the list of devices that a screen
        // needs to offer the takeover.
        QCOMPARE(full->vpn->errorBody()["devices"][0]["name"], "Galaxy A52");
        QCoro::waitFor(full->vpn->connect(true)); // take the connection over
        QCOMPARE(full->vpn->state(), State::Connected);
        // The successful attempt has to clear the code left by the refused one, or a screen would
        // show an old error over a working connection.
        QVERIFY(!full->vpn->errorCode());
        QCoro::waitFor(full->vpn->disconnect());
    }

    void serverStopsTheSession()
    {
        auto c = client("demo", "demo1234", "de-2");
        QSignalSpy alerts(c->vpn.get(), &VpnController::alert);
        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Connected);
        const QString sid = *c->vpn->sessionId();
        // The checks at the end look for requests made because of the stop. Emptying the log keeps
        // those from login and connect out of the search.
        server_.clearLog();
        // The order reaches the client in the answer to a heartbeat, so it takes effect up to a
        // second later and the state has to be polled.
        server_.control("/control/stop-session",
                        Json{{"username", "demo"}, {"reason", "fair_use"}, {"message", "حجم تمام شد"}});
        QTRY_COMPARE_WITH_TIMEOUT(c->vpn->state(), State::Disconnected, 5000);
        QCOMPARE(c->vpn->errorCode(), QStringLiteral("fair_use"));
        QCOMPARE(c->vpn->stopMessage(), QStringLiteral("حجم تمام شد"));
        // The backend's own message is used as the error and as the alert, unchanged. The alert
        // comes exactly once, because this end was not the user's doing.
        QCOMPARE(c->vpn->error(), QStringLiteral("حجم تمام شد"));
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(alerts.at(0).at(0).toString(), QStringLiteral("حجم تمام شد"));
        QVERIFY(neverReleased(*c->vpn, sid));                  // a stopped session is not released again
        QTRY_VERIFY(!server_.lastRequest("/v1/me").is_null()); // the account is read again
    }

    void restrictedModeRestartsTheCore()
    {
        // The core takes its rules at its start, so a changed restriction means a restart within
        // the same connection. The user gets a notice and no alert.
        auto c = client("demo", "demo1234", "de-1");
        QSignalSpy alerts(c->vpn.get(), &VpnController::alert);
        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Connected);
        // The same site is fetched before, during and after. It being reachable now is what makes
        // the 0 later a result of the restriction.
        QCOMPARE(fetchThroughTunnel(QStringLiteral("http://site.zorvik.test/")), 200);

        server_.control("/control/restrict", Json{{"restrict", Json{{"telegram_only", true}}}});
        // The notice is awaited before the state. Right after the control call the state is still
        // Connected, so waiting for that alone could succeed before the restart has even begun.
        QTRY_VERIFY_WITH_TIMEOUT(
            c->vpn->notice()
                == QStringLiteral("حالت محدود فعال شد: فقط تلگرام باز می‌شود."),
            10000);
        QTRY_COMPARE_WITH_TIMEOUT(c->vpn->state(), State::Connected, 10000);
        QVERIFY(c->vpn->restrict());
        QCOMPARE(fetchThroughTunnel(QStringLiteral("http://site.zorvik.test/")), 0); // only Telegram now
        c->vpn->clearNotice();

        // A null restriction lifts the old one and goes through the same restart, with a text of
        // its own.
        server_.control("/control/restrict", Json{{"restrict", nullptr}});
        QTRY_VERIFY_WITH_TIMEOUT(c->vpn->notice() == QStringLiteral("حالت محدود برداشته شد؛ اتصال به حالت عادی برگشت."),
                                 10000);
        QTRY_COMPARE_WITH_TIMEOUT(c->vpn->state(), State::Connected, 10000);
        QVERIFY(!c->vpn->restrict());
        QCOMPARE(fetchThroughTunnel(QStringLiteral("http://site.zorvik.test/")), 200);
        QCOMPARE(alerts.count(), 0); // restarted, never ended
        QCoro::waitFor(c->vpn->disconnect());
    }

    void watchdogSwitchesLocation()
    {
        // The inbound dies at the far end while the local core keeps running, so nothing but a
        // probe through the tunnel can notice it.
        auto c = client("demo", "demo1234", "nl-1");
        QSignalSpy alerts(c->vpn.get(), &VpnController::alert);
        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Connected);
        setInboundAlive("nl-1", false);
        // The limit is generous because several steps add up: a watchdog period, a failed probe,
        // the pause before the second probe, that probe, and then the whole connection to another
        // location.
        QTRY_VERIFY_WITH_TIMEOUT(c->vpn->notice().has_value(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(c->vpn->state(), State::Connected, 10000);
        // Just the beginning of the text is compared. The name of the new location follows from
        // the ranking and is not fixed; the next check settles that it is another one.
        QVERIFY(c->vpn->notice()->startsWith(QStringLiteral("ارتباط لوکیشن «آمستردام» قطع شد؛ خودکار به «")));
        QVERIFY(c->vpn->serverId() != QStringLiteral("nl-1"));
        QVERIFY(!c->vpn->switching());
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(alerts.at(0).at(0).toString(), *c->vpn->notice());
        setInboundAlive("nl-1", true);
        QCoro::waitFor(c->vpn->disconnect());
    }

    void fanousServersHaveNoWatchdog()
    {
        // The counterpart of watchdogSwitchesLocation(): the same loss of the inbound, but for
        // this server the controller stays where it is and says nothing.
        auto c = client("demo", "demo1234", "f1");
        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Connected);
        setInboundAlive("f1", false);
        QTest::qWait(3000); // two watchdog periods
        QVERIFY(!c->vpn->notice());
        QCOMPARE(c->vpn->serverId(), QStringLiteral("f1"));
        setInboundAlive("f1", true);
        QCoro::waitFor(c->vpn->disconnect());
    }

    void aRunningTunnelIsTakenOverAfterARestart()
    {
        auto c = client("demo", "demo1234", "de-1");
        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Connected);
        const QString sid = *c->vpn->sessionId();
        // The record has to be on disk before the client goes away, since it is what the next
        // start recognises the tunnel by.
        c->state.state->settings().flush();
        // Destroying the controller does not stop the core. The fetch two lines below depends on
        // that, and so does the takeover.
        c->vpn.reset(); // the client goes away without disconnecting
        c->state.restart();
        QCOMPARE(fetchThroughTunnel(QStringLiteral("http://site.zorvik.test/")), 200);

        // The next start: the proxy recovery runs before the controller,
        // and the tunnel taken over gets the system proxy back.
        QCoro::waitFor(WinProxy::recover(&c->state.state->settings()));
        VpnController next(*c->state.state, quick());
        QCoro::waitFor(next.init());
        // Both the state and the proxy are polled, since part of the takeover may finish after
        // init() has returned.
        QTRY_COMPARE_WITH_TIMEOUT(next.state(), State::Connected, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(QCoro::waitFor(WinProxy::inForce()), 5000);
        // The same id shows that the running session was continued and no new one was requested.
        // The server's name comes back with it from the stored record.
        QCOMPARE(next.sessionId(), sid);
        QCOMPARE(next.serverName(), QStringLiteral("فرانکفورت ۱"));
        QTRY_VERIFY_WITH_TIMEOUT(next.pingMs().value_or(0) > 0, 5000);
        QCoro::waitFor(next.disconnect());
        QCOMPARE(next.state(), State::Disconnected);
        QVERIFY(lastDisconnectFor(sid));
        QCOMPARE(fetchThroughTunnel(QStringLiteral("http://site.zorvik.test/")), 0);
        QVERIFY(!QCoro::waitFor(WinProxy::inForce()));
    }

    void adoptionAfterTheClientWasKilled()
    {
        // A real client process, killed without any chance to clean up.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Child processes find the test backend and its certificate through the environment. All
        // three runs get the same one, so they also share their stored data.
        env.insert("ZORVIK_API_ORIGINS", server_.api());
        env.insert("ZORVIK_EXTRA_CA", server_.caFile());
        const QString driver = QStringLiteral(ZORVIK_BINARY_DIR "/bin/zorvik_vpn_driver");
        QProcess login;
        login.setProcessEnvironment(env);
        // Login is a run of its own that ends normally. The later runs are given no name or
        // password and depend on what this one stored.
        login.start(driver, {"login", "demo", "demo1234"});
        QVERIFY(login.waitForFinished(30000));
        QCOMPARE(login.exitCode(), 0);

        QProcess first;
        first.setProcessEnvironment(env);
        first.start(driver, {"connect"});
        QByteArray out;
        // Output may arrive in pieces, so it is collected until the wanted text is complete. 300
        // rounds of 100 ms limit the wait to about 30 s.
        for (int i = 0; i < 300 && !out.contains("state 2 "); ++i) {
            first.waitForReadyRead(100);
            out += first.readAllStandardOutput();
        }
        QVERIFY2(out.contains("state 2 "), out.constData());
        const QByteArray line = out.mid(out.lastIndexOf("state 2 "));
        // The id is the text between "sid=" and the next space: "state 2 sid=ab12 more" gives
        // "ab12". The last such line is used, so an earlier one does not matter.
        const QByteArray sid = line.mid(line.indexOf("sid=") + 4).split(' ').first();
        first.kill(); // SIGKILL
        QVERIFY(first.waitForFinished(5000));
        QCOMPARE(fetchThroughTunnel(QStringLiteral("http://site.zorvik.test/")), 200); // the tunnel lives on

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(driver, {"adopt"});
        QByteArray adopted;
        for (int i = 0; i < 300 && !adopted.contains("state 2 "); ++i) {
            second.waitForReadyRead(100);
            adopted += second.readAllStandardOutput();
        }
        // Equal ids mean that the second process continues the session of the killed one and did
        // not ask for another.
        QVERIFY2(adopted.contains("state 2 sid=" + sid), adopted.constData());
        // Killed as well, so the third run also starts from a tunnel whose owner is gone, this
        // time one that had itself been taken over.
        second.kill();
        second.waitForFinished(5000);

        // A third run takes it over and ends it properly.
        QProcess third;
        third.setProcessEnvironment(env);
        third.start(driver, {"disconnect"});
        QVERIFY2(third.waitForFinished(30000), driverOutput(third).constData());
        QCOMPARE(third.exitCode(), 0);
        // The release names the id that the first process was given, two processes earlier, so it
        // has passed through the stored record each time.
        QVERIFY(lastDisconnectFor(QString::fromUtf8(sid)));
        QCOMPARE(fetchThroughTunnel(QStringLiteral("http://site.zorvik.test/")), 0);
    }

    // The client killed at each moment of a connection, then started again.
    void killedClient_data()
    {
        // The moments differ in what the killed run leaves behind: a request without an answer, a
        // recorded core that is not ready, or a complete connection. For the first two the next
        // run must clean up and report state 0; for the third it must take over.
        QTest::addColumn<QString>("moment");
        QTest::newRow("before the core starts") << QStringLiteral("backend");
        QTest::newRow("core started, not ready") << QStringLiteral("starting");
        QTest::newRow("connected") << QStringLiteral("connected");
    }
    void killedClient()
    {
        QFETCH(QString, moment);
        // The user's own proxy, which must survive all of it.
        gsettings({"set", "org.gnome.system.proxy.http", "host", "'proxy.corp.example'"});
        gsettings({"set", "org.gnome.system.proxy.http", "port", "3128"});
        // The mode is written last, so the user's proxy comes into force with its host and port
        // already in place.
        gsettings({"set", "org.gnome.system.proxy", "mode", "'manual'"});
        // Also when a check fails: the tests after this one start from no proxy.
        const auto restore = qScopeGuard([this] {
            // The guard restores the mode alone; host and port stay written but have no effect
            // while the mode is "none".
            gsettings({"set", "org.gnome.system.proxy", "mode", "'none'"});
            server_.control("/control/override/clear");
        });
        // The mode by itself proves nothing, because the client's own proxy is "manual" too; host
        // and port tell whose it is. The tool prints the host with quotes and the port, a number,
        // without them.
        auto usersProxyStands = [] {
            return gnomeMode() == QLatin1String("'manual'")
                && gsettings({"get", "org.gnome.system.proxy.http", "host"}) == QLatin1String("'proxy.corp.example'")
                && gsettings({"get", "org.gnome.system.proxy.http", "port"}) == QLatin1String("3128");
        };

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZORVIK_API_ORIGINS", server_.api());
        env.insert("ZORVIK_EXTRA_CA", server_.caFile());
        env.insert("QT_MESSAGE_PATTERN", "%{time process} %{message}"); // times in a failure's report
        QProcess login;
        login.setProcessEnvironment(env);
        login.start(driver(), {"login", "demo", "demo1234"});
        QVERIFY(login.waitForFinished(30000));
        QCOMPARE(login.exitCode(), 0);

        QTemporaryDir slow;
        // The slowed core is meant for the first run alone. The later runs use the plain
        // environment and thus the normal core.
        QProcessEnvironment firstEnv = env;
        if (moment == QLatin1String("backend")) {
            // The request is still passed on and answered, just 3 s late. That leaves time to kill
            // the client while the backend already has its request and the client knows of no
            // session.
            server_.control("/control/override",
                            Json{{"path", "/v1/connect"}, {"pass", true}, {"delay_ms", 3000}, {"times", 1}});
        } else if (moment == QLatin1String("starting")) {
            // A core that takes its time to come up.
            const QString script = DevserverFixture::slowCore(slow.path(), 5);
            QVERIFY(!script.isEmpty());
            firstEnv.insert("ZORVIK_XRAY", script);
        }

        QProcess first;
        first.setProcessEnvironment(firstEnv);
        first.start(driver(), {"connect"});
        QByteArray out;
        // What has been read stays in the text, so it serves the failure message and the parsing
        // below as well. Once the process has ended, the waits return at once and the loop runs
        // out quickly.
        auto readUntil = [](QProcess &p, QByteArray &text, const QByteArray &what) {
            for (int i = 0; i < 300 && !text.contains(what); ++i) {
                p.waitForReadyRead(100);
                text += p.readAllStandardOutput();
            }
            return text.contains(what);
        };
        QVERIFY2(readUntil(first, out, "state 1 "), out.constData());
        // The driver has to print its data folder before the first "state 1 " line, since no
        // further output is awaited here. From "data /tmp/x" and a line break this takes "/tmp/x".
        const QByteArray dataLine = out.mid(out.indexOf("data ") + 5);
        const QString data = QString::fromUtf8(dataLine.left(dataLine.indexOf('\n')));
        const QString record = data + QStringLiteral("/core.json");
        // Reads the record anew at each call, because the core's start writes it and the clean-up
        // removes it. A missing or undecodable file, or one without an id, gives 0, which callers
        // treat as no core.
        auto corePid = [&]() -> qint64 {
            QFile file(record);
            if (!file.open(QIODevice::ReadOnly))
                return 0;
            const auto saved = json::parse(file.readAll());
            return saved ? json::wholeNumber(*saved, "pid", 0) : 0;
        };
        QByteArray sid;
        if (moment == QLatin1String("backend")) {
            // Each branch waits for a sign from outside the client that the moment has been
            // reached: the request at the backend, the core's id on disk, or the state it printed.
            // Killing after a fixed time would hit a different moment from run to run.
            QTRY_COMPARE(server_.count("/v1/connect"), 1);
        } else if (moment == QLatin1String("starting")) {
            QTRY_VERIFY_WITH_TIMEOUT(corePid() > 0, 10000);
        } else {
            QVERIFY2(readUntil(first, out, "state 2 "), out.constData());
            const QByteArray line = out.mid(out.lastIndexOf("state 2 "));
            sid = line.mid(line.indexOf("sid=") + 4).split(' ').first();
            QVERIFY(QCoro::waitFor(WinProxy::inForce()));
        }
        // Taken before the kill, because the next run may remove the record. In the "backend"
        // moment no core exists yet and this is 0, which is why the orphan check further down is
        // conditional.
        const qint64 core = corePid();
        first.kill(); // SIGKILL: no chance to clean up
        QVERIFY(first.waitForFinished(5000));

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(driver(), {"adopt"});
        QByteArray next;
        QVERIFY2(readUntil(second, next, "state "), next.constData());
        if (moment == QLatin1String("connected")) {
            QVERIFY2(readUntil(second, next, "state 2 sid=" + sid), next.constData());
            QVERIFY(platform::processRunning(core)); // the same core, taken over
            // The record still names the same process, so the core was neither restarted nor
            // replaced during the takeover.
            QCOMPARE(corePid(), core);
            QTRY_VERIFY_WITH_TIMEOUT(QCoro::waitFor(WinProxy::inForce()), 5000); // traffic goes through it
            QCOMPARE(fetchThroughTunnel(QStringLiteral("http://site.zorvik.test/")), 200);
        } else {
            QVERIFY2(next.contains("state 0 "), next.constData());
            if (core > 0)
                QTRY_VERIFY(!platform::processRunning(core)); // the orphan is stopped
            QVERIFY(TunnelCore::portFree(kSocksPort));
            QVERIFY(TunnelCore::portFree(kHttpPort));
            // A record left behind would let a later run take an unrelated process with the same
            // id for its core.
            QVERIFY(!QFile::exists(record));
            // Checked already here for the interrupted attempts, which must not leave the client's
            // proxy in force. For a complete connection the user's proxy is expected back only
            // after the third run.
            QVERIFY(usersProxyStands());
        }
        second.kill();
        second.waitForFinished(5000);

        QProcess third;
        third.setProcessEnvironment(env);
        // Run for all three moments, so it also covers a disconnect with nothing connected, which
        // must end with exit code 0 too.
        third.start(driver(), {"disconnect"});
        QVERIFY2(third.waitForFinished(30000), driverOutput(third).constData());
        QCOMPARE(third.exitCode(), 0);
        // Filled in just for the "connected" moment; in the others the test never learns an id and
        // goes by the number of live sessions.
        if (!sid.isEmpty())
            QVERIFY(lastDisconnectFor(QString::fromUtf8(sid)));
        // Whatever the moment, the session the backend granted is released
        // by a later run. Killed before the answer came, the run never knew
        // its session: the backend replaces it at the device's next connect.
        if (moment != QLatin1String("backend"))
            QTRY_COMPARE(server_.liveSessions("demo"), 0);
        QVERIFY(TunnelCore::portFree(kSocksPort));
        QVERIFY(usersProxyStands());
    }

    // A backend that takes the requests and never answers: heartbeats do
    // not pile up, the user's disconnect ends at once, the release goes out
    // at once beside the hanging heartbeat, and a later run sends it again.
    void endingWhileTheBackendHangs()
    {
        auto c = client("demo", "demo1234", "de-1");
        VpnTimings t = quick();
        // The limit for a release that gets no answer. With 1500 ms the controller gives up well
        // within the 4000 ms allowed for it below.
        t.release = 1500ms;
        c->vpn = std::make_unique<VpnController>(*c->state.state, t);
        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Connected);
        const QString sid = *c->vpn->sessionId();
        // Set after the connection stands, so that only the heartbeat and the release hang, not
        // the start.
        server_.control("/control/override", Json{{"path", "/v1/heartbeat"}, {"hang", true}});
        server_.control("/control/override", Json{{"path", "/v1/disconnect"}, {"hang", true}});
        server_.clearLog();
        QTest::qWait(4500); // four heartbeat periods
        // In 4.5 s at one beat a second a single request goes out: the next heartbeat is not sent
        // while the previous one has no answer.
        QCOMPARE(server_.count("/v1/heartbeat"), 1);

        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(c->vpn->disconnect());
        QCOMPARE(c->vpn->state(), State::Disconnected);
        // Both requests hang without end, so staying under 3 s shows that the disconnect waits for
        // neither of them.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(!server_.lastRequest("/v1/disconnect").is_null(), 1000);
        QVERIFY(!c->vpn->backendSettled());
        QTRY_VERIFY_WITH_TIMEOUT(c->vpn->backendSettled(), 4000); // given up after its own limit
        // The backend never carried out the release, so it still counts the session. The id is
        // therefore kept under "vpn_release" for a later run to send again.
        QCOMPARE(server_.liveSessions("demo"), 1);
        QVERIFY(c->state.state->settings().getString("vpn_release").value_or(QString()).contains(sid));
        c->vpn.reset();

        // The next run, with the backend answering again.
        server_.control("/control/override/clear");
        // The hanging release of the same id is in the log. Cleared here, so that
        // lastDisconnectFor() can be satisfied only by the one the new run sends.
        server_.clearLog();
        auto next = std::make_unique<VpnController>(*c->state.state, quick());
        QCoro::waitFor(next->init());
        QVERIFY(lastDisconnectFor(sid));
        QTRY_VERIFY(next->backendSettled());
        QCOMPARE(server_.liveSessions("demo"), 0);
        // The stored id goes away once its release has been answered; otherwise each later start
        // would send it again.
        QVERIFY(!c->state.state->settings().contains("vpn_release"));
    }

    void heartbeatRefusedEndsLocally()
    {
        auto c = client("demo", "demo1234", "de-1");
        QSignalSpy alerts(c->vpn.get(), &VpnController::alert);
        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Connected);
        const QString sid = *c->vpn->sessionId();
        // Without a "times" member the refusal holds for every further heartbeat until the
        // override is cleared. Its message is what the user gets to see, as error and as alert.
        server_.control("/control/override",
                        Json{{"path", "/v1/heartbeat"},
                             {"status", 401},
                             {"body", Json{{"ok", false}, {"code", "unauthorized"}, {"message", "دوباره وارد شوید"}}}});
        QTRY_COMPARE_WITH_TIMEOUT(c->vpn->state(), State::Disconnected, 5000);
        QCOMPARE(c->vpn->error(), QStringLiteral("دوباره وارد شوید"));
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(alerts.at(0).at(0).toString(), QStringLiteral("دوباره وارد شوید"));
        QVERIFY(neverReleased(*c->vpn, sid)); // ended without telling the backend
        server_.control("/control/override/clear");
    }

    void candidatesWithoutEndpointRankLastAndIntervalIsCut()
    {
        // A crafted answer: a candidate with no usable endpoint first, then a live one.
        auto c = client("demo", "demo1234", "de-1");
        // A second login fetches a genuine answer to build on. The live candidate thus keeps
        // credentials that work, and just the parts under test are altered.
        StateFixture probe;
        probe.start({server_.api()}, server_.caFile());
        QVERIFY(runVoid(probe.state->login(QStringLiteral("demo"), QStringLiteral("demo1234"))).value);
        const auto real = runTask(probe.state->api().post(QStringLiteral("/v1/connect"), Json{{"server_id", "de-1"}}));
        QVERIFY(real.value);
        Json answer = *real.value;
        Json broken = Json::object();
        broken["name"] = "بی‌نشانی";
        broken["country"] = "xx";
        broken["id"] = "nowhere";
        // Empty settings have neither "vnext" nor "servers", so endpoint() finds nothing for this
        // candidate.
        broken["outbound"] = Json{{"protocol", "vless"}, {"settings", Json::object()}};
        // The unusable candidate stands first on purpose: taking the list in the order given would
        // begin with it.
        answer["servers"] = Json::array({broken, answer["servers"][0]});
        // 30.7 has to come out as 30. Rounding would give 31, so the check below tells the two
        // apart.
        answer["heartbeat_interval"] = 30.7;
        server_.control("/control/override", Json{{"path", "/v1/connect"}, {"body", answer}, {"times", 1}});
        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Connected);
        QCOMPARE(c->vpn->serverId(), QStringLiteral("de-1"));
        QCOMPARE(c->vpn->heartbeatInterval(), 30);
        QCoro::waitFor(c->vpn->disconnect());
    }

    // The power button pressed again at each moment of an attempt.
    // After a whole session nothing on disk or in the output holds the
    // token, the password or a server's credentials.
    void secretsStayOutOfFilesAndOutput()
    {
        // Begins a second early, so that file times coarser than the clock do not push a file just
        // before the start.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
        captured.clear();
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        // Created after the handler is in place, so what the login logs is searched as well.
        auto c = client("demo", "demo1234", "de-1");
        const QByteArray token = c->state.state->api().token().value_or(QString()).toUtf8();
        QVERIFY(!token.isEmpty());
        // The credentials the backend hands out with the session.
        StateFixture probe;
        probe.start({server_.api()}, server_.caFile());
        QVERIFY(runVoid(probe.state->login(QStringLiteral("demo"), QStringLiteral("demo1234"))).value);
        const auto answer =
            runTask(probe.state->api().post(QStringLiteral("/v1/connect"), Json{{"server_id", "de-1"}}));
        QVERIFY(answer.value);
        QByteArrayList credentials;
        // Walks every server of the answer to the ids of its users. These are the secrets a core's
        // configuration needs, which makes them the likeliest to end up in a file.
        for (const Json &entry : (*answer.value)["servers"])
            for (const Json &user : entry["outbound"]["settings"]["vnext"][0]["users"])
                credentials << QByteArray::fromStdString(user.value("id", std::string()));
        // With an empty list the search at the end would pass without looking for anything.
        QVERIFY(!credentials.isEmpty());
        runTask(probe.state->api().post(QStringLiteral("/v1/disconnect"),
                                        Json{{"session_id", (*answer.value)["session_id"]}, {"bytes", 0}}));

        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Connected);
        const int beats = server_.count("/v1/heartbeat");
        // Two further heartbeats, so the traces of repeated authorised requests are among the
        // things searched.
        QTRY_VERIFY_WITH_TIMEOUT(server_.count("/v1/heartbeat") >= beats + 2, 5000);
        QCOMPARE(fetchThroughTunnel(QStringLiteral("http://site.zorvik.test/")), 200);
        QCoro::waitFor(c->vpn->disconnect());
        c->state.state->settings().flush();
        qInstallMessageHandler(previous);

        QByteArrayList secrets{token, QByteArray("demo1234")};
        secrets += credentials;
        // Three places are searched: the client's settings folder, the core's data folder and the
        // temporary folder, where anything written in passing would lie.
        QList<QPair<QString, QByteArray>> files = filesSince(c->state.dir.path(), start);
        files += filesSince(c->vpn->core().dataDir(), start);
        for (const auto &file : filesSince(QDir::tempPath(), start))
            if (!file.first.startsWith(server_.folder())) // the backend's own records
                files += file;
        QVERIFY(!files.isEmpty());
        for (const QByteArray &secret : secrets) {
            // The message names the file alone, so a failing run does not print the secret it
            // found.
            for (const auto &[path, bytes] : files)
                QVERIFY2(!bytes.contains(secret), qPrintable(path));
            QVERIFY(!captured.toUtf8().contains(secret));
        }
    }

    // An attempt given up while its candidate's probe still waits: when
    // that probe fails at last, the attempt ends without touching the core,
    // which by then is the next connection's.
    void aGivenUpAttemptLeavesTheNextConnectionsCoreAlone()
    {
        auto c = client("demo", "demo1234", "se-1"); // a server that never answers
        // The task starts running at once and is kept without being awaited, so the test can act
        // while the attempt is under way.
        auto first = c->vpn->connect();
        // A name being tried and a core with an id together mean that the probe runs. Either one
        // alone could still be the step before it.
        QTRY_VERIFY_WITH_TIMEOUT(c->vpn->tryingName() && c->vpn->core().pid(), 10000); // probing it
        QCoro::waitFor(c->vpn->disconnect());
        c->state.state->selectServer(QStringLiteral("de-1"));
        auto second = c->vpn->connect();
        // The first attempt is awaited after the second has begun, so its late end falls into the
        // time when the core belongs to the second.
        QCoro::waitFor(std::move(first)); // its probe has ended by now
        QCoro::waitFor(std::move(second));
        QCOMPARE(c->vpn->state(), State::Connected);
        // 3000 + 500 ms: longer than a probe can wait for its answer, so a late clean-up by the
        // first attempt would have struck by now.
        QTest::qWait(quick().probe.socksWait.count() + 500); // past anything the first could still do
        QCOMPARE(c->vpn->state(), State::Connected);
        QVERIFY(c->vpn->core().pid());
        QCOMPARE(fetchThroughTunnel(QStringLiteral("http://site.zorvik.test/")), 200);
        QCoro::waitFor(c->vpn->disconnect());
        assertNothingLeft(*c->vpn, "demo");
    }

    // Given up while its first candidate is being probed, an attempt with
    // more candidates starts none of them: no core is left after the end.
    void aGivenUpAttemptTriesNoFurtherCandidate()
    {
        auto c = client("demo", "demo1234", "se-1");
        StateFixture probe;
        probe.start({server_.api()}, server_.caFile());
        QVERIFY(runVoid(probe.state->login(QStringLiteral("demo"), QStringLiteral("demo1234"))).value);
        const auto real = runTask(probe.state->api().post(QStringLiteral("/v1/connect"), Json{{"server_id", "se-1"}}));
        QVERIFY(real.value);
        // The crafted answer repeats the id of this session. Released here, it does not count as a
        // live one in the final check.
        runTask(probe.state->api().post(QStringLiteral("/v1/disconnect"),
                                        Json{{"session_id", (*real.value)["session_id"]}, {"bytes", 0}}));
        // Three candidates that never answer.
        Json answer = *real.value;
        Json silent = answer["servers"][0];
        Json candidates = Json::array();
        for (const char *id : {"se-1", "se-1b", "se-1c"}) {
            // The three share one silent outbound and differ in their id, which makes them
            // separate candidates.
            silent["id"] = id;
            candidates.push_back(silent);
        }
        answer["servers"] = candidates;
        server_.control("/control/override", Json{{"path", "/v1/connect"}, {"body", answer}, {"times", 1}});
        auto attempt = c->vpn->connect();
        QTRY_VERIFY_WITH_TIMEOUT(c->vpn->tryingName() && c->vpn->core().pid(), 10000); // the first being probed
        QCoro::waitFor(c->vpn->disconnect());
        QCoro::waitFor(std::move(attempt));
        // Time for a second candidate's core to show up, should the attempt still go on.
        QTest::qWait(500);
        assertNothingLeft(*c->vpn, "demo");
    }

    // The backend's stop is carried out without releasing its session; a
    // disconnect pressed while that ending still runs (the proxy write
    // waiting for dconf) does not release the stopped session either.
    void aStoppedSessionIsNotReleasedByAPressDuringItsEnd()
    {
        auto c = client("demo", "demo1234", "de-1");
        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Connected);
        const QString sid = *c->vpn->sessionId();
        // Not const, because it is set to 0 once the service runs again; the guard then has
        // nothing left to do.
        qint64 dconf = dconfService();
        QVERIFY(dconf > 0);
        // Needed when a check fails early: a service left stopped would hold up every later write
        // of the desktop settings, in the following tests too.
        const auto resume = qScopeGuard([&dconf] {
            if (dconf)
                ::kill(pid_t(dconf), SIGCONT);
        });
        // SIGSTOP freezes the service without ending it, so a write to it waits instead of
        // failing. That stretches a very short moment enough to press into it.
        QCOMPARE(::kill(pid_t(dconf), SIGSTOP), 0);
        server_.control("/control/stop-session", Json{{"username", "demo"}, {"reason", "admin"}});
        QTRY_VERIFY_WITH_TIMEOUT(c->vpn->stopMessage().has_value(), 10000); // being carried out
        QCOMPARE(c->vpn->state(), State::Connected);                        // the proxy write waits
        auto press = c->vpn->disconnect();
        // Lets the press meet the ending that is still waiting before the service is released.
        QTest::qWait(300);
        ::kill(pid_t(dconf), SIGCONT);
        dconf = 0;
        QCoro::waitFor(std::move(press));
        QTRY_COMPARE_WITH_TIMEOUT(c->vpn->state(), State::Disconnected, 10000);
        // The sessions are told apart by id, so this holds even though the disconnect was carried
        // out like any other.
        QVERIFY(neverReleased(*c->vpn, sid));
        assertNothingLeft(*c->vpn, "demo");
    }

    void pressMoments_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::newRow("backend answering slowly") << QStringLiteral("backend");
        QTest::newRow("a candidate being tried") << QStringLiteral("candidate");
        QTest::newRow("the proxy being written") << QStringLiteral("proxy");
    }
    void pressMoments()
    {
        QFETCH(QString, moment);
        // dconf's service stopped: a write of the proxy setting waits for it.
        qint64 dconf = 0;
        // Holds a reference and not a copy: the id is still 0 here and is filled in later, and the
        // destructor must see the value of that time.
        struct Resume {
            qint64 &pid;
            ~Resume()
            {
                if (pid)
                    ::kill(pid_t(pid), SIGCONT);
            }
        } resume{dconf};
        if (moment == QLatin1String("backend")) {
            server_.control("/control/override",
                            Json{{"path", "/v1/connect"}, {"pass", true}, {"delay_ms", 1500}, {"times", 1}});
        } else if (moment == QLatin1String("proxy")) {
            gsettings({"set", "org.gnome.system.proxy", "mode", "'none'"}); // starts the service
            dconf = dconfService();
            QVERIFY(dconf > 0);
            QCOMPARE(::kill(pid_t(dconf), SIGSTOP), 0);
        }
        // Just the "candidate" moment needs the server that never answers, since it keeps the
        // probe waiting; the others need one that would connect if nobody pressed.
        auto c = client("demo", "demo1234", moment == QLatin1String("candidate") ? "se-1" : "de-1");
        QList<State> seen;
        // Collects the state at each change, so a Connected that shows up for an instant is caught
        // too. Looking at the state afterwards would miss it.
        QObject::connect(c->vpn.get(), &VpnController::changed, [&] { seen << c->vpn->state(); });
        auto attempt = c->vpn->connect();
        if (moment == QLatin1String("backend"))
            QTRY_COMPARE(server_.count("/v1/connect"), 1);
        else if (moment == QLatin1String("candidate"))
            QTRY_VERIFY_WITH_TIMEOUT(c->vpn->tryingName() && c->vpn->core().pid(), 10000);
        else // written here, not yet stored
            QTRY_VERIFY_WITH_TIMEOUT(platform::gnomeproxy::read()->at("mode") == "'manual'", 15000);
        // Makes sure that the press falls into the attempt. In any other state toggle() would be a
        // different request.
        QCOMPARE(c->vpn->state(), State::Connecting);
        auto press = c->vpn->toggle();
        if (dconf) {
            // The press has to arrive while the proxy write is still blocked; afterwards the
            // service may go on and both tasks can finish.
            QTest::qWait(300);
            ::kill(pid_t(dconf), SIGCONT);
            dconf = 0;
        }
        QCoro::waitFor(std::move(press));
        QCoro::waitFor(std::move(attempt));
        QVERIFY(!seen.contains(State::Connected));
        // Giving up an attempt is the user's choice, so it leaves no error text.
        QVERIFY(!c->vpn->error());
        // The backend's answer is held back for 1500 ms, so this wait covers its arrival after the
        // attempt has been given up.
        QTest::qWait(1600); // the slow answer arrives meanwhile
        assertNothingLeft(*c->vpn, "demo");
        server_.control("/control/override/clear");
    }

    // Another program on the core's ports: refused at once, by name.
    void busyPorts_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("socks");
        // Both ports are tested one by one, since the core needs both. In the last row the
        // stranger even answers as a SOCKS server, so an answer on the port must not be taken for
        // the client's own core.
        QTest::newRow("10807 taken") << int(kSocksPort) << false;
        QTest::newRow("10808 taken") << int(kHttpPort) << false;
        QTest::newRow("a foreign SOCKS server on 10807") << int(kSocksPort) << true;
    }
    void busyPorts()
    {
        QFETCH(int, port);
        QFETCH(bool, socks);
        QTcpServer other;
        // Listens before the client connects and until the test ends, so the port is taken for the
        // whole attempt.
        QVERIFY(other.listen(QHostAddress::LocalHost, quint16(port)));
        if (socks)
            QObject::connect(&other, &QTcpServer::newConnection, [&] {
                QTcpSocket *peer = other.nextPendingConnection();
                QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer] {
                    peer->readAll();
                    // Version 5 and method 0, the SOCKS reply that asks for no login. The length
                    // is given because the second byte is zero and would otherwise end the string
                    // after one byte.
                    peer->write(QByteArray("\x05\x00", 2)); // "no authentication", for anything asked
                });
            });
        auto c = client("demo", "demo1234", "de-1");
        QList<State> seen;
        QObject::connect(c->vpn.get(), &VpnController::changed, [&] { seen << c->vpn->state(); });
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(c->vpn->connect());
        QVERIFY(clock.elapsed() < 3000);
        QCOMPARE(c->vpn->state(), State::Disconnected);
        QVERIFY(!seen.contains(State::Connected));
        QCOMPARE(c->vpn->errorCode(), QStringLiteral("port_busy"));
        // The number is looked for in the form fa() gives it, because that is how the text writes
        // it, and it has to be the port that is actually taken.
        QVERIFY2(c->vpn->error()->contains(fa(qint64(port))), qPrintable(*c->vpn->error()));
        // The ports are examined before the backend is asked, so no session is granted that would
        // have to be released.
        QCOMPARE(server_.count("/v1/connect"), 0); // no session was asked for
        QVERIFY(!c->vpn->core().pid());
    }

    void aTunnelThatDiesIsExplained()
    {
        auto c = client("demo", "demo1234", "de-1");
        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Connected);
        const QString sid = *c->vpn->sessionId();
        QSignalSpy alerts(c->vpn.get(), &VpnController::alert);
        // The process is ended from outside, without the controller being told; it has to notice
        // the loss by itself.
        platform::terminateProcess(*c->vpn->core().pid()); // the core dies on its own
        QTRY_COMPARE_WITH_TIMEOUT(c->vpn->state(), State::Disconnected, 5000);
        QCOMPARE(c->vpn->error(), VpnController::kTunnelLost);
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(alerts.at(0).at(0).toString(), VpnController::kTunnelLost);
        // Unlike after a stop ordered by the backend, the session is still open there, so this end
        // does release it.
        QVERIFY(lastDisconnectFor(sid));
        assertNothingLeft(*c->vpn, "demo");
    }

    void disconnectDuringALocationSwitch()
    {
        auto c = client("demo", "demo1234", "nl-1");
        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Connected);
        // Every location refuses, so the switch goes on retrying.
        server_.control("/control/override",
                        Json{{"path", "/v1/connect"},
                             {"status", 502},
                             {"body", Json{{"ok", false}, {"code", "upstream"}, {"message", "x"}}}});
        setInboundAlive("nl-1", false);
        QTRY_VERIFY_WITH_TIMEOUT(c->vpn->switching(), 15000);
        // The first connection accounts for one of these requests, so the second is the switch's
        // own.
        QTRY_VERIFY_WITH_TIMEOUT(server_.count("/v1/connect") >= 2, 10000); // at least one retry asked for
        // Created after the switch has begun, so it records what the disconnect causes and nothing
        // earlier.
        QSignalSpy alerts(c->vpn.get(), &VpnController::alert);
        QCoro::waitFor(c->vpn->disconnect());
        server_.control("/control/override/clear");
        QTest::qWait(1500); // the next retry would have come
        QCOMPARE(c->vpn->state(), State::Disconnected);
        QVERIFY(!c->vpn->error());
        // The count is taken after the first wait and compared after another second, twice the 500
        // ms pause between attempts.
        const int connects = server_.count("/v1/connect");
        QTest::qWait(1000);
        QCOMPARE(server_.count("/v1/connect"), connects); // the switch gave up
        QCOMPARE(alerts.count(), 0);                      // the user ended it
        assertNothingLeft(*c->vpn, "demo");
        setInboundAlive("nl-1", true);
    }

    // The user disconnects while the switch waits for the backend's new
    // session: that session is given back when it comes, never beaten.
    void disconnectWhileTheSwitchWaitsForItsSession()
    {
        auto c = client("demo", "demo1234", "nl-1");
        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Connected);
        const QString first = *c->vpn->sessionId();
        const int connects = server_.count("/v1/connect");
        // Passed on and answered after 4 s, which keeps the switch waiting for its new session
        // long enough to disconnect in between.
        server_.control("/control/override", Json{{"path", "/v1/connect"}, {"pass", true}, {"delay_ms", 4000}});
        setInboundAlive("nl-1", false);
        QTRY_VERIFY_WITH_TIMEOUT(server_.count("/v1/connect") > connects, 30000); // the switch asked
        QVERIFY(c->vpn->switching());
        QSignalSpy alerts(c->vpn.get(), &VpnController::alert);
        QCoro::waitFor(c->vpn->disconnect());
        QCOMPARE(c->vpn->state(), State::Disconnected);
        // The old session is released by the disconnect itself. The new one, whose id the client
        // does not know yet, makes the second release expected below.
        QVERIFY(lastDisconnectFor(first));
        // The switch's answer comes after the disconnect: released at once.
        QTRY_COMPARE_WITH_TIMEOUT(server_.count("/v1/disconnect"), 2, 15000);
        QCOMPARE(server_.count("/v1/connect"), connects + 1);
        QCOMPARE(c->vpn->state(), State::Disconnected);
        QCOMPARE(alerts.count(), 0);
        assertNothingLeft(*c->vpn, "demo");
        setInboundAlive("nl-1", true);
    }

    // The backend ends the old session as soon as the switch asks for a new
    // one; a heartbeat of the old session answered before the switch's own
    // answer comes says "stop". That is the switch's doing, not an order.
    void aStopForTheSessionASwitchReplacesIsIgnored()
    {
        auto c = client("demo", "demo1234", "nl-1");
        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Connected);
        const QString first = *c->vpn->sessionId();
        const int connects = server_.count("/v1/connect");
        // With a heartbeat each second, a delay of 4 s leaves room for the old session to be told
        // "stop" before the switch has its own answer.
        server_.control("/control/override",
                        Json{{"path", "/v1/connect"}, {"pass", true}, {"delay_ms", 4000}, {"times", 1}});
        setInboundAlive("nl-1", false);
        QSignalSpy alerts(c->vpn.get(), &VpnController::alert);
        QTRY_VERIFY_WITH_TIMEOUT(server_.count("/v1/connect") > connects, 30000); // the switch asked
        // A heartbeat of the old session reaches the backend after that.
        const auto beatsAfterTheSwitchAsked = [&] {
            int beats = 0;
            bool asked = false;
            for (const Json &entry : server_.log()) {
                asked = asked || entry["path"] == "/v1/connect";
                if (asked && entry["path"] == "/v1/heartbeat" && entry["body"]["session_id"] == toStdString(first))
                    ++beats;
            }
            return beats;
        };
        QTRY_VERIFY_WITH_TIMEOUT(beatsAfterTheSwitchAsked() > 0, 10000);
        QTest::qWait(500); // its answer has come
        // Still in the middle of the switch: the stop has ended nothing, and neither has it cut
        // the switch short.
        QCOMPARE(c->vpn->state(), State::Connecting);
        QVERIFY(c->vpn->switching());
        QTRY_COMPARE_WITH_TIMEOUT(c->vpn->state(), State::Connected, 30000);
        QVERIFY(!c->vpn->stopMessage());
        // The switch went through to a session of its own, so the stop for the old one did not
        // stick to the new one.
        QVERIFY(c->vpn->sessionId() != first);
        QCOMPARE(alerts.count(), 1); // the switch's notice, nothing else
        QVERIFY(alerts.first().first().toString() != QStringLiteral("این نشست پایان یافته است."));
        QCoro::waitFor(c->vpn->disconnect());
        assertNothingLeft(*c->vpn, "demo");
    }

    // The watchdog's first probe failed and it waits to try once more; the
    // user disconnects meanwhile: no switch, no new session.
    void disconnectDuringTheWatchdogsPause()
    {
        auto c = client("demo", "demo1234", "nl-1");
        VpnTimings t = quick();
        t.watchdog = 1500ms;
        // A pause of 8 s instead of 300 ms, so that the disconnect is certain to fall into it.
        t.watchRetry = 8s;
        c->vpn = std::make_unique<VpnController>(*c->state.state, t);
        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Connected);
        QElapsedTimer since;
        since.start();
        setInboundAlive("nl-1", false);
        // The live latency fails the same way the watchdog's probe does.
        QTRY_COMPARE_WITH_TIMEOUT(c->vpn->pingMs().value_or(0), -1, 10000);
        // 1.5 s to the first probe plus its 3 s limit make 4.5 s. The wait is the rest of that
        // time, and 0 if the steps before took longer: a wait below zero has no meaning.
        QTest::qWait(int(std::max<qint64>(0, 4500 - since.elapsed()))); // the watchdog fired at 1.5 s
        QVERIFY(!c->vpn->switching());
        const int connects = server_.count("/v1/connect");
        QSignalSpy alerts(c->vpn.get(), &VpnController::alert);
        QCoro::waitFor(c->vpn->disconnect());
        QCOMPARE(c->vpn->state(), State::Disconnected);
        // Goes by the same clock as the wait above, so time already spent counts towards the 12 s.
        QTest::qWait(int(std::max<qint64>(0, 12000 - since.elapsed()))); // past the pause and its probe
        QCOMPARE(c->vpn->state(), State::Disconnected);
        QVERIFY(!c->vpn->switching());
        QCOMPARE(server_.count("/v1/connect"), connects);
        QCOMPARE(alerts.count(), 0);
        assertNothingLeft(*c->vpn, "demo");
        setInboundAlive("nl-1", true);
    }

    void aFanousRestartThatFailsEndsTheConnection()
    {
        // The restriction forces a restart of the core while its server is dead. For this server
        // no other location is tried, so the failed restart ends the connection, with one alert.
        auto c = client("demo", "demo1234", "f1");
        QSignalSpy alerts(c->vpn.get(), &VpnController::alert);
        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Connected);
        setInboundAlive("f1", false);
        server_.control("/control/restrict", Json{{"restrict", Json{{"telegram_only", true}}}});
        QTRY_COMPARE_WITH_TIMEOUT(c->vpn->state(), State::Disconnected, 20000);
        QCOMPARE(c->vpn->error(), QStringLiteral("اتصال دوباره برقرار نشد؛ یک بار قطع و وصل کنید."));
        QCOMPARE(alerts.count(), 1);
        server_.control("/control/restrict", Json{{"restrict", nullptr}});
        setInboundAlive("f1", true);
        assertNothingLeft(*c->vpn, "demo");
    }

    void aMissingCoreIsExplainedInPersian()
    {
        auto c = client("demo", "demo1234", "de-1");
        // The path is changed in this process's own environment and put back right after the
        // attempt, before any check: a failed check returns early and would leave the later tests
        // without a core.
        qputenv("ZORVIK_XRAY", "/nonexistent/xray");
        QCoro::waitFor(c->vpn->connect());
        qputenv("ZORVIK_XRAY", DevserverFixture::xray().toUtf8());
        QCOMPARE(c->vpn->state(), State::Disconnected);
        QVERIFY(c->vpn->error());
        QVERIFY2(c->vpn->error()->startsWith(QStringLiteral("اتصال برقرار نشد: ")), qPrintable(*c->vpn->error()));
        // A system's or library's own error text would bring Latin letters into the message, so
        // their absence shows that the reason was put into Persian too.
        static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        QVERIFY2(!c->vpn->error()->contains(latin), qPrintable(*c->vpn->error()));
        QTRY_COMPARE(server_.liveSessions("demo"), 0);
    }

    void atMostSixCandidatesAreTried()
    {
        // Eight candidates that all refuse: six are tried, then the all-failed text.
        auto c = client("demo", "demo1234", "nl-2");
        StateFixture probe;
        probe.start({server_.api()}, server_.caFile());
        QVERIFY(runVoid(probe.state->login(QStringLiteral("demo"), QStringLiteral("demo1234"))).value);
        const auto real = runTask(probe.state->api().post(QStringLiteral("/v1/connect"), Json{{"server_id", "nl-2"}}));
        QVERIFY(real.value);
        Json answer = *real.value;
        Json servers = Json::array();
        // All eight copy the same dead server. The distinct names are what lets the list of tried
        // ones tell them apart.
        for (int i = 0; i < 8; ++i) {
            Json entry = answer["servers"][0];
            entry["id"] = "dead-" + std::to_string(i);
            entry["name"] = "مرده " + std::to_string(i);
            servers.push_back(entry);
        }
        answer["servers"] = servers;
        server_.control("/control/override", Json{{"path", "/v1/connect"}, {"body", answer}, {"times", 1}});
        QStringList tried;
        // The signal can come several times for one candidate, so a name is added once. Eight are
        // offered and six names must remain.
        QObject::connect(c->vpn.get(), &VpnController::changed, [&] {
            if (c->vpn->tryingName() && !tried.contains(*c->vpn->tryingName()))
                tried << *c->vpn->tryingName();
        });
        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Disconnected);
        QCOMPARE(tried.size(), 6);
        QCOMPARE(
            c->vpn->error(),
            QStringLiteral(
                "هیچ‌کدام از سرورها از اینترنت شما پاسخ ندادند. کمی بعد دوباره تلاش کنید."));
    }

    void aHostileHeartbeatAnswerChangesNothing()
    {
        // 100 000 nested arrays: refused before anything is built.
        auto c = client("demo", "demo1234", "de-1");
        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Connected);
        // The body also carries a true "stop". If any part of the answer were used, the connection
        // would end, so staying connected shows that it was dropped whole.
        const std::string deep =
            R"({"ok":true,"stop":true,"account":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
        server_.control("/control/override", Json{{"path", "/v1/heartbeat"}, {"body", deep}});
        // Counted after the override is in place, so the two further heartbeats awaited below were
        // sent when the hostile answer was already in force.
        const int beats = server_.count("/v1/heartbeat");
        QTRY_VERIFY_WITH_TIMEOUT(server_.count("/v1/heartbeat") >= beats + 2, 5000);
        QCOMPARE(c->vpn->state(), State::Connected);
        server_.control("/control/override/clear");
        QCoro::waitFor(c->vpn->disconnect());
        assertNothingLeft(*c->vpn, "demo");
    }

    void stopAsTextDoesNotStop()
    {
        auto c = client("demo", "demo1234", "de-1");
        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Connected);
        // The text "true" is not the boolean true. The answer is otherwise well formed, so the
        // type of this one member decides.
        server_.control(
            "/control/override",
            Json{{"path", "/v1/heartbeat"}, {"body", Json{{"ok", true}, {"stop", "true"}, {"message", "x"}}}});
        const int beats = server_.count("/v1/heartbeat");
        QTRY_VERIFY_WITH_TIMEOUT(server_.count("/v1/heartbeat") >= beats + 2, 5000);
        QCOMPARE(c->vpn->state(), State::Connected);
        QVERIFY(!c->vpn->error());
        server_.control("/control/override/clear");
        QCoro::waitFor(c->vpn->disconnect());
    }

    void aStopForAReplacedSessionIsIgnored()
    {
        auto c = client("demo", "demo1234", "de-1");
        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Connected);
        // The next heartbeat is answered "stop", late.
        server_.control("/control/override",
                        Json{{"path", "/v1/heartbeat"},
                             {"delay_ms", 2500},
                             {"times", 1},
                             {"body", Json{{"ok", true}, {"stop", true}, {"reason", "x"}}}});
        // The override answers one request. Waiting until a heartbeat has arrived makes sure that
        // the old session uses it up and not the new one.
        const int beats = server_.count("/v1/heartbeat");
        QTRY_VERIFY_WITH_TIMEOUT(server_.count("/v1/heartbeat") > beats, 5000);
        // Meanwhile the user reconnects: a new session.
        QCoro::waitFor(c->vpn->disconnect());
        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Connected);
        const QString fresh = *c->vpn->sessionId();
        // The answer is held back for 2500 ms, so after 3 s it has come in while the new session
        // runs.
        QTest::qWait(3000); // the late stop has arrived
        QCOMPARE(c->vpn->state(), State::Connected);
        QCOMPARE(c->vpn->sessionId(), fresh);
        QVERIFY(!c->vpn->error());
        QCoro::waitFor(c->vpn->disconnect());
    }

    void connectEndsARunningLatencyTest()
    {
        auto c = client("demo", "demo1234", "de-1");
        const auto configs = runTask(c->state.state->api().post(QStringLiteral("/v1/test-configs")));
        QVERIFY(configs.value);
        Json silent = Json::array();
        // Keeps one server that never answers, so the latency test is still busy when the
        // connection starts. The size check after the loop makes sure that it was found.
        for (const Json &entry : (*configs.value)["servers"])
            if (entry["id"] == "se-1")
                silent.push_back(entry); // never answers: the test runs on
        QCOMPARE(silent.size(), size_t(1));
        QCoro::waitFor(c->vpn->init());
        int results = 0;
        auto test = c->vpn->pingServers(silent, [&](const QString &, int) { ++results; });
        // The latency test records its core in a file of its own, apart from the connection's
        // record.
        const QString record = c->vpn->core().dataDir() + QStringLiteral("/ping.json");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 5000);
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const Json saved = Json::parse(file.readAll().toStdString());
        // Read while the test still runs, because the record is gone after it and the process
        // could then no longer be named.
        const qint64 pid = saved["pid"].get<qint64>();
        QVERIFY(platform::processRunning(pid));
        // Called with the test still running and no word to it: connect() itself has to end it and
        // remove its record.
        QCoro::waitFor(c->vpn->connect());
        QTRY_VERIFY(!platform::processRunning(pid));
        QVERIFY(!QFile::exists(record));
        QCoro::waitFor(std::move(test));
        QCOMPARE(results, 0); // nothing reported once stopped
        QCoro::waitFor(c->vpn->disconnect());
    }

    void anUndecodableRecordDoesNotLeaveAnOwnerlessTunnel()
    {
        auto c = client("demo", "demo1234", "de-1");
        QCoro::waitFor(c->vpn->connect());
        QCOMPARE(c->vpn->state(), State::Connected);
        // Cut off on purpose, so the next start finds a record but cannot learn the session from
        // it.
        c->state.state->settings().setString(QStringLiteral("vpn_session"), QStringLiteral("{broken"));
        c->state.state->settings().flush();
        c->vpn.reset(); // gone without disconnecting
        c->state.restart();
        // Checked before the next controller exists, so the port coming free later is that
        // controller's work.
        QVERIFY(!TunnelCore::portFree(kSocksPort)); // the core lives on
        VpnController next(*c->state.state, quick());
        QCoro::waitFor(next.init());
        // A tunnel whose session is unknown cannot be released or shown, so init() stops the core
        // instead of taking it over.
        QTRY_VERIFY_WITH_TIMEOUT(TunnelCore::portFree(kSocksPort), 5000);
        QCOMPARE(next.state(), State::Disconnected);
        QVERIFY(!next.core().pid());
        QVERIFY(!c->state.state->settings().contains(QStringLiteral("vpn_session")));
        // The client that vanished had its proxy setting in force; the recovery takes it back, now
        // that nothing listens behind it.
        QCoro::waitFor(WinProxy::recover(&c->state.state->settings()));
        QVERIFY(!QCoro::waitFor(WinProxy::inForce()));
    }

    void powerButtonWhileConnecting()
    {
        auto c = client("demo", "demo1234", "se-1"); // never answers: the attempt takes a while
        auto attempt = c->vpn->connect();
        // Pressed as soon as the attempt has begun, without waiting for a particular step as
        // pressMoments() does.
        QTRY_COMPARE(c->vpn->state(), State::Connecting);
        QCoro::waitFor(c->vpn->toggle());
        QCOMPARE(c->vpn->state(), State::Disconnected);
        // The attempt is awaited after the press, and the state is compared once more: its late
        // end must not change what the press has settled.
        QCoro::waitFor(std::move(attempt));
        QCOMPARE(c->vpn->state(), State::Disconnected);
        QVERIFY(!c->vpn->error());
    }
};

// Runs with an event loop but without a GUI application. The generated file is included after it
// because the class with Q_OBJECT is defined here and not in a header.
QTEST_GUILESS_MAIN(TestVpnController)
#include "tst_vpn_controller.moc"
