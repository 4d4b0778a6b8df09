// The system proxy on Linux: GNOME's proxy settings on the test session's
// dconf, or on GLib's key-file backend (GSETTINGS_BACKEND=keyfile), read
// and written from outside through the real gsettings as another program
// (the desktop's proxy panel) would.
#include "app_state/settings_store.h"
#include "vpn/tunnel_settings.h"
#include "win_proxy/win_proxy.h"
#include "zorvik_platform/gnome_proxy.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace zorvik;

namespace {

QString get(const QString &schema, const QString &key)
{
    QProcess p;
    p.start(QStringLiteral("gsettings"), {QStringLiteral("get"), schema, key});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void set(const QString &schema, const QString &key, const QString &value)
{
    QProcess p;
    p.start(QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, value});
    p.waitForFinished(10000);
    QCOMPARE(p.exitCode(), 0);
}

const QString kProxy = QStringLiteral("org.gnome.system.proxy");
const QString kHttp = QStringLiteral("org.gnome.system.proxy.http");
const QString kHttps = QStringLiteral("org.gnome.system.proxy.https");

} // namespace

class TestWinProxy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(WinProxy::gnomeAvailable(), "gsettings with the GNOME proxy schema is installed by scripts/setup");
        // A real, persistent backend: the sandbox's dconf or a key file, not memory.
        QProcess backend;
        backend.start(QStringLiteral("gsettings"), {QStringLiteral("--version")});
        QVERIFY(backend.waitForFinished(5000));
    }

    void useHttpNeedsTheCorePort()
    {
        set(kProxy, "mode", "'none'");
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!QCoro::waitFor(WinProxy::useHttp()));
        QVERIFY(clock.elapsed() < 3500);
        QCOMPARE(get(kProxy, "mode"), QStringLiteral("'none'"));
    }

    void useHttpThenSwitchOff()
    {
        QTcpServer core;
        QVERIFY(core.listen(QHostAddress::LocalHost, kHttpPort));
        QVERIFY(QCoro::waitFor(WinProxy::httpReady()));
        QVERIFY(QCoro::waitFor(WinProxy::useHttp()));
        QCOMPARE(get(kProxy, "mode"), QStringLiteral("'manual'"));
        QCOMPARE(get(kHttp, "host"), QStringLiteral("'127.0.0.1'"));
        QCOMPARE(get(kHttp, "port"), QStringLiteral("10808"));
        QCOMPARE(get(kHttps, "host"), QStringLiteral("'127.0.0.1'"));
        QCOMPARE(get(kHttps, "port"), QStringLiteral("10808"));
        QCOMPARE(
            get(kProxy, "ignore-hosts"),
            QStringLiteral("['localhost', '127.0.0.0/8', '::1', '10.0.0.0/8', '172.16.0.0/12', '192.168.0.0/16']"));
        QVERIFY(QCoro::waitFor(WinProxy::switchOff()));
        QCOMPARE(get(kProxy, "mode"), QStringLiteral("'none'"));
        QCOMPARE(get(kHttp, "host"), QStringLiteral("'127.0.0.1'")); // the rest stays
    }

    // A client that dies half way through writing ours must not leave the
    // system on a proxy of the user's host with our mode, or on our mode
    // with half of our values: the mode is written last, once the host and
    // port it points at are ours. Seen as dconf announces each change.
    void theModeIsWrittenLast()
    {
        if (qgetenv("GSETTINGS_BACKEND") == "keyfile")
            QSKIP("dconf's change notices are what this reads");
        set(kHttp, "host", "'proxy.corp.example'");
        set(kHttp, "port", "3128");
        set(kProxy, "mode", "'none'");
        QTcpServer core;
        QVERIFY(core.listen(QHostAddress::LocalHost, kHttpPort));
        QProcess monitor;
        monitor.start(QStringLiteral("dbus-monitor"),
                      {QStringLiteral("--session"),
                       QStringLiteral("type='signal',interface='ca.desrt.dconf.Writer',member='Notify'")});
        QVERIFY(monitor.waitForStarted());
        QTest::qWait(500); // listening
        QVERIFY(QCoro::waitFor(WinProxy::useHttp()));
        QTRY_COMPARE_WITH_TIMEOUT(get(kProxy, "mode"), QStringLiteral("'manual'"), 5000);
        QTest::qWait(500); // the last notice delivered
        monitor.terminate();
        QVERIFY(monitor.waitForFinished(5000));
        // One notice a change set (dconf applies a set at once): its prefix,
        // then the keys under it ("" for the prefix itself).
        QList<QStringList> sets;
        const QString text = QString::fromUtf8(monitor.readAll());
        for (const QString &notice : text.split(QStringLiteral("member=Notify")).mid(1)) {
            static const QRegularExpression quoted(QStringLiteral("string \"([^\"]*)\""));
            QStringList strings;
            for (auto it = quoted.globalMatch(notice); it.hasNext();)
                strings << it.next().captured(1);
            if (strings.size() < 2 || !strings.first().startsWith(QStringLiteral("/system/proxy/")))
                continue;
            QStringList keys;
            for (const QString &key : strings.mid(1, strings.size() - 2)) // the last is the tag
                keys << strings.first() + key;
            sets << keys;
        }
        QVERIFY2(!sets.isEmpty(), qPrintable(text));
        const QString mode = QStringLiteral("/system/proxy/mode");
        QStringList before;
        for (qsizetype i = 0; i + 1 < sets.size(); ++i)
            before += sets[i];
        QVERIFY2(sets.last().contains(mode) && !before.contains(mode), qPrintable(text));
        const QStringList all = before + sets.last();
        QVERIFY(all.contains(QStringLiteral("/system/proxy/http/host")));
        QVERIFY(all.contains(QStringLiteral("/system/proxy/http/port")));
        QVERIFY(QCoro::waitFor(WinProxy::switchOff()));
    }

    void recoverLeavesAUsersProxyAlone()
    {
        set(kHttp, "host", "'proxy.corp.example'");
        set(kHttp, "port", "3128");
        set(kProxy, "mode", "'manual'");
        QCoro::waitFor(WinProxy::recover());
        QCOMPARE(get(kProxy, "mode"), QStringLiteral("'manual'"));
        QVERIFY(!QCoro::waitFor(WinProxy::switchOff()));
        QCOMPARE(get(kHttp, "host"), QStringLiteral("'proxy.corp.example'"));
    }

    void localProxyOfTheUserOnAnotherPortIsNotOurs()
    {
        set(kHttp, "host", "'127.0.0.1'");
        set(kHttp, "port", "3128");
        set(kProxy, "mode", "'manual'");
        QCoro::waitFor(WinProxy::recover());
        QCOMPARE(get(kProxy, "mode"), QStringLiteral("'manual'"));
    }

    // The user's own setting around one connection, and around a crash.
    void theUsersProxyComesBack_data()
    {
        QTest::addColumn<bool>("crash");
        QTest::addColumn<int>("writes");
        QTest::newRow("disconnect") << false << 1;
        QTest::newRow("crash, then the next start") << true << 1;
        // Ours written again before the end (a tunnel taken over, a
        // restart): the values kept are still the user's, not ours.
        QTest::newRow("written twice, then disconnect") << false << 2;
        QTest::newRow("written twice, crash, then the next start") << true << 2;
    }
    void theUsersProxyComesBack()
    {
        QFETCH(bool, crash);
        QFETCH(int, writes);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("settings.ini"));
        set(kHttp, "host", "'proxy.corp.example'");
        set(kHttp, "port", "3128");
        set(kHttps, "host", "'secure.corp.example'");
        set(kProxy, "ignore-hosts", "['*.corp.example']");
        set(kProxy, "mode", "'manual'");
        QTcpServer core;
        QVERIFY(core.listen(QHostAddress::LocalHost, kHttpPort));
        {
            auto store = SettingsStore::openFile(file);
            for (int i = 0; i < writes; ++i)
                QVERIFY(QCoro::waitFor(WinProxy::useHttp(store.get())));
            QVERIFY(QCoro::waitFor(WinProxy::inForce()));
            QCOMPARE(get(kHttp, "host"), QStringLiteral("'127.0.0.1'"));
            if (!crash)
                QVERIFY(QCoro::waitFor(WinProxy::switchOff(store.get())));
        } // a crash: the store as it was on disk
        auto next = SettingsStore::openFile(file);
        if (crash) {
            QVERIFY(next->contains(QStringLiteral("proxy_backup")));
            QCoro::waitFor(WinProxy::recover(next.get()));
        }
        QCOMPARE(get(kProxy, "mode"), QStringLiteral("'manual'"));
        QCOMPARE(get(kHttp, "host"), QStringLiteral("'proxy.corp.example'"));
        QCOMPARE(get(kHttp, "port"), QStringLiteral("3128"));
        QCOMPARE(get(kHttps, "host"), QStringLiteral("'secure.corp.example'"));
        QCOMPARE(get(kProxy, "ignore-hosts"), QStringLiteral("['*.corp.example']"));
        QVERIFY(!QCoro::waitFor(WinProxy::inForce()));
        QVERIFY(!next->contains(QStringLiteral("proxy_backup")));
        set(kProxy, "mode", "'none'");
    }

    void aValueTheUserChangedWhileConnectedStays()
    {
        QTemporaryDir dir;
        auto store = SettingsStore::openFile(dir.filePath(QStringLiteral("settings.ini")));
        set(kProxy, "mode", "'none'");
        set(kProxy, "ignore-hosts", "['localhost']");
        QTcpServer core;
        QVERIFY(core.listen(QHostAddress::LocalHost, kHttpPort));
        QVERIFY(QCoro::waitFor(WinProxy::useHttp(store.get())));
        set(kProxy, "ignore-hosts", "['mine.example']");
        QVERIFY(QCoro::waitFor(WinProxy::switchOff(store.get())));
        QCOMPARE(get(kProxy, "mode"), QStringLiteral("'none'"));
        QCOMPARE(get(kProxy, "ignore-hosts"), QStringLiteral("['mine.example']"));
    }

    void aSwitchOffAskedDuringTheWriteUndoesIt()
    {
        QTemporaryDir dir;
        auto store = SettingsStore::openFile(dir.filePath(QStringLiteral("settings.ini")));
        set(kProxy, "mode", "'none'");
        QTcpServer core;
        QVERIFY(core.listen(QHostAddress::LocalHost, kHttpPort));
        auto writing = WinProxy::useHttp(store.get());
        auto off = WinProxy::switchOff(store.get()); // pressed while the setting is written
        QCoro::waitFor(std::move(writing));
        QCoro::waitFor(std::move(off));
        QCOMPARE(get(kProxy, "mode"), QStringLiteral("'none'"));
        QVERIFY(!QCoro::waitFor(WinProxy::inForce()));
    }

    // What another program wrote a moment ago is what is read, and a write
    // of one value keeps the others as that program left them.
    void anotherProgramsWritesCount()
    {
        QVERIFY(platform::gnomeproxy::read()); // anything cached is from before
        set(kHttp, "host", "'proxy.corp.example'");
        set(kHttps, "port", "8443");
        const auto values = platform::gnomeproxy::read();
        QVERIFY(values);
        QCOMPARE(values->at("http.host").value_or(""), std::string("'proxy.corp.example'"));
        QCOMPARE(values->at("https.port").value_or(""), std::string("8443"));
        set(kHttp, "host", "'other.example'");
        QVERIFY(platform::gnomeproxy::write({{"http.port", "3128"}, {"https.port", std::nullopt}}));
        QCOMPARE(get(kHttp, "host"), QStringLiteral("'other.example'"));
        QCOMPARE(get(kHttp, "port"), QStringLiteral("3128"));
        QCOMPARE(get(kHttps, "port"), QStringLiteral("0")); // back to its default
    }

    // A value that is not of the key's type, an unknown key or schema is
    // refused; the rest is written.
    void badValuesAreRefused()
    {
        set(kProxy, "mode", "'none'");
        QVERIFY(!platform::gnomeproxy::write({{"http.port", "'text'"},
                                              {"http.nosuchkey", "1"},
                                              {"nosuchchild.port", "1"},
                                              {"mode", "'nosuchmode'"},
                                              {"http.port", "70000"},
                                              {"http.host", "'kept.example'"}}));
        QCOMPARE(get(kHttp, "host"), QStringLiteral("'kept.example'"));
        QCOMPARE(get(kProxy, "mode"), QStringLiteral("'none'"));
    }

    void recoverSwitchesOffOurLeftover()
    {
        set(kHttp, "host", "'127.0.0.1'");
        set(kHttp, "port", "10808");
        set(kProxy, "mode", "'manual'");
        QCoro::waitFor(WinProxy::recover());
        QCOMPARE(get(kProxy, "mode"), QStringLiteral("'none'"));
        // Already off: nothing to do.
        QVERIFY(!QCoro::waitFor(WinProxy::switchOff()));
    }
};

QTEST_GUILESS_MAIN(TestWinProxy)
#include "tst_win_proxy.moc"
