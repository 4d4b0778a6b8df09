// The reachability probes against small scripted servers, and for real
// through the tunnel core to the development backend's check endpoint.
#include "common/sockets.h"
#include "http_server.h"
#include "support/devserver_fixture.h"
#include "support/ports.h"
#include "support/state_fixture.h"
#include "vpn/config_builder.h"
#include "vpn/probes.h"

#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace zorvik;
using namespace std::chrono_literals;

namespace {

// A SOCKS5 server that follows a script and notes what it was sent.
class ScriptedSocks : public QObject {
public:
    // The explicit sizes are needed because the replies contain zero bytes: built from the bare
    // literal, this one would end after its first byte.
    QByteArray greetingReply = QByteArray("\x05\x00", 2);
    QByteArray connectReply = QByteArray("\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x50", 10);
    QByteArray status = "HTTP/1.1 204 No Content";
    // Holds back only the answer to the second HTTP request; 0 answers at once.
    int secondDelayMs = 0;
    bool closeAfterGreeting = false;
    QByteArray received;
    // Counts HTTP requests over all connections to this server, unlike the handshake stage, which
    // is kept per connection.
    int requests = 0;

    // Port 0 lets the system choose a free port, which port() then reports. One readyRead is taken
    // as one whole client message, so the script relies on a client that waits for each reply
    // before it sends more.
    ScriptedSocks()
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *s = server.nextPendingConnection();
            // Shared ownership keeps the counter alive inside the readyRead handler after this
            // function has returned; 0 awaits the greeting, 1 the CONNECT, 2 HTTP requests.
            auto stage = std::make_shared<int>(0);
            connect(s, &QTcpSocket::readyRead, this, [this, s, stage] {
                const QByteArray in = s->readAll();
                received += in;
                if (*stage == 0) {
                    *stage = 1;
                    s->write(greetingReply);
                    // disconnectFromHost sends what is still queued before it closes, so the
                    // client gets the greeting reply first.
                    if (closeAfterGreeting)
                        s->disconnectFromHost();
                } else if (*stage == 1) {
                    *stage = 2;
                    s->write(connectReply);
                } else {
                    // The zero length tells the client that the answer is complete, so the same
                    // connection can carry a second request.
                    const QByteArray answer = status + "\r\nContent-Length: 0\r\n\r\n";
                    if (++requests == 2 && secondDelayMs > 0)
                        QTimer::singleShot(secondDelayMs, s, [s, answer] { s->write(answer); });
                    else
                        s->write(answer);
                }
            });
        });
    }
    quint16 port() const { return server.serverPort(); }
    QTcpServer server;
};

} // namespace

