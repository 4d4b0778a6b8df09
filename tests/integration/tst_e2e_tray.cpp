// The real client's tray through the inspector: its state, tooltip and menu
// follow the connection (a takeover at start and an end by the backend
// included), its items act as the window's controls do, and a quit while
// connected, from the tray or from the desktop session's end, gives
// everything back.
#include "support/client_fixture.h"
#include "support/devserver_fixture.h"
#include "vpn/tunnel_core.h"
#include "vpn/tunnel_settings.h"

#include <QJsonArray>
#include <QtTest>

using namespace zorvik;

namespace {
const QString kProxy = QStringLiteral("org.gnome.system.proxy");
const QString kHttp = QStringLiteral("org.gnome.system.proxy.http");
} // namespace

class TestE2eTray : public QObject {
    Q_OBJECT

    DevserverFixture server_;

    static QString status(ClientFixture &client)
    {
        return client.call(QStringLiteral("tray")).value(u"status").toString();
    }
    static QStringList menu(ClientFixture &client)
    {
        QStringList out;
        for (const QJsonValue item : client.call(QStringLiteral("tray")).value(u"menu").toArray())
            out << item.toString();
        return out;
    }
    static bool pick(ClientFixture &client, const char *action)
    {
        return client.call(QStringLiteral("tray"), {{"action", QLatin1String(action)}}).value(u"ok").toBool();
    }

    // Nothing of the connection left, the user's own proxy back.
    void assertGivenBack(ClientFixture &client)
    {
        QCOMPARE(server_.liveSessions("demo"), 0);
        QVERIFY(TunnelCore::portFree(kSocksPort));
        QVERIFY(TunnelCore::portFree(kHttpPort));
        QCOMPARE(client.proxySetting(kProxy, QStringLiteral("mode")), QStringLiteral("'manual'"));
        QCOMPARE(client.proxySetting(kHttp, QStringLiteral("host")), QStringLiteral("'proxy.corp.example'"));
    }

    static void setUsersProxy(const ClientFixture &client)
    {
        client.proxySetting(kHttp, QStringLiteral("host"), {QStringLiteral("'proxy.corp.example'")});
        client.proxySetting(kHttp, QStringLiteral("port"), {QStringLiteral("3128")});
        client.proxySetting(kProxy, QStringLiteral("mode"), {QStringLiteral("'manual'")});
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(server_.start(true));
    }
    void init()
    {
        server_.reset();
        server_.control("/control/heartbeat-interval", Json{{"seconds", 1}});
    }

    void theTrayFollowsTheConnection()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.waitFor(QStringLiteral("loginScreen")));
        QCOMPARE(status(client), QStringLiteral("signedOut"));
        QCOMPARE(menu(client), (QStringList{"نمایش پنجره", "خروج"}));
        QVERIFY(!pick(client, "power")); // not offered

        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QTRY_COMPARE(status(client), QStringLiteral("disconnected"));
        QCOMPARE(menu(client), (QStringList{"نمایش پنجره", "اتصال", "خروج"}));

        // The tray's connect: the window shows the same connection.
        QVERIFY(pick(client, "power"));
        QTRY_COMPARE_WITH_TIMEOUT(status(client), QStringLiteral("connected"), 20000);
        QTRY_COMPARE(client.text(QStringLiteral("statusTitle")), QStringLiteral("متصل"));
        const QJsonObject shown = client.call(QStringLiteral("tray"));
        QVERIFY(shown.value(u"tooltip").toString().startsWith(QStringLiteral("Zorvik VPN\nمتصل به «")));
        QCOMPARE(shown.value(u"iconTooltip").toString(), shown.value(u"tooltip").toString());
        QCOMPARE(menu(client), (QStringList{"نمایش پنجره", "قطع اتصال", "خروج"}));

        server_.control("/control/restrict", Json{{"restrict", Json{{"telegram_only", true}}}});
        QTRY_COMPARE_WITH_TIMEOUT(status(client), QStringLiteral("restricted"), 15000);
        server_.control("/control/restrict", Json{{"restrict", nullptr}});
        QTRY_COMPARE_WITH_TIMEOUT(status(client), QStringLiteral("connected"), 15000);

        // The power button in the window: the tray follows.
        QVERIFY(client.click(QStringLiteral("powerButton")));
        QTRY_COMPARE_WITH_TIMEOUT(status(client), QStringLiteral("disconnected"), 15000);
        QCOMPARE(server_.liveSessions("demo"), 0);

        // Hidden, then brought back by the tray.
        client.call(QStringLiteral("window"), {{"visible", false}});
        QVERIFY(pick(client, "show"));
        QTRY_VERIFY(client.call(QStringLiteral("window")).value(u"shown").toBool());
        QCOMPARE(client.stop(), 0);
    }

    void anEndByTheBackendIsAnnounced()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(client.connectTunnel());
        server_.control("/control/stop-session", Json{{"username", "demo"}, {"reason", "fair_use"}, {"message", "حجم تمام شد"}});
        QTRY_COMPARE_WITH_TIMEOUT(status(client), QStringLiteral("disconnected"), 10000);
        QCOMPARE(client.call(QStringLiteral("tray")).value(u"message").toString(), QStringLiteral("حجم تمام شد"));
        QCOMPARE(client.stop(), 0);
    }

    void aTakeoverAtStartShowsConnected()
    {
        ClientFixture client;
        client.keyring = true; // the sign-in survives the kill
        QVERIFY(client.start(server_));
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(client.connectTunnel());
        client.process().kill();
        QVERIFY(client.process().waitForFinished(5000));

        QVERIFY(client.start(server_));
        QTRY_COMPARE_WITH_TIMEOUT(status(client), QStringLiteral("connected"), 15000);
        QVERIFY(client.call(QStringLiteral("tray")).value(u"tooltip").toString().contains(QStringLiteral("متصل به «")));
        QVERIFY(pick(client, "power"));
        QTRY_COMPARE_WITH_TIMEOUT(status(client), QStringLiteral("disconnected"), 15000);
        QCOMPARE(server_.liveSessions("demo"), 0);
        QCOMPARE(client.stop(), 0);
    }

    // The tray's quit and the session's end (the application quitting with
    // its window open) both take the connection down first.
    void quitWhileConnectedGivesEverythingBack_data()
    {
        QTest::addColumn<bool>("fromTray");
        QTest::newRow("tray quit") << true;
        QTest::newRow("session end") << false;
    }
    void quitWhileConnectedGivesEverythingBack()
    {
        QFETCH(bool, fromTray);
        ClientFixture client;
        QVERIFY(client.start(server_));
        setUsersProxy(client);
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(client.connectTunnel());
        QCOMPARE(client.proxySetting(kHttp, QStringLiteral("host")), QStringLiteral("'127.0.0.1'"));
        QCOMPARE(server_.liveSessions("demo"), 1);

        if (fromTray)
            QVERIFY(pick(client, "quit"));
        else
            QVERIFY(client.call(QStringLiteral("quit-application")).value(u"ok").toBool());
        QVERIFY(client.process().waitForFinished(20000));
        QCOMPARE(client.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(client.process().exitCode(), 0);
        QVERIFY(!server_.lastRequest("/v1/disconnect").is_null());
        assertGivenBack(client);
    }
};

QTEST_GUILESS_MAIN(TestE2eTray)
#include "tst_e2e_tray.moc"
