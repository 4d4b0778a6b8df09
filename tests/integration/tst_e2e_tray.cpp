// The real client's tray through the inspector: its state, tooltip and menu
// follow the connection (a takeover at start and an end by the backend
// included), its items act as the window's controls do, and a quit while
// connected, from the tray or from the desktop session's end, gives
// everything back. With a tray host on the session bus, the icon, its
// tooltip and its menu as the host sees them, and the host's clicks.
#include "support/client_fixture.h"
#include "support/devserver_fixture.h"
#include "vpn/tunnel_core.h"
#include "vpn/tunnel_settings.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QJsonArray>
#include <QMutex>
#include <QThread>
#include <QtTest>

using namespace zorvik;

namespace {
const QString kProxy = QStringLiteral("org.gnome.system.proxy");
const QString kHttp = QStringLiteral("org.gnome.system.proxy.http");
// A stand-in for the desktop's tray host: the StatusNotifier watcher that
// Plasma or a tray extension runs, with a host registered, on a session bus
// of the test's own. It only takes the items' registrations; the test reads
// the item and its menu over the bus as a host would. It answers on a thread
// of its own: the client asks it questions while the test waits for the
// client.
class TrayWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const
    {
        QMutexLocker lock(&mutex_);
        return items_;
    }
    // The bus name of the last item registered.
    QString last() const
    {
        QMutexLocker lock(&mutex_);
        return items_.isEmpty() ? QString() : items_.last();
    }
public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &service, const QDBusMessage &message)
    {
        // A name or, with a path only, the caller's own connection.
        const QString name = service.startsWith(u'/') ? message.service() : service;
        {
            QMutexLocker lock(&mutex_);
            items_ << name;
        }
    }
    void RegisterStatusNotifierHost(const QString &) { }

private:
    mutable QMutex mutex_;
    QStringList items_;
};

// A session bus of the test's own that starts no services on demand: the
// client's keyring request fails at once instead of starting a keyring that
// would wait to be unlocked.
struct PrivateBus {
    QTemporaryDir dir;
    QProcess daemon;
    QString address;
    bool start()
    {
        QFile config(dir.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write("<busconfig><type>session</type><listen>unix:dir=" + dir.path().toUtf8()
                     + "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                       "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                       "<allow own=\"*\"/></policy></busconfig>\n");
        config.close();
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                      QStringLiteral("--print-address=1")});
        if (!daemon.waitForStarted() || !daemon.waitForReadyRead(5000))
            return false;
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        return !address.isEmpty();
    }
    ~PrivateBus()
    {
        daemon.kill();
        daemon.waitForFinished();
    }
};

// A tray host of the test's own on a bus: a StatusNotifier watcher, served
// from a thread of its own (the client's calls to it block the test's).
struct TrayHost {
    QString connection;
    TrayWatcher watcher;
    QThread thread;
    bool start(const QString &address, const QString &name)
    {
        connection = name;
        QDBusConnection link = QDBusConnection::connectToBus(address, name);
        if (!link.isConnected())
            return false;
        watcher.moveToThread(&thread);
        thread.start();
        return link.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)
            && link.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }
    QDBusConnection bus() const { return QDBusConnection(connection); }
    ~TrayHost()
    {
        thread.quit();
        thread.wait();
        if (!connection.isEmpty())
            QDBusConnection::disconnectFromBus(connection);
    }
};

// One entry of a menu as the dbusmenu protocol lays it out.
struct MenuEntry {
    int id = 0;
    QVariantMap properties;
    QList<MenuEntry> children;
};

// The sizes of an a(iiay) list of pictures (width, height, ARGB pixels) whose
// pixels are all there.
QList<QSize> readPictures(const QDBusArgument &argument)
{
    QList<QSize> sizes;
    argument.beginArray();
    while (!argument.atEnd()) {
        int w = 0, h = 0;
        QByteArray pixels;
        argument.beginStructure();
        argument >> w >> h >> pixels;
        argument.endStructure();
        if (pixels.size() == qsizetype(w) * h * 4)
            sizes << QSize(w, h);
    }
    argument.endArray();
    return sizes;
}

