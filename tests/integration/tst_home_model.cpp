// The home screen's logic: layout, texts, banners and dialogs from the
// state and the controller, and the power button, server choice and error
// handling against the development backend and the real core.
#include "support/devserver_fixture.h"
#include "support/state_fixture.h"
#include "home_model.h"
#include "navigator.h"
#include "vpn/vpn_controller.h"

#include <QDateTime>
#include "common/latency.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zorvik;
using namespace std::chrono_literals;
using State = VpnController::VpnState;

// Drives HomeModel against the development backend, with a real AppState and VpnController
// underneath. Most tests build that stack with home(), act on the model, the controller or the
// state, and then compare texts, signal counts and the requests the backend logged. Backend
// behaviour is changed through control endpoints: overrides for refusals and delays, restrict for
// the limited mode. The backend is shared by the whole class and reset by init(), so counts start
// fresh in each test, while state, controller and model belong to one test.
class TestHomeModel : public QObject {
    Q_OBJECT

    DevserverFixture server_;

    // The order of the members matters: the model is built on the controller and the state, and
    // the controller on the state. Members are destroyed in reverse order, so the model goes first
    // and the state last.
    struct Home {
        StateFixture state;
        std::unique_ptr<VpnController> vpn;
        std::unique_ptr<HomeModel> model;
    };

    // Builds a stack that is ready to be checked: settings stored, account signed in, first
    // refresh over. A null user skips the sign-in. serverId becomes the stored choice, and ping is
    // the controller's ping interval, which a test raises when repeated measurements would disturb
    // it.
    std::unique_ptr<Home> home(const char *user, const char *password, const char *serverId = "de-1",
                               std::chrono::milliseconds ping = 1s)
    {
        auto h = std::make_unique<Home>();
        h->state.start({server_.api()}, server_.caFile(), [&](SettingsStore &s) {
            s.setBool("auto_fanous", true);
            s.setString("server", serverId);
        });
        // QVERIFY leaves the enclosing function with a plain return, which a function returning a
        // pointer cannot hold, so the check sits in a lambda. A failed sign-in marks the test as
        // failed but leaves only the lambda; home() still goes on and returns a Home.
        if (user)
            [&] {
                QVERIFY(runVoid(h->state.state->login(QString::fromLatin1(user), QString::fromLatin1(password))).value);
            }();
        // Just these two values differ from the VpnTimings defaults.
        VpnTimings t;
        t.ping = ping;
        t.startWaitProxy = 5s;
        h->vpn = std::make_unique<VpnController>(*h->state.state, t);
        h->model = std::make_unique<HomeModel>(*h->state.state, *h->vpn, HomeModel::Timings{});
        // Its first refresh (account, catalogue) has landed.
        [&] { QTRY_VERIFY(!h->model->refreshing()); }();
        return h;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Qt Test runs no test function when initTestCase() fails, so a backend that does not
        // start ends the run here instead of failing test after test.
        QVERIFY(server_.start(true));
        server_.exportCoreEnvironment();
    }
    // Qt Test calls this before each test function, and for data-driven ones before each row.
    void init() { server_.reset(); }