// Checks what the probes return, a time of at least 1 ms or -1 for failure, and how long they take
// to give up. Most of the SOCKS cases run against ScriptedSocks, whose replies a test alters
// before it starts the probe. The servers live in the test's own thread, so probes are run through
// QCoro::waitFor, which keeps the event loop turning while it waits. Time windows have a lower
// bound to prove that a wait took place and an upper one to prove that it ended. The last test
// repeats the probe through a real core process.
class TestProbes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void socksScript_data()
    {
        QTest::addColumn<QByteArray>("greeting");
        QTest::addColumn<QByteArray>("connectReply");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<bool>("connectSent");
        QTest::newRow("204 No Content") << QByteArray("\x05\x00", 2)
                                        << QByteArray("\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x50", 10)
                                        << QByteArray("HTTP/1.1 204 No Content") << true << true;
        QTest::newRow("200 OK fails") << QByteArray("\x05\x00", 2)
                                      << QByteArray("\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x50", 10)
                                      << QByteArray("HTTP/1.1 200 OK") << false << true;
        // The server turns down the offered method, so the probe must stop before CONNECT; the
        // other two replies are empty because they are never sent.
        QTest::newRow("no acceptable method")
            << QByteArray("\x05\xff", 2) << QByteArray() << QByteArray() << false << false;
        // Differs from the successful reply only in its second byte, the SOCKS5 result code. The
        // CONNECT has gone out by then, but no HTTP request may follow.
        QTest::newRow("connect refused by proxy")
            << QByteArray("\x05\x00", 2) << QByteArray("\x05\x05\x00\x01\x7f\x00\x00\x01\x00\x50", 10) << QByteArray()
            << false << true;
    }
    void socksScript()
    {
        QFETCH(QByteArray, greeting);
        QFETCH(QByteArray, connectReply);
        QFETCH(QByteArray, status);
        QFETCH(bool, passes);
        QFETCH(bool, connectSent);
        ScriptedSocks socks;
        socks.greetingReply = greeting;
        socks.connectReply = connectReply;
        socks.status = status;
        const int result = QCoro::waitFor(probes::socksProbe(socks.port(), QStringLiteral("check1.zorvik.test")));
        QCOMPARE(result >= 1, passes);
        if (!passes)
            QCOMPARE(result, -1);
        // The exact bytes: greeting, then CONNECT by name to port 80.
        QVERIFY(socks.received.startsWith(QByteArray("\x05\x01\x00", 3)));
        // 0x12 is 18, the length of the host name that follows, and the last two bytes are port
        // 80. The literal is split after \x12 because the "c" of "check1" is a hex digit and would
        // be read as part of the escape.
        const QByteArray connect =
            QByteArray("\x05\x01\x00\x03\x12", 5) + "check1.zorvik.test" + QByteArray("\x00\x50", 2);
        QCOMPARE(socks.received.contains(connect), connectSent);
        if (passes) {
            const QByteArray request =
                "GET /generate_204 HTTP/1.1\r\nHost: check1.zorvik.test\r\nConnection: keep-alive\r\n\r\n";
            // Two identical requests are expected on a passing run: the first warms the path up,
            // the second gives the result.
            QCOMPARE(socks.received.count(request), 2);
        }
    }

    void secondRequestIsTheOneTimed()
    {
        ScriptedSocks socks;
        socks.secondDelayMs = 120;
        const int result = QCoro::waitFor(probes::socksProbe(socks.port(), QStringLiteral("h")));
        // Only the second answer is held back by 120 ms, so a probe that timed the first would
        // report a few milliseconds and miss the lower bound. The bound of 115 leaves 5 ms for
        // timer and rounding differences.
        QVERIFY2(result >= 115 && result < 1000, qPrintable(QString::number(result)));
        ScriptedSocks instant;
        QVERIFY(QCoro::waitFor(probes::socksProbe(instant.port(), QStringLiteral("h"))) >= 1); // 0 ms counts as 1
    }

    void shortConnectReplyTimesOut()
    {
        ScriptedSocks socks;
        // Five of the ten bytes arrive and the connection stays open, so neither an error nor a
        // close can end the probe, only its time limit.
        socks.connectReply = QByteArray("\x05\x00\x00\x01\x7f", 5);
        probes::Limits limits;
        limits.socksWait = 600ms;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(QCoro::waitFor(probes::socksProbe(socks.port(), QStringLiteral("h"), limits)), -1);
        QVERIFY(clock.elapsed() >= 550 && clock.elapsed() < 3000);
        // Pins the default, since the run above used a shortened limit.
        QCOMPARE(probes::Limits().socksWait, 11000ms);
    }

    void closedOrRefusedFailsAtOnce()
    {
        ScriptedSocks closing;
        // One byte of a two-byte reply, followed by a close: the probe must notice the close
        // instead of waiting for the rest.
        closing.greetingReply = QByteArray("\x05", 1);
        closing.closeAfterGreeting = true;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(QCoro::waitFor(probes::socksProbe(closing.port(), QStringLiteral("h"))), -1);
        QCOMPARE(QCoro::waitFor(probes::socksProbe(closedPort(), QStringLiteral("h"))), -1);
        QCOMPARE(QCoro::waitFor(probes::tcpPing(QStringLiteral("127.0.0.1"), closedPort())), -1);
        // The bound covers all three probes together and lies below the default limits of 11000 ms
        // for SOCKS and 4000 ms for a TCP connect, so a failure by timeout could not pass.
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    }

    // A core that is still opening its ports: the probe knocks again until
    // the port opens, for limits.refusedFor at most, and not once stopped.
    void aPortThatOpensLateIsWaitedFor_data()
    {
        QTest::addColumn<int>("refusedForMs");
        // -1 means that the port never opens.
        QTest::addColumn<int>("opensAfterMs");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<int>("atLeastMs");
        QTest::addColumn<int>("atMostMs");
        QTest::newRow("opens within the wait") << 1000 << 150 << false << true << 140 << 900;
        // The upper bound of 100 ms lies before the port opens at 150 ms, so a probe that waited
        // for it would fail the row.
        QTest::newRow("no wait: fails at once") << 0 << 150 << false << false << 0 << 100;
        QTest::newRow("never opens") << 400 << -1 << false << false << 350 << 1000;
        // The flag is set after 200 ms, so ending by 600 ms shows that the probe gave up long
        // before its 5000 ms were over.
        QTest::newRow("stopped: gives up") << 5000 << -1 << true << false << 0 << 600;
    }
    void aPortThatOpensLateIsWaitedFor()
    {
        QFETCH(int, refusedForMs);
        QFETCH(int, opensAfterMs);
        QFETCH(bool, stop);
        QFETCH(bool, passes);
        QFETCH(int, atLeastMs);
        QFETCH(int, atMostMs);
        const quint16 port = closedPort();
        ScriptedSocks late;
        // The constructor has already opened a port of its own. Closing it and listening again
        // later on the chosen port keeps the script, as the newConnection handler stays attached
        // to the server.
        late.server.close();
        // With &late as its context the timer is dropped when late is destroyed. That matters in
        // the row without a wait, where the probe returns before 150 ms and the lambda's
        // references would otherwise outlive this function.
        if (opensAfterMs >= 0)
            QTimer::singleShot(opensAfterMs, &late,
                               [&] { QVERIFY(late.server.listen(QHostAddress::LocalHost, port)); });
        auto stopped = std::make_shared<std::atomic<bool>>(false);
        if (stop)
            QTimer::singleShot(200, &late, [stopped] { stopped->store(true); });
        probes::Limits limits;
        limits.refusedFor = std::chrono::milliseconds(refusedForMs);
        QElapsedTimer clock;
        clock.start();
        const int result = QCoro::waitFor(probes::socksProbe(port, QStringLiteral("h"), limits, stopped));
        const qint64 took = clock.elapsed();
        QCOMPARE(result >= 1, passes);
        QVERIFY2(took >= atLeastMs && took <= atMostMs, qPrintable(QString::number(took)));
        QCOMPARE(probes::Limits().refusedFor, 0ms); // the live tunnel's probe fails at once, as before
    }

    // A socket whose own local port is the one it connects to meets
    // itself (the kernel's simultaneous open): taken for an open port, a
    // probe waiting for a late core heard its own greeting and failed.
    // Such a connection is refused, and the probe's wait goes on.
    void aSocketThatMeetsItselfIsRefused()
    {
        const quint16 port = closedPort();
        QTcpSocket socket;
        // Binding first fixes the local port, so the connect below has the same address and port
        // at both ends.
        QVERIFY(socket.bind(QHostAddress::LocalHost, port));
        bool refused = false;
        // The refused flag tells a refusal apart from running out of the 2000 ms, which would also
        // return false.
        const bool connected = QCoro::waitFor(sockets::connectWithin(&socket, QStringLiteral("127.0.0.1"), port,
                                                                     std::chrono::milliseconds(2000), &refused));
        QVERIFY(!connected);
        QVERIFY(refused);
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    }

    void tcpPingMeasures()
    {
        QTcpServer listening;
        QVERIFY(listening.listen(QHostAddress::LocalHost, 0));
        // Nothing accepts the connection here: the system completes the handshake for a listening
        // socket by itself, and that is all the ping needs.
        const int ms = QCoro::waitFor(probes::tcpPing(QStringLiteral("127.0.0.1"), listening.serverPort()));
        QVERIFY(ms >= 1 && ms < 1000);
    }

    void tcpPingToASilentPortGivesUp()
    {
        // A listener whose queue is full leaves further handshakes unanswered.
        QTcpServer full;
        // The backlog size takes effect only if it is set before listen().
        full.setListenBacklogSize(0);
        QVERIFY(full.listen(QHostAddress::LocalHost, 0));
        // Keeps the server from taking connections out of the queue, which would make room again.
        full.pauseAccepting();
        QList<QTcpSocket *> fillers;
        for (int i = 0; i < 4; ++i) {
            auto *s = new QTcpSocket(this);
            s->connectToHost(QHostAddress::LocalHost, full.serverPort());
            // Some of these connects are expected to hang once the queue is full, so each gets 300
            // ms at most and its result is ignored.
            s->waitForConnected(300);
            fillers << s;
        }
        probes::Limits limits;
        limits.tcpConnect = 700ms;
        QElapsedTimer clock;
        clock.start();
        const int ms = QCoro::waitFor(probes::tcpPing(QStringLiteral("127.0.0.1"), full.serverPort(), limits));
        const qint64 took = clock.elapsed();
        // Comes before the skip, because QSKIP returns from the function at once.
        qDeleteAll(fillers);
        if (ms != -1)
            QSKIP("this kernel answered the handshake despite the full queue");
        QVERIFY2(took >= 650 && took < 2500, qPrintable(QString::number(took))); // one attempt only
        QCOMPARE(probes::Limits().tcpConnect, 4000ms);
    }

    void httpProbe()
    {
        devserver::HttpServer first;
        // Answers every path with 200, which shows that a reachable host isn't enough: the probe
        // accepts only 204.
        first.setHandler([](const devserver::HttpServer::Request &) {
            return devserver::HttpServer::Response{devserver::HttpServer::Action::Respond, 200, "x", "text/plain"};
        });
        devserver::HttpServer second;
        int count = 0;
        second.setHandler([&count](const devserver::HttpServer::Request &r) {
            // Only the second request is slowed, so the result of at least 55 ms below must come
            // from it. The direct httpProbe call goes to the first server and doesn't disturb this
            // count.
            const int delay = ++count == 2 ? 60 : 0;
            devserver::HttpServer::Response answer{devserver::HttpServer::Action::Respond,
                                                   r.path() == "/generate_204" ? 204 : 404, QByteArray(), QByteArray()};
            answer.delayMs = delay;
            return answer;
        });
        QVERIFY(first.listen() && second.listen());
        const QString a = QStringLiteral("127.0.0.1:%1").arg(first.port());
        const QString b = QStringLiteral("127.0.0.1:%1").arg(second.port());
        QCOMPARE(QCoro::waitFor(probes::httpProbe("http://" + a + "/generate_204")), -1);
        // Full-tunnel probe: the first host fails, the second is timed on its second request.
        const int ms = QCoro::waitFor(probes::probe(true, {a, b}, 0));
        QVERIFY2(ms >= 55 && ms < 2000, qPrintable(QString::number(ms)));
        QCOMPARE(second.connections(), 1); // both requests on one kept-alive connection
        QCOMPARE(
            QCoro::waitFor(probes::httpProbe(QStringLiteral("http://127.0.0.1:%1/generate_204").arg(closedPort()))),
            -1);
    }

    void throughTheRealCores()
    {
        DevserverFixture server;
        QVERIFY(server.start(true));
        StateFixture f;
        f.start({server.api()}, server.caFile());
        QVERIFY(runVoid(f.state->login(QStringLiteral("demo"), QStringLiteral("demo1234"))).value);
        // The outbound comes from the backend's own answer to a connect request, so the core is
        // given a session that the backend knows.
        const auto connected = runTask(f.state->api().post(QStringLiteral("/v1/connect"), Json{{"server_id", "de-2"}}));
        QVERIFY(connected.value);
        const Json outbound = (*connected.value)["servers"][0]["outbound"];

        TunnelSettings settings = TunnelSettings::current();
        // Set before the configuration is built, so that the core's rules and the probe below use
        // the same check hosts.
        settings.checkHosts = server.checkHosts();
        for (bool restricted : {false, true}) {
            // The product's configuration, moved to free ports so tests can run side by side.
            Json config = buildConfigJson(
                outbound,
                ConfigInputs{false, restricted ? std::optional<Json>(Json{{"telegram_only", true}}) : std::nullopt,
                             true},
                settings);
            const quint16 socks = freePort();
            // The first inbound is the SOCKS port that both the probe and the proxied request use;
            // the second only needs a port that doesn't clash.
            config["inbounds"][0]["port"] = socks;
            config["inbounds"][1]["port"] = freePort();
            QProcess core;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Must be in place before start(), since a process gets its environment when it is
            // launched.
            env.insert("V2RAY_LOCATION_ASSET", server.assets());
            core.setProcessEnvironment(env);
            core.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            core.start(DevserverFixture::xray(), {"run", "-config", "stdin:"});
            QVERIFY(core.waitForStarted(5000));
            core.write(QByteArray::fromStdString(config.dump()));
            // The core reads its configuration from standard input, and closing the channel marks
            // the end of it.
            core.closeWriteChannel();
            // A started process may not be listening yet. The ping returns -1 until the port
            // opens, and the macro repeats it for up to 5 seconds.
            QTRY_VERIFY_WITH_TIMEOUT(QCoro::waitFor(probes::tcpPing(QStringLiteral("127.0.0.1"), socks)) > 0, 5000);

            // Must pass in both rounds: the check hosts stay reachable in restricted mode,
            // although the ordinary host below does not.
            const int ms = QCoro::waitFor(probes::probe(false, settings.checkHosts, socks));
            QVERIFY2(ms >= 1, qPrintable(QString::number(ms)));
            // An ordinary host: through the tunnel normally, blocked in restricted mode.
            QNetworkAccessManager nam;
            nam.setProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), socks));
            QNetworkRequest request{QUrl(QStringLiteral("http://site.zorvik.test/"))};
            // Shorter than the 8 second wait below, so a request that is blocked without an answer
            // still finishes before it is examined.
            request.setTransferTimeout(5000);
            std::unique_ptr<QNetworkReply> reply(nam.get(request));
            QCoro::waitFor(qCoro(reply.get()).waitForFinished(std::chrono::seconds(8)));
            // A reply that never got an HTTP response has no status attribute, and the empty value
            // converts to 0.
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), restricted ? 0 : 200);
            core.kill();
            // Lets the process end before its QProcess is destroyed and the next round starts
            // another core.
            core.waitForFinished(3000);
        }
    }
};

// The guiless main creates a QCoreApplication, which gives the sockets and timers their event loop
// without needing a display.
QTEST_GUILESS_MAIN(TestProbes)
#include "tst_probes.moc"