MenuEntry readEntry(const QDBusArgument &argument)
{
    MenuEntry entry;
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        entry.children << readEntry(qvariant_cast<QDBusArgument>(child.variant()));
    }
    argument.endArray();
    argument.endStructure();
    return entry;
}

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
    void initTestCase() { QVERIFY(server_.start(true)); }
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
        QTRY_COMPARE(server_.liveSessions("demo"), 0); // released in the background

        // Hidden, then brought back by the tray.
        client.call(QStringLiteral("window"), {{"visible", false}});
        QVERIFY(pick(client, "show"));
        QTRY_VERIFY(client.call(QStringLiteral("window")).value(u"shown").toBool());
        QCOMPARE(client.stop(), 0);
    }

    // Through the platform's own tray on Linux: a StatusNotifier item with
    // its exported menu, as a tray host reads and clicks it.
    void aTrayHostShowsTheIconAndItsMenu()
    {
        PrivateBus privateBus;
        QVERIFY(privateBus.start());
        const QString address = privateBus.address;
        TrayHost host;
        QVERIFY(host.start(address, QStringLiteral("tray-host")));
        QDBusConnection bus = host.bus();
        TrayWatcher &watcher = host.watcher;

        ClientFixture client;
        client.sessionBus = address;
        QVERIFY(client.start(server_));
        QVERIFY(client.waitFor(QStringLiteral("loginScreen")));
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.last().isEmpty(), 10000);
        const QString item = watcher.last();
        const QJsonObject tray = client.call(QStringLiteral("tray"));
        QVERIFY(tray.value(u"iconShown").toBool());
        QVERIFY(tray.value(u"nativeMenu").toBool());

        const auto property = [&](const QString &name) {
            QDBusMessage get = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                                              QStringLiteral("Get"));
            get << QStringLiteral("org.kde.StatusNotifierItem") << name;
            const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
            return reply.type() == QDBusMessage::ReplyMessage
                ? qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant()
                : QVariant();
        };
        const auto toolTip = [&] {
            // (s icon, a(iiay) pictures, s title, s text)
            const QDBusArgument argument = qvariant_cast<QDBusArgument>(property(QStringLiteral("ToolTip")));
            QString icon, title, text;
            argument.beginStructure();
            argument >> icon;
            readPictures(argument);
            argument >> title >> text;
            argument.endStructure();
            return title;
        };
        const auto pictureSizes = [&] {
            return readPictures(qvariant_cast<QDBusArgument>(property(QStringLiteral("IconPixmap"))));
        };
        const QString menuPath = qvariant_cast<QDBusObjectPath>(property(QStringLiteral("Menu"))).path();
        QVERIFY(!menuPath.isEmpty());
        const auto layout = [&] {
            QDBusMessage get = QDBusMessage::createMethodCall(item, menuPath, QStringLiteral("com.canonical.dbusmenu"),
                                                              QStringLiteral("GetLayout"));
            get << 0 << -1 << QStringList();
            const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
            return reply.type() == QDBusMessage::ReplyMessage
                ? readEntry(qvariant_cast<QDBusArgument>(reply.arguments().value(1)))
                : MenuEntry();
        };
        // What a host shows: the visible labels, "-" for a separator.
        const auto shown = [&] {
            QStringList out;
            for (const MenuEntry &entry : layout().children) {
                if (!entry.properties.value(QStringLiteral("visible"), true).toBool())
                    continue;
                out << (entry.properties.value(QStringLiteral("type")) == QStringLiteral("separator")
                            ? QStringLiteral("-")
                            : entry.properties.value(QStringLiteral("label")).toString());
            }
            return out;
        };
        const auto idOf = [&](const QString &label) {
            for (const MenuEntry &entry : layout().children)
                if (entry.properties.value(QStringLiteral("label")).toString() == label)
                    return entry.id;
            return -1;
        };
        const auto click = [&](int id) {
            QDBusMessage event = QDBusMessage::createMethodCall(
                item, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
            event << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
            return bus.call(event, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
        };

        QCOMPARE(toolTip(), tray.value(u"tooltip").toString());
        QVERIFY(toolTip().startsWith(QStringLiteral("Zorvik VPN")));
        const QList<QSize> sizes = pictureSizes();
        QVERIFY2(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(64, 64)),
                 qPrintable(QString::number(sizes.size())));
        QCOMPARE(shown(), (QStringList{"نمایش پنجره", "-", "خروج"}));

        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QTRY_COMPARE(shown(), (QStringList{"نمایش پنجره", "اتصال", "-", "خروج"}));

        // The host's click on the icon brings the window back.
        client.call(QStringLiteral("window"), {{"visible", false}});
        QTRY_VERIFY(!client.call(QStringLiteral("window")).value(u"shown").toBool());
        QDBusMessage activate =
            QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                           QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
        activate << 0 << 0;
        QCOMPARE(bus.call(activate, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
        QTRY_VERIFY(client.call(QStringLiteral("window")).value(u"shown").toBool());

        // Its menu's connect, then quit: the client ends and gives back.
        QVERIFY(click(idOf(QStringLiteral("اتصال"))));
        QTRY_COMPARE_WITH_TIMEOUT(status(client), QStringLiteral("connected"), 20000);
        QTRY_COMPARE(shown(), (QStringList{"نمایش پنجره", "قطع اتصال", "-", "خروج"}));
        QTRY_VERIFY(toolTip().contains(QStringLiteral("متصل به «")));
        QVERIFY(click(idOf(QStringLiteral("خروج"))));
        QVERIFY(client.process().waitForFinished(20000));
        QCOMPARE(client.process().exitCode(), 0);
        QCOMPARE(server_.liveSessions("demo"), 0);
        // The item is gone from the bus with the client.
        QTRY_VERIFY(!bus.interface()->isServiceRegistered(item).value());
    }

    // A tray host that comes after the client (a desktop still starting, a
    // panel restarted): the icon comes with it.
    void aTrayHostThatComesLaterGetsTheIcon()
    {
        PrivateBus privateBus;
        QVERIFY(privateBus.start());
        ClientFixture client;
        client.sessionBus = privateBus.address;
        QVERIFY(client.start(server_));
        QVERIFY(client.waitFor(QStringLiteral("loginScreen")));
        QTest::qWait(2500); // past the moment the icon is made without a host
        QVERIFY(!client.call(QStringLiteral("tray")).value(u"iconShown").toBool());

        TrayHost host;
        QVERIFY(host.start(privateBus.address, QStringLiteral("late-tray-host")));
        TrayWatcher &watcher = host.watcher;
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.last().isEmpty(), 10000);
        const QJsonObject tray = client.call(QStringLiteral("tray"));
        QVERIFY(tray.value(u"iconShown").toBool());
        QVERIFY(tray.value(u"nativeMenu").toBool());
        QCOMPARE(client.stop(), 0);
    }

    void anEndByTheBackendIsAnnounced()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(client.connectTunnel());
        server_.control("/control/stop-session",
                        Json{{"username", "demo"}, {"reason", "fair_use"}, {"message", "حجم تمام شد"}});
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
        QTRY_COMPARE(server_.liveSessions("demo"), 0); // released in the background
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