    // The rows pin two conditions that must both hold for the wide layout: a width of at least
    // 800, and a width strictly above 1.25 times the height. 799x300 passes the ratio (799 against
    // 375) but is too narrow. 800x639 is wide because 639 * 1.25 = 798.75, and 800x640 is not
    // because the limit is then exactly 800.
    void layoutChoice_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("wide");
        QTest::newRow("900x800") << 900.0 << 800.0 << false; // 900 is not above 1000
        QTest::newRow("1280x720") << 1280.0 << 720.0 << true;
        QTest::newRow("799x300") << 799.0 << 300.0 << false;
        QTest::newRow("800x639") << 800.0 << 639.0 << true;
        QTest::newRow("800x640") << 800.0 << 640.0 << false; // exactly 1.25 times
        QTest::newRow("460x860") << 460.0 << 860.0 << false;
    }
    void layoutChoice()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, wide);
        QCOMPARE(HomeModel::wideLayout(width, height), wide);
    }

    // Both sides of each limit: 1 to 399 is Success, 400 to 999 is Warning, 1000 and up is Danger.
    // Zero, the -1 of a timeout and a missing measurement are Danger as well, so a low number
    // alone does not mean a good connection.
    void latencyClasses_data()
    {
        QTest::addColumn<int>("ms"); // -2: never measured
        QTest::addColumn<int>("expected");
        QTest::newRow("none") << -2 << int(latency::Danger);
        QTest::newRow("timeout") << -1 << int(latency::Danger);
        QTest::newRow("0") << 0 << int(latency::Danger);
        QTest::newRow("1") << 1 << int(latency::Success);
        QTest::newRow("399") << 399 << int(latency::Success);
        QTest::newRow("400") << 400 << int(latency::Warning);
        QTest::newRow("999") << 999 << int(latency::Warning);
        QTest::newRow("1000") << 1000 << int(latency::Danger);
    }
    void latencyClasses()
    {
        QFETCH(int, ms);
        QFETCH(int, expected);
        // The int column cannot hold an empty optional, so -2 stands for one and is turned into
        // nullopt here. -1 is passed on as a real value.
        QCOMPARE(HomeModel::latencyClass(ms == -2 ? std::nullopt : std::optional<int>(ms)), expected);
    }

    // Units are rounded down: 3599 s is 59 whole minutes and 7199 s is still one hour. Below 60 s
    // the text is "just now", and so it is for a start time in the future, as when the two clocks
    // disagree.
    void connectedSince_data()
    {
        QTest::addColumn<qint64>("ago");
        QTest::addColumn<QString>("text");
        QTest::newRow("59 s") << qint64(59) << QStringLiteral("همین الان");
        QTest::newRow("60 s") << qint64(60) << QStringLiteral("۱ دقیقه است وصل است");
        QTest::newRow("3599 s") << qint64(3599) << QStringLiteral("۵۹ دقیقه است وصل است");
        QTest::newRow("3600 s") << qint64(3600) << QStringLiteral("۱ ساعت است وصل است");
        QTest::newRow("7199 s") << qint64(7199) << QStringLiteral("۱ ساعت است وصل است");
        QTest::newRow("clock ahead") << qint64(-500) << QStringLiteral("همین الان");
    }
    void connectedSince()
    {
        QFETCH(qint64, ago);
        QFETCH(QString, text);
        // A fixed time keeps the rows independent of the real clock.
        const qint64 now = 1'800'000'000;
        QCOMPARE(HomeModel::connectedSince(now - ago, now), text);
        // A start time of 0 means there is none and gives an empty text, not a span counted from
        // 1970.
        QCOMPARE(HomeModel::connectedSince(0, now), QString());
    }

    // The limit for "soon" is inclusive: 259200 s is exactly 3 * 86400. A running trial gives no
    // reason even with 60 s left, and an inactive account with expire_at 0 gives none either,
    // since nothing has expired.
    void renewReason_data()
    {
        QTest::addColumn<QByteArray>("account");
        QTest::addColumn<QString>("reason");
        QTest::newRow("never expires") << QByteArray(R"({"active":false,"is_trial":false,"expire_at":0})") << "";
        QTest::newRow("exactly three days")
            << QByteArray(R"({"active":true,"expire_at":99,"seconds_left":259200})") << "soon";
        QTest::newRow("one second more") << QByteArray(R"({"active":true,"expire_at":99,"seconds_left":259201})") << "";
        QTest::newRow("trial over") << QByteArray(R"({"active":false,"is_trial":true,"expire_at":99})") << "trial_over";
        QTest::newRow("trial running") << QByteArray(
            R"({"active":true,"is_trial":true,"expire_at":99,"seconds_left":60})")
                                       << "";
        QTest::newRow("expired") << QByteArray(R"({"active":false,"expire_at":99})") << "expired";
    }
    // Feeds account data straight into the state, so the rows need no matching accounts on the
    // backend. Rows with a reason go on to check how long a closed banner stays closed.
    void renewReason()
    {
        QFETCH(QByteArray, account);
        QFETCH(QString, reason);
        StateFixture f;
        f.start({server_.api()}, server_.caFile());
        VpnController vpn(*f.state);
        HomeModel model(*f.state, vpn, HomeModel::Timings{});
        // The first refresh has to be over before the account is set by hand, or an answer still
        // on its way could land between updateAccount() and the comparison.
        QTRY_VERIFY(!model.refreshing());
        QCOMPARE(model.renewReason(), QString()); // nobody signed in
        f.state->updateAccount(Json::parse(account.toStdString()));
        QCOMPARE(model.renewReason(), reason);
        if (reason.isEmpty())
            return;
        // Closed for this expiry; back once the expiry changes.
        model.closeRenewBanner();
        QCOMPARE(model.renewReason(), QString());
        Json changed = Json::parse(account.toStdString());
        // Only expire_at moves, from 99 to 100. The banner returning shows that closing it is
        // remembered for one expiry value and not for the reason.
        changed["expire_at"] = 100;
        f.state->updateAccount(changed);
        QCOMPARE(model.renewReason(), reason);
        // A new home screen forgets the closed-for value.
        model.closeRenewBanner();
        HomeModel again(*f.state, vpn, HomeModel::Timings{});
        QCOMPARE(again.renewReason(), reason);
        // Lets the second model's own refresh end before the test's objects are destroyed.
        QTRY_VERIFY(!again.refreshing());
    }

    // The refresh every start makes shows no indicator; one the user pulled
    // for shows it until it has landed.
    void onlyAPulledRefreshShowsItsIndicator()
    {
        // The 600 ms delay on the catalogue keeps a refresh running long enough for the checks
        // made right after its start.
        server_.control("/control/override", Json{{"path", "/v1/servers"}, {"pass", true}, {"delay_ms", 600}});
        auto h = home("demo", "demo1234");
        QVERIFY(!h->model->pullRefreshing());
        h->model->startRefresh();
        QVERIFY(h->model->refreshing());
        // The refresh is running at this point, so the indicator must depend on who started it and
        // not on refreshing() alone.
        QVERIFY(!h->model->pullRefreshing());
        QTRY_VERIFY(!h->model->refreshing());
        h->model->pullRefresh();
        QVERIFY(h->model->pullRefreshing());
        QTRY_VERIFY_WITH_TIMEOUT(!h->model->refreshing(), 5000);
        QVERIFY(!h->model->pullRefreshing());
        server_.control("/control/override/clear");
    }

    void cardsFollowTheAccount()
    {
        // No server id is given, so the card starts on home()'s default, de-1; the German texts
        // below belong to it.
        auto h = home("volume", "volume1234");
        HomeModel &m = *h->model;
        // A used-up volume plan is not good and says so.
        QVERIFY(!m.subscriptionGood());
        QCOMPARE(m.subscriptionValue(), QStringLiteral("حجم تمام شد"));
        QCOMPARE(m.buyLabel(), QStringLiteral("تهیه اشتراک"));
        QVERIFY(!m.unlimitedUsage());
        QCOMPARE(m.statusTitle(), QStringLiteral("اتصال"));
        QCOMPARE(m.statusSubtitle(), QStringLiteral("برای اتصال کلیک کنید"));
        QCOMPARE(m.glow(), 1.0);
        QCOMPARE(m.versionText(), QStringLiteral("V.۱.۰.۲۰"));
        // A chosen server: its country name and name.
        QVERIFY(!m.serverAutomatic());
        QCOMPARE(m.serverCaption(), QStringLiteral("آلمان"));
        QCOMPARE(m.serverTitle(), QStringLiteral("فرانکفورت ۱"));
        QCOMPARE(m.serverDescription(), QStringLiteral("پرسرعت"));
        QCOMPARE(m.serverFlag(), QStringLiteral("de"));
        // The card is read straight after selectServer(), with no wait in between, so the model
        // has to follow the state at once and not after a request.
        h->state.state->selectServer(QStringLiteral("smart"));
        QVERIFY(m.serverShowsSmartIcon());
        QCOMPARE(m.serverCaption(), QStringLiteral("سرور هوشمند"));
        QCOMPARE(m.serverTitle(), QStringLiteral("بهترین سرور خودکار"));
        QCOMPARE(m.serverDescription(), QString());

        // The fanous tier: its own captions and the amber border.
        h->state.state->selectServer(QStringLiteral("f1"));
        QVERIFY(m.serverFanous());
        QCOMPARE(m.serverCaption(), QStringLiteral("فانوس · ترکیه"));
        QCOMPARE(m.serverTitle(), QStringLiteral("استانبول"));
        h->state.state->selectServer(QStringLiteral("fsmart"));
        QCOMPARE(m.serverCaption(), QStringLiteral("فانوس هوشمند"));
        QCOMPARE(m.serverTitle(), QStringLiteral("بهترین سرور خودکار"));
        QVERIFY(m.serverShowsSmartIcon());

        // A second, independent stack with a good subscription, for the other side of the same
        // texts: the button offers a renewal where the used-up plan offered a purchase.
        auto demo = home("demo", "demo1234");
        QVERIFY(demo->model->subscriptionGood());
        QCOMPARE(demo->model->buyLabel(), QStringLiteral("تمدید"));
        QCOMPARE(demo->model->devicesValue(), QStringLiteral("۲"));
    }

    // The check for a subscription comes before any connection attempt: the dialog is asked for
    // once, no connect request reaches the backend and the controller never leaves Disconnected.
    void powerWithoutSubscriptionOpensTheBuyDialog()
    {
        auto h = home("expired", "expired1234");
        QSignalSpy buy(h->model.get(), &HomeModel::buyDialogRequested);
        QVERIFY(runVoid(h->model->onPower()).value);
        QCOMPARE(buy.count(), 1);
        QCOMPARE(server_.count("/v1/connect"), 0);
        QCOMPARE(h->vpn->state(), State::Disconnected);
        const BuyDialogInfo dialog = h->model->buyDialog();
        QCOMPARE(dialog.daysLeft, QStringLiteral("۰"));
        QCOMPARE(dialog.text,
                 QStringLiteral("اشتراک شما به پایان رسیده است. با تهیه اشتراک بدون محدودیت حجم ادامه دهید."));

        // Never subscribed: the invitation.
        h->state.state->updateAccount(Json::parse(R"({"active":false,"is_trial":false,"expire_at":0})"));
        QCOMPARE(
            h->model->buyDialog().text,
            QStringLiteral(
                "برای اتصال، اشتراک تهیه کنید. همه‌ی پلن‌ها حجم نامحدود دارند."));
    }

    void eachNewErrorIsReportedOnce()
    {
        auto h = home("demo", "demo1234");
        QSignalSpy toasts(h->model.get(), &HomeModel::toast);
        QSignalSpy fairUse(h->model.get(), &HomeModel::fairUseDialogRequested);
        // The override answers two requests, one for each connect() below. A third attempt would
        // get the backend's normal answer.
        server_.control("/control/override",
                        Json{{"path", "/v1/connect"},
                             {"status", 403},
                             {"times", 2},
                             {"body", Json{{"ok", false}, {"code", "fair_use"}, {"message", "مصرف زیاد"}}}});
        QCoro::waitFor(h->vpn->connect());
        QCOMPARE(h->vpn->errorCode(), std::optional<QString>(QStringLiteral("fair_use")));
        QCOMPARE(fairUse.count(), 1);
        // The signal carries the backend's own message, which the dialog is to show.
        QCOMPARE(fairUse[0][0].toString(), QStringLiteral("مصرف زیاد"));
        // The same error again on any later notice: nothing new.
        Q_EMIT h->vpn->changed();
        Q_EMIT h->vpn->changed();
        QCOMPARE(fairUse.count(), 1);
        // A new attempt clears it first; the same refusal is reported again.
        QCoro::waitFor(h->vpn->connect());
        QCOMPARE(fairUse.count(), 2);
        // This refusal has its own dialog, so it must not show up as a toast too.
        QCOMPARE(toasts.count(), 0);
        server_.control("/control/override/clear");
    }

    // Runs three refusals with changing bodies, since the dialog is put together from whatever the
    // error body holds and from the account where the body is silent.
    void deviceLimitDialogReadsTheErrorBody()
    {
        auto h = home("demo", "demo1234");
        QSignalSpy limit(h->model.get(), &HomeModel::deviceLimitDialogRequested);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // The list mixes good and odd entries: one is a string, one has no name and one has a
        // number for its name. The string is dropped, so four entries become three; the missing
        // name becomes an empty text and 42 becomes "42".
        Json body = Json::parse(R"({"ok":false,"code":"device_limit","message":"پر است","max_devices":1,
            "devices":[{"name":"LAPTOP-1","platform":"windows"},"skipped",{"platform":"android"},{"name":42}]})");
        // The same now goes into deviceLimitDialog(), so the device is exactly 3600 s old there
        // and reads as one hour, however long the request took.
        body["devices"][0]["since"] = now - 3600;
        server_.control("/control/override",
                        Json{{"path", "/v1/connect"}, {"status", 409}, {"times", 1}, {"body", body}});
        QCoro::waitFor(h->vpn->connect());
        QCOMPARE(limit.count(), 1);
        DeviceLimitInfo dialog = h->model->deviceLimitDialog(now);
        // The body's 1 is used although the demo account itself allows 2. The offer of a
        // multi-user plan goes with this single-user limit and is gone at 2.
        QCOMPARE(dialog.n, 1);
        QVERIFY(dialog.multiUserLink);
        QVERIFY(dialog.text.startsWith(QStringLiteral("اشتراک شما ۱ کاربره است")));
        const QList<DeviceEntry> &devices = dialog.devices;
        QCOMPARE(devices.size(), 3);
        QCOMPARE(devices[0].name, QStringLiteral("LAPTOP-1"));
        QVERIFY(devices[0].windows);
        QCOMPARE(devices[0].since, QStringLiteral("۱ ساعت است وصل است"));
        QCOMPARE(devices[1].name, QString());
        QVERIFY(!devices[1].windows);
        QCOMPARE(devices[1].since, QString());
        QCOMPARE(devices[2].name, QStringLiteral("42"));

        // max_devices 2 wins over the account's own count; no purchase link.
        body["max_devices"] = 2;
        server_.control("/control/override",
                        Json{{"path", "/v1/connect"}, {"status", 409}, {"times", 1}, {"body", body}});
        QCoro::waitFor(h->vpn->connect());
        dialog = h->model->deviceLimitDialog(now);
        QCOMPARE(dialog.n, 2);
        QVERIFY(!dialog.multiUserLink);

        // Without max_devices: the account's count (2 for demo).
        body.erase("max_devices");
        body.erase("devices");
        body["message"] = "پر است ۲";
        server_.control("/control/override",
                        Json{{"path", "/v1/connect"}, {"status", 409}, {"times", 1}, {"body", body}});
        QCoro::waitFor(h->vpn->connect());
        dialog = h->model->deviceLimitDialog(now);
        QCOMPARE(dialog.n, 2);
        QVERIFY(dialog.devices.isEmpty());
        // One signal for each of the three refusals, although the code was the same each time.
        QCOMPARE(limit.count(), 3);
        server_.control("/control/override/clear");
    }

    // Follows one controller through four situations: disconnected, connected with the same
    // choice, connected with a new choice, and going down. The later counts rely on clearLog()
    // being called right after the first connection.
    void pickServerReconnectsOnlyForANewChoiceWhileConnected()
    {
        auto h = home("demo", "demo1234");
        QString next;
        int opened = 0;
        // Stands in for the servers sheet: picks `next`, then closes.
        Navigator *nav = Navigator::instance();
        // The model is the connection's context object, so the connection ends with it. Without
        // that the shared Navigator would keep a lambda that refers to this test's local
        // variables.
        connect(nav, &Navigator::openRequested, h->model.get(),
                [&, nav](const QString &name, const QVariantMap &, int token) {
                    QCOMPARE(name, QStringLiteral("servers"));
                    ++opened;
                    if (!next.isEmpty())
                        h->state.state->selectServer(next);
                    // The choice is made before closed() reports the sheet gone, so it is already
                    // in the state when pickServer() carries on. The token tells which opening
                    // this close belongs to.
                    nav->closed(token);
                });

        // Disconnected: a new choice connects nothing.
        next = QStringLiteral("de-2");
        QVERIFY(runVoid(h->model->pickServer()).value);
        QCOMPARE(server_.count("/v1/connect"), 0);

        // Connects on de-2, the choice just made while disconnected. Picking de-2 again below is
        // therefore no change.
        QVERIFY(runVoid(h->model->onPower()).value);
        QCOMPARE(h->vpn->state(), State::Connected);
        QCOMPARE(h->model->statusTitle(), QStringLiteral("متصل"));
        QCOMPARE(h->model->glow(), 1.6);
        server_.clearLog();

        // The same choice: nothing happens.
        next = QStringLiteral("de-2");
        QVERIFY(runVoid(h->model->pickServer()).value);
        QCOMPARE(server_.count("/v1/connect"), 0);

        // Another one: one disconnect and one connect, on the new server.
        next = QStringLiteral("nl-1");
        QVERIFY(runVoid(h->model->pickServer()).value);
        QCOMPARE(h->vpn->state(), State::Connected);
        // Both counts are read from one snapshot of the log, so they describe the same moment.
        const Json log = server_.log();
        QCOMPARE(DevserverFixture::countOf(log, "/v1/disconnect"), 1);
        QCOMPARE(DevserverFixture::countOf(log, "/v1/connect"), 1);
        QCOMPARE(h->vpn->serverId(), std::optional<QString>(QStringLiteral("nl-1")));
        QCOMPARE(h->model->serverTitle(), QStringLiteral("آمستردام"));
        // One for each pickServer() call, including the two that led to no request.
        QCOMPARE(opened, 3);

        // While it goes down, the power button does nothing.
        auto down = h->vpn->disconnect();
        // disconnect() has been started but not waited for, and the state is already
        // Disconnecting. That gives the window in which the power button is pressed.
        QCOMPARE(h->vpn->state(), State::Disconnecting);
        QCOMPARE(h->model->statusSubtitle(), QString());
        QVERIFY(runVoid(h->model->onPower()).value);
        QVERIFY(runVoid(std::move(down)).value);
        // Leaves time for a connect request that a wrongly accepted press would have sent.
        QTest::qWait(200);
        QCOMPARE(h->vpn->state(), State::Disconnected);
        // The one request is the earlier change to nl-1; the log has not been cleared since.
        QCOMPARE(server_.count("/v1/connect"), 1);
    }

    // The core's once-a-second figures re-evaluate the traffic figures and
    // nothing else on the screen.
    void aConnectedTickReachesOnlyTheTrafficFigures()
    {
        // With a ping interval of 60 s no second measurement falls into the counting window, where
        // its result would count as a change.
        auto h = home("demo", "demo1234", "de-1", 60s);
        QVERIFY(runVoid(h->model->onPower()).value);
        QCOMPARE(h->vpn->state(), State::Connected);
        // The first measurement has to be in, and the short wait after it lets trailing notices
        // pass, before the spies are attached. Otherwise start-up changes would be counted as
        // ticks.
        QTRY_VERIFY_WITH_TIMEOUT(h->vpn->pingMs().has_value() && !h->vpn->pinging(), 5000);
        QTest::qWait(300);
        HomeModel *m = h->model.get();
        QSignalSpy traffic(m, &HomeModel::trafficChanged);
        QSignalSpy connection(m, &HomeModel::connectionChanged);
        QSignalSpy subscription(m, &HomeModel::subscriptionChanged);
        QSignalSpy card(m, &HomeModel::serverChanged);
        QSignalSpy banners(m, &HomeModel::bannersChanged);
        // 3.2 s has room for about three ticks. Two are enough for the check, so a tick that falls
        // just outside the window does not fail the test.
        QTest::qWait(3200);
        QVERIFY2(traffic.count() >= 2, qPrintable(QString::number(traffic.count())));
        // Counts cannot be negative, so a sum of 0 proves that each of the four is 0.
        QCOMPARE(connection.count() + subscription.count() + card.count() + banners.count(), 0);
        // A real change still reaches its area.
        auto down = h->vpn->disconnect();
        QVERIFY(connection.count() >= 1);
        QVERIFY(runVoid(std::move(down)).value);
        QCOMPARE(h->model->statusTitle(), QStringLiteral("اتصال"));
    }

    // With the automatic choice the card has two faces. Disconnected it shows the smart icon;
    // connected it shows the name and flag of the server in use, while the caption still says that
    // the choice is automatic.
    void automaticChoiceShowsTheServerInUse()
    {
        auto h = home("demo", "demo1234", "smart");
        QVERIFY(h->model->serverShowsSmartIcon());
        QVERIFY(runVoid(h->model->onPower()).value);
        QCOMPARE(h->vpn->state(), State::Connected);
        QVERIFY(!h->model->serverShowsSmartIcon());
        // The name is optional and is dereferenced here only after the Connected check above has
        // passed.
        QCOMPARE(h->model->serverTitle(), *h->vpn->serverName());
        QCOMPARE(h->model->serverFlag(), h->vpn->serverCountry().value_or(QString()));
        QCOMPARE(h->model->serverCaption(), QStringLiteral("سرور هوشمند"));
        // The latency text needs a measurement, which arrives some time after the connection is
        // up.
        QTRY_VERIFY_WITH_TIMEOUT(h->vpn->pingMs().has_value(), 5000);
        QVERIFY(h->model->serverLatency().endsWith(QStringLiteral("ms")));
        QVERIFY(runVoid(h->vpn->disconnect()).value);
    }

    // Builds its own stack instead of using home(), because it needs short intervals and has to
    // destroy the model while the state and the controller live on.
    void pollsForegroundAndCleanUp()
    {
        StateFixture f;
        f.start({server_.api()}, server_.caFile());
        QVERIFY(runVoid(f.state->login(QStringLiteral("demo"), QStringLiteral("demo1234"))).value);
        VpnController vpn(*f.state);
        // The query reads this variable through a reference, so changing it is seen at the next
        // check. It is declared before the model and so outlives it.
        bool otherVpn = false;
        auto model = std::make_unique<HomeModel>(*f.state, vpn, HomeModel::Timings{300ms, 300ms});
        model->setOtherVpnQuery([&] { return otherVpn; });
        QTRY_VERIFY(!model->refreshing());
        QVERIFY(!model->showOtherVpn());

        // Another VPN comes up: the banner shows at the next check, until closed.
        otherVpn = true;
        QTRY_VERIFY_WITH_TIMEOUT(model->showOtherVpn(), 2000);
        model->closeOtherVpnBanner();
        // otherVpn is still true here: closing the banner hides it although the other VPN is still
        // up.
        QVERIFY(!model->showOtherVpn());

        // The support count is polled.
        server_.clearLog();
        // A second request is what shows polling; a single one could come from a one-time load.
        QTRY_VERIFY_WITH_TIMEOUT(server_.count("/v1/support/unread") >= 2, 3000);

        // Back in the foreground: account, news, support and configuration.
        server_.clearLog();
        model->onForeground();
        // The configuration request serves as the sign that the foreground work has gone out; the
        // others are then read from one snapshot. The support count may be above 1, because the
        // 300 ms poll goes on beside it.
        QTRY_VERIFY_WITH_TIMEOUT(server_.count("/v1/app-config") == 1, 3000);
        const Json log = server_.log();
        QCOMPARE(DevserverFixture::countOf(log, "/v1/me"), 1);
        QCOMPARE(DevserverFixture::countOf(log, "/v1/announcements"), 1);
        QVERIFY(DevserverFixture::countOf(log, "/v1/support/unread") >= 1);

        // Gone: no more polling.
        model.reset();
        // Requests sent just before the model went away may still arrive, so they get 100 ms
        // before the log is cleared. The 800 ms after that would hold at least two polls.
        QTest::qWait(100);
        server_.clearLog();
        QTest::qWait(800);
        QCOMPARE(server_.count("/v1/support/unread"), 0);
    }

    // Closing the news also marks the announcements as read in the state, at once and without a
    // wait. The body is checked to be free of line breaks.
    void closingTheNewsClearsTheBadge()
    {
        auto h = home("demo", "demo1234");
        QTRY_VERIFY(h->model->hasNews());
        QVERIFY(h->state.state->unreadAnnouncements() > 0);
        QVERIFY(!h->model->newsBody().contains(u'\n'));
        h->model->closeNews();
        QVERIFY(!h->model->hasNews());
        QCOMPARE(h->state.state->unreadAnnouncements(), 0);
    }

    void eachNoticeIsToastedOnce()
    {
        // A one-second heartbeat lets changes of the restriction be noticed well within the 10 s
        // limits below. It is set before connecting and put back to 60 at the end.
        server_.control("/control/heartbeat-interval", Json{{"seconds", 1}});
        auto h = home("demo", "demo1234");
        QSignalSpy toasts(h->model.get(), &HomeModel::toast);
        QVERIFY(runVoid(h->model->onPower()).value);
        QCOMPARE(h->vpn->state(), State::Connected);
        server_.control("/control/restrict", Json{{"restrict", Json{{"telegram_only", true}}}});
        QTRY_VERIFY_WITH_TIMEOUT(toasts.count() >= 1, 10000);
        QCOMPARE(toasts[0][0].toString(),
                 QStringLiteral("حالت محدود فعال شد: فقط تلگرام باز می‌شود."));
        // The second argument tells an error toast from a plain one; a notice is plain.
        QCOMPARE(toasts[0][1].toBool(), false);
        QVERIFY(!h->vpn->notice()); // taken, so it shows once
        // Both conditions are asked for together, so the test goes on only once the connection is
        // up in the limited mode.
        QTRY_VERIFY_WITH_TIMEOUT(h->model->restricted() && h->model->connected(), 10000);
        // A further changed() must not repeat the toast, since the model took the notice out of
        // the controller when it showed it.
        Q_EMIT h->vpn->changed();
        QCOMPARE(toasts.count(), 1);
        server_.control("/control/restrict", Json{{"restrict", nullptr}});
        QTRY_VERIFY_WITH_TIMEOUT(toasts.count() >= 2, 10000);
        QCOMPARE(toasts[1][0].toString(), QStringLiteral("حالت محدود برداشته شد؛ اتصال به حالت عادی برگشت."));
        QTRY_VERIFY_WITH_TIMEOUT(!h->model->restricted() && h->model->connected(), 10000);
        QCOMPARE(toasts.count(), 2);
        QVERIFY(runVoid(h->vpn->disconnect()).value);
        server_.control("/control/heartbeat-interval", Json{{"seconds", 60}});
    }
};

// The class and its Q_OBJECT live in a source file and not in a header, so the code moc generates
// for it is included below.
QTEST_MAIN(TestHomeModel)
#include "tst_home_model.moc"
