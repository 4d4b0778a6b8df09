// The tray's state, tooltip and menu against the development backend and
// the real core: they follow every change of the connection, act through
// the power button's rule, and tell the user when a connection ends on its
// own.
#include "support/devserver_fixture.h"
#include "support/state_fixture.h"
#include "home_model.h"
#include "model_context.h"
#include "tray_model.h"
#include "vpn/vpn_controller.h"
#include "zorvik_platform/process.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstdlib>

using namespace zorvik;
using namespace std::chrono_literals;
using Status = TrayModel::Status;
using Action = TrayModel::Action;

// The tests of this class drive a tray model from three sides: its own trigger(), the VPN
// controller, and the development server's /control/ paths. Apart from icons(), which only renders
// images, each test builds a fresh set of objects with tray() and reads back status, menu texts,
// tooltip and signals. Changes of the connection arrive through the event loop, so a test waits
// with QTRY_ macros before it compares. The server is shared by the whole class, and init() resets
// it before each test.
class TestTrayModel : public QObject {
    Q_OBJECT

    DevserverFixture server_;

    // Members are destroyed in reverse order: the tray model goes first, then the controller it is
    // attached to, then the state both were built from. Reordering them would leave references to
    // a destroyed object.
    struct Tray {
        StateFixture state;
        std::unique_ptr<VpnController> vpn;
        std::unique_ptr<TrayModel> tray;
        // A failed check leaves no tunnel behind for the next test.
        ~Tray()
        {
            // waitFor() runs the event loop until the disconnect has finished, while all members
            // still exist. The pointer is null if an exception left tray() before the controller
            // was made.
            if (vpn)
                QCoro::waitFor(vpn->disconnect());
        }
    };

    // A null user gives a signed-out tray, and the password is then not read. The tray model is
    // made before the login and before the controller, so it has to cope with both arriving later;
    // attach() comes last.
    std::unique_ptr<Tray> tray(const char *user, const char *password)
    {
        auto t = std::make_unique<Tray>();
        t->state.start({server_.api()}, server_.caFile(), [&](SettingsStore &s) {
            s.setBool("auto_fanous", true);
            s.setString("server", "de-1");
        });
        t->tray = std::make_unique<TrayModel>(*t->state.state);
        if (user)
            [&] {
                // QVERIFY returns without a value, which a function returning a pointer cannot do,
                // hence the lambda. A failed login leaves only the lambda: the test is marked
                // failed and the Tray is still built to the end.
                QVERIFY(runVoid(t->state.state->login(QString::fromLatin1(user), QString::fromLatin1(password))).value);
            }();
        VpnTimings timings;
        timings.ping = 1s;
        timings.startWaitProxy = 5s;
        t->vpn = std::make_unique<VpnController>(*t->state.state, timings);
        t->tray->attach(t->vpn.get());
        return t;
    }

    // Flattens the menu to one string per item, so that a single comparison covers order, wording
    // and the enabled state. A disabled item gets " (off)" appended.
    static QStringList texts(const TrayModel &tray)
    {
        QStringList out;
        for (const auto &item : tray.items())
            out << item.text + (item.enabled ? QString() : QStringLiteral(" (off)"));
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // When this check fails, Qt Test skips the test functions of the class.
        QVERIFY(server_.start(true));
        server_.exportCoreEnvironment();
    }
    void init()
    {
        // Tests compare absolute request counts, such as one call of /v1/connect, so each has to
        // begin with a reset server. The heartbeat interval is set after the reset, anew for each
        // test.
        server_.reset();
        server_.control("/control/heartbeat-interval", Json{{"seconds", 1}});
    }

    void signedOutOffersOnlyOpenAndQuit()
    {
        auto t = tray(nullptr, nullptr);
        QCOMPARE(t->tray->status(), Status::SignedOut);
        QCOMPARE(texts(*t->tray), (QStringList{"نمایش پنجره", "خروج"}));
        QCOMPARE(t->tray->tooltip(), QStringLiteral("Zorvik VPN\nوارد حساب نشده‌اید"));
        t->tray->trigger(Action::Power); // not in the menu: does nothing
        // Gives a request sent by mistake time to reach the server; without the wait a count of 0
        // would prove little.
        QTest::qWait(300);
        QCOMPARE(server_.count("/v1/connect"), 0);

        // Signing in changes the menu at once.
        QSignalSpy changed(t->tray.get(), &TrayModel::changed);
        QVERIFY(runVoid(t->state.state->login(QStringLiteral("demo"), QStringLiteral("demo1234"))).value);
        QVERIFY(changed.count() >= 1);
        QCOMPARE(t->tray->status(), Status::Disconnected);
        QCOMPARE(texts(*t->tray), (QStringList{"نمایش پنجره", "اتصال", "خروج"}));
    }

