// The root object: boot behind the splash, routing, and the exit request.
#include "support/devserver_fixture.h"
#include "support/state_fixture.h"
#include "app_state/url_opener.h"
#include "vpn/vpn_controller.h"
#include "destinations.h"
#include "navigator.h"
#include "zorvik_app.h"

#include <QElapsedTimer>
#include <QQuickWindow>
#include <QTimer>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

using namespace zorvik;
using Route = ZorvikApp::Route;

class TestShell : public QObject {
    Q_OBJECT

    DevserverFixture server_;

    // A root object over a state of the test's own (its settings file).
    std::unique_ptr<ZorvikApp> app(StateFixture &f, bool signIn)
    {
        f.start({server_.api()}, server_.caFile(), [](SettingsStore &s) {
            s.setBool("auto_fanous", true);
            s.setString("server", "de-1");
        });
        if (signIn)
            [&] { QVERIFY(runVoid(f.state->login(QStringLiteral("demo"), QStringLiteral("demo1234"))).value); }();
        auto vpn = std::make_unique<VpnController>(*f.state);
        return std::make_unique<ZorvikApp>(std::move(f.state), std::move(vpn));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(server_.start(true));
        server_.exportCoreEnvironment();
    }

    void splashStaysAtLeastItsMinimum()
    {
        StateFixture f;
        auto root = app(f, false);
        QCOMPARE(root->route(), Route::Splash);
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(root->boot());
        QVERIFY2(clock.elapsed() >= 1190, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(root->booted());
        QCOMPARE(root->route(), Route::Login);
        QCOMPARE(root->version(), QStringLiteral("1.0.20"));

        // A slow boot gets no extra wait: 2.5 s of boot, not 2.5 + 1.2.
        StateFixture g;
        auto slow = app(g, false);
        server_.control(
            "/control/override",
            Json{{"path", "/v1/app-config"}, {"delay_ms", 2500}, {"times", 1}, {"body", Json{{"ok", true}}}});
        clock.restart();
        QCoro::waitFor(slow->boot());
        QVERIFY2(clock.elapsed() >= 2400 && clock.elapsed() < 3500, qPrintable(QString::number(clock.elapsed())));
        server_.control("/control/override/clear");
    }

    // Nothing of the boot runs before the splash is on screen, and the
    // splash lasts its minimum from its first frame; a window that never
    // draws holds the boot back no longer than the cap.
    void bootBeginsOnceTheSplashIsShown()
    {
        QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
        StateFixture f;
        auto root = app(f, false);
        root->minimumSplash = std::chrono::milliseconds(700);
        QQuickWindow window;
        window.resize(200, 200);
        root->watchWindow(&window);
        QElapsedTimer sinceFrame;
        connect(&window, &QQuickWindow::frameSwapped, this, [&] {
            if (!sinceFrame.isValid())
                sinceFrame.start();
        });
        server_.clearLog();
        QCoro::Task<void> boot = root->boot();
        QTest::qWait(400);
        QCOMPARE(server_.count("/v1/app-config"), 0);
        QVERIFY(!root->booted());
        window.show();
        QCoro::waitFor(std::move(boot));
        QVERIFY(sinceFrame.isValid());
        QVERIFY2(sinceFrame.elapsed() >= 690, qPrintable(QString::number(sinceFrame.elapsed())));
        QVERIFY(root->booted());
        QCOMPARE(server_.count("/v1/app-config"), 1);

        StateFixture g;
        auto other = app(g, false);
        other->minimumSplash = std::chrono::milliseconds(0);
        other->firstFrameCap = std::chrono::milliseconds(300);
        QQuickWindow hidden;
        other->watchWindow(&hidden);
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(other->boot());
        QVERIFY(other->booted());
        QVERIFY2(clock.elapsed() >= 290 && clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }

    void routesFollowTheState()
    {
        StateFixture f;
        auto root = app(f, true);
        root->minimumSplash = std::chrono::milliseconds(0);
        QCoro::waitFor(root->boot());
        QCOMPARE(root->route(), Route::Home);

        QSignalSpy routes(root.get(), &ZorvikApp::routeChanged);
        server_.control("/control/app-config", Json{{"min_version", "1.0.21"}});
        QCoro::waitFor(root->state().loadAppConfig());
        QCOMPARE(root->route(), Route::Update);
        QVERIFY(routes.count() >= 1);

        // No download address: the button opens support (Telegram while no chat screen exists).
        QStringList opened;
        UrlOpener::setLauncher([&](const QUrl &url, UrlOpener::Mode) {
            opened << url.toString();
            return true;
        });
        server_.control("/control/app-config", Json{{"download", nullptr}});
        QCoro::waitFor(root->state().loadAppConfig());
        root->openDownload();
        QTRY_COMPARE(opened, QStringList{"https://t.me/Qelmar_bot"});
        server_.control("/control/app-config",
                        Json{{"download",
                              Json{{"windows",
                                    "https:/"
                                    "/zorvik.example/setup.exe"}}}});
        QCoro::waitFor(root->state().loadAppConfig());
        opened.clear();
        root->openDownload();
        QCOMPARE(opened, QStringList{"https://zorvik.example/setup.exe"});
        UrlOpener::resetLauncher();

        server_.control("/control/app-config", Json{{"min_version", "1.0.20"}});
        QCoro::waitFor(root->state().loadAppConfig());
        QCOMPARE(root->route(), Route::Home);
        QCoro::waitFor(root->state().logout());
        QCOMPARE(root->route(), Route::Login); // no navigation needed
        server_.control("/control/app-config", Json{{"min_version", "1.0.0"}});
    }

    void closingWhileConnectedDisconnectsFirst()
    {
        StateFixture f;
        auto root = app(f, true);
        root->minimumSplash = std::chrono::milliseconds(0);
        QCoro::waitFor(root->boot());
        QWindow window;
        window.show();
        root->watchWindow(&window);
        QCoro::waitFor(root->vpn().connect());
        QCOMPARE(root->vpn().state(), VpnController::VpnState::Connected);
        const QString sid = *root->vpn().sessionId();
        server_.clearLog();

        window.close();
        QVERIFY(window.isVisible()); // held open while the tunnel goes down
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 15000);
        QCOMPARE(root->vpn().state(), VpnController::VpnState::Disconnected);
        QTRY_COMPARE(server_.lastRequest("/v1/disconnect")["body"]["session_id"],
                     toStdString(sid)); // in the background

        // Disconnected: the window closes at once.
        QWindow idle;
        idle.show();
        StateFixture g;
        auto other = app(g, false);
        other->watchWindow(&idle);
        idle.close();
        QVERIFY(!idle.isVisible());
    }

    // The close that lets the window go is the application's end, once,
    // also when taking the connection down needed no wait at all (a connect
    // whose answer has not come is given up at once, within the close).
    void aClosedWindowEndsTheApplicationOnce_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("idle") << "idle";
        QTest::newRow("connecting") << "connecting";
        QTest::newRow("connected") << "connected";
    }