    void followsConnectRestrictAndDisconnect()
    {
        auto t = tray("demo", "demo1234");
        QCOMPARE(t->tray->status(), Status::Disconnected);
        QCOMPARE(t->tray->tooltip(), QStringLiteral("Zorvik VPN\nقطع است"));

        QList<Status> seen;
        QStringList whileDisconnecting;
        // Transient states can pass between two polls of a QTRY_ macro, so they are collected from
        // the signal itself. Repeated signals with an unchanged status add one entry only, and the
        // menu texts kept are those of the last signal sent while disconnecting.
        connect(t->tray.get(), &TrayModel::changed, this, [&] {
            if (seen.isEmpty() || seen.last() != t->tray->status())
                seen << t->tray->status();
            if (t->tray->status() == Status::Disconnecting)
                whileDisconnecting = texts(*t->tray);
        });
        // The tray's own connect item: the power button's path.
        t->tray->trigger(Action::Power);
        QTRY_COMPARE_WITH_TIMEOUT(t->tray->status(), Status::Connected, 15000);
        // Had the tray signalled while it was still Disconnected, that status would stand first
        // here.
        QCOMPARE(seen.first(), Status::Connecting);
        QCOMPARE(t->tray->tooltip(), QStringLiteral("Zorvik VPN\nمتصل به «فرانکفورت ۱»"));
        QCOMPARE(texts(*t->tray), (QStringList{"نمایش پنجره", "قطع اتصال", "خروج"}));
        QCOMPARE(server_.count("/v1/connect"), 1);

        // Traffic ticks and heartbeats change nothing the tray shows.
        QSignalSpy idle(t->tray.get(), &TrayModel::changed);
        // At a heartbeat interval of one second, 2.5 seconds span at least two beats. The spy is
        // made after Connected was reached, so it counts nothing from the connect itself.
        QTest::qWait(2500);
        QCOMPARE(idle.count(), 0);

        // The restriction is set at the server during a running connection and has to reach the
        // tray without any action on this side. Sending null lifts it again.
        server_.control("/control/restrict", Json{{"restrict", Json{{"telegram_only", true}}}});
        QTRY_COMPARE_WITH_TIMEOUT(t->tray->status(), Status::Restricted, 10000);
        QCOMPARE(t->tray->tooltip(), QStringLiteral("Zorvik VPN\nمتصل به «فرانکفورت ۱» در حالت محدود"));
        server_.control("/control/restrict", Json{{"restrict", nullptr}});
        QTRY_COMPARE_WITH_TIMEOUT(t->tray->status(), Status::Connected, 10000);

        t->tray->trigger(Action::Power);
        QTRY_COMPARE_WITH_TIMEOUT(t->tray->status(), Status::Disconnected, 10000);
        QVERIFY(seen.contains(Status::Disconnecting));
        // Under way, the item says so and cannot be picked.
        QCOMPARE(whileDisconnecting, (QStringList{"نمایش پنجره", "در حال قطع اتصال… (off)", "خروج"}));
        QTRY_COMPARE(server_.liveSessions("demo"), 0); // released in the background
        QVERIFY(t->tray->lastMessage().isEmpty());     // the user asked for all of it
    }

    void connectingCanBeCalledOff()
    {
        auto t = tray("demo", "demo1234");
        // The answer to the connect request is held back for 1500 ms, which leaves time to cancel
        // while it is under way. The wait of 2000 ms further down outlasts that delay, so the late
        // answer has come in before the live sessions are counted.
        server_.control("/control/override", Json{{"path", "/v1/connect"}, {"pass", true}, {"delay_ms", 1500}});
        t->tray->trigger(Action::Power);
        QTRY_COMPARE(t->tray->status(), Status::Connecting);
        QCOMPARE(texts(*t->tray), (QStringList{"نمایش پنجره", "لغو اتصال", "خروج"}));
        // The same action means connect, call off or disconnect, depending on the status at the
        // moment it is triggered.
        t->tray->trigger(Action::Power);
        QTRY_COMPARE_WITH_TIMEOUT(t->tray->status(), Status::Disconnected, 10000);
        server_.control("/control/override/clear");
        QTest::qWait(2000); // the late answer is released, not used
        QCOMPARE(t->tray->status(), Status::Disconnected);
        QCOMPARE(server_.liveSessions("demo"), 0);
    }

    void withoutSubscriptionTheBuyDialogComesUp()
    {
        auto t = tray("expired", "expired1234");
        // Makes sure the login worked; a signed-out tray would ignore the action for another
        // reason.
        QVERIFY(t->state.state->account());
        // The home model is never handed to the tray. Both know only the same state and
        // controller, so the request for the buy dialog has to travel through those.
        HomeModel home(*t->state.state, *t->vpn, HomeModel::Timings{});
        QSignalSpy shown(t->tray.get(), &TrayModel::showWindowRequested);
        QSignalSpy buy(&home, &HomeModel::buyDialogRequested);
        t->tray->trigger(Action::Power);
        // There is no wait before these two checks: both signals must be out by the time trigger()
        // returns.
        QCOMPARE(shown.count(), 1);
        QCOMPARE(buy.count(), 1);
        QTest::qWait(300);
        QCOMPARE(server_.count("/v1/connect"), 0);
        QCOMPARE(t->tray->status(), Status::Disconnected);
    }

    void anEndNobodyAskedForIsAnnounced()
    {
        auto t = tray("demo", "demo1234");
        // The spy starts before the first connect and lives through both endings, so a message on
        // connecting would break the counts of 1 and 2 below.
        QSignalSpy messages(t->tray.get(), &TrayModel::message);
        QCoro::waitFor(t->vpn->connect());
        QCOMPARE(t->tray->status(), Status::Connected);
        server_.control("/control/stop-session",
                        Json{{"username", "demo"}, {"reason", "fair_use"}, {"message", "حجم تمام شد"}});
        QTRY_COMPARE_WITH_TIMEOUT(t->tray->status(), Status::Disconnected, 5000);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("Zorvik VPN"));
        QCOMPARE(messages.at(0).at(1).toString(), QStringLiteral("حجم تمام شد"));

        QCoro::waitFor(t->vpn->connect());
        QCOMPARE(t->tray->status(), Status::Connected);
        // pid() is empty without a core, so it may be dereferenced only because Connected was
        // checked just before. No server message exists for this ending, and the controller's own
        // text is expected.
        platform::terminateProcess(*t->vpn->core().pid()); // the tunnel dies
        QTRY_COMPARE_WITH_TIMEOUT(t->tray->status(), Status::Disconnected, 5000);
        QCOMPARE(messages.count(), 2);
        QCOMPARE(t->tray->lastMessage(), VpnController::kTunnelLost);
    }

    // The status travels as an int, so the column needs no metatype for the enum. Signed-out has
    // no row because it has no dot; icons() uses it as the contrast.
    void icons_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QColor>("dot");
        QTest::newRow("disconnected") << int(Status::Disconnected) << QColor(0x94, 0xA3, 0xB8);
        QTest::newRow("connecting") << int(Status::Connecting) << QColor(0x22, 0xD3, 0xEE);
        QTest::newRow("disconnecting") << int(Status::Disconnecting) << QColor(0x22, 0xD3, 0xEE);
        QTest::newRow("connected") << int(Status::Connected) << QColor(0x22, 0xC5, 0x5E);
        QTest::newRow("restricted") << int(Status::Restricted) << QColor(0xF5, 0x9E, 0x0B);
    }
    void icons()
    {
        QFETCH(int, status);
        QFETCH(QColor, dot);
        for (const int size : {16, 32, 64}) {
            const QImage image = TrayModel::icon(Status(status), size);
            QCOMPARE(image.size(), QSize(size, size));
            // The centre of the status dot in the lower corner.
            const int at = size - int(size * 0.23);
            QCOMPARE(QColor(image.pixel(at, at)).name(), dot.name());
            // Without a sign-in there is no dot.
            const QImage plain = TrayModel::icon(Status::SignedOut, size);
            QVERIFY(plain.pixel(at, at) != image.pixel(at, at));
            // The product's mark behind it: the shield's blue, in grey while
            // not protected.
            const QRgb shield = image.pixel(size / 2, size / 4);
            // The opacity check has to come first: a fully transparent pixel has red and blue both
            // 0 and would pass as grey below.
            QVERIFY2(qAlpha(shield) > 180, qPrintable(QString::number(qAlpha(shield))));
            if (Status(status) == Status::SignedOut || Status(status) == Status::Disconnected)
                QVERIFY2(std::abs(qRed(shield) - qBlue(shield)) < 24, qPrintable(QColor(shield).name()));
            else
                QVERIFY2(qBlue(shield) > qRed(shield) + 80, qPrintable(QColor(shield).name()));
        }
    }
};

// No GUI application is created; QImage and QColor work without one, so no display is needed.
QTEST_GUILESS_MAIN(TestTrayModel)
#include "tst_tray_model.moc"