    void aClosedWindowEndsTheApplicationOnce()
    {
        QFETCH(QString, when);
        StateFixture f;
        auto root = app(f, when != u"idle");
        root->minimumSplash = std::chrono::milliseconds(0);
        QCoro::waitFor(root->boot());
        QWindow window;
        window.show();
        root->watchWindow(&window);
        QSignalSpy ended(root.get(), &ZorvikApp::windowClosed);
        server_.clearLog();
        if (when == u"connected") {
            QCoro::waitFor(root->vpn().connect());
            QCOMPARE(root->vpn().state(), VpnController::VpnState::Connected);
        } else if (when == u"connecting") {
            server_.control("/control/override",
                            Json{{"path", "/v1/connect"}, {"delay_ms", 3000}, {"pass", true}, {"times", 1}});
            root->vpn().connect(); // left to run
            QTRY_COMPARE(root->vpn().state(), VpnController::VpnState::Connecting);
            QTRY_VERIFY(server_.lastRequest("/v1/connect").contains("body"));
        }

        window.close();
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 15000);
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(root->vpn().state(), VpnController::VpnState::Disconnected);
        // A second close (the quit's own, say) is no second end.
        window.show();
        window.close();
        QTest::qWait(100);
        QCOMPARE(ended.count(), 1);
        server_.control("/control/override/clear");
    }

    void accountActionsPushTheirScreensThroughTheNavigator()
    {
        StateFixture f;
        auto root = app(f, true);
        Navigator *nav = Navigator::instance();
        // A host that shows "support" and knows nothing else; the support
        // screen is closed a moment later.
        QStringList asked;
        QObject host;
        connect(nav, &Navigator::openRequested, &host, [&](const QString &name, const QVariantMap &, int token) {
            asked << name;
            if (name != u"support")
                nav->failed(token);
            else
                QTimer::singleShot(200, &host, [nav, token] { nav->closed(token); });
        });
        QStringList opened;
        UrlOpener::setLauncher([&](const QUrl &url, UrlOpener::Mode) {
            opened << url.toString();
            return true;
        });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(runVoid(Destinations::openSupport(root->state())).value);
        QVERIFY(clock.elapsed() >= 190); // waited for the screen to close
        QCOMPARE(asked, QStringList{"support"});
        QVERIFY(opened.isEmpty()); // shown in the app, not in the browser
        // A screen the host does not have: the purchase bot opens instead.
        QVERIFY(runVoid(Destinations::openBuy(root->state())).value);
        UrlOpener::resetLauncher();
        QCOMPARE(asked, (QStringList{"support", "buy"}));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(nav->depth(), 0);
    }

    void foregroundIsReportedOncePerReturn()
    {
        StateFixture f;
        auto root = app(f, false);
        QSignalSpy back(root.get(), &ZorvikApp::foreground);
        root->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(back.count(), 0);
        root->applicationStateChanged(Qt::ApplicationInactive);
        root->applicationStateChanged(Qt::ApplicationHidden);
        QCOMPARE(back.count(), 0);
        root->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(back.count(), 1);
        root->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(back.count(), 1);
    }
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
