// The account menu's logic against the development backend.
#include "support/devserver_fixture.h"
#include "support/state_fixture.h"
#include "app_state/url_opener.h"
#include "menu_model.h"
#include "user_action.h"
#include "vpn/vpn_controller.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zorvik;
using namespace std::chrono_literals;
using State = VpnController::VpnState;

// Drives MenuModel as the user interface would and checks the texts, item keys and signals that
// come back. The tests get their state, VPN controller and model from menu(), all talking to the
// one backend in server_. A typical test changes the backend through control(), loads the change
// into the state, then compares what the model shows. Actions that return a task are run to their
// end with runVoid, while activate() and openBuy() are followed through the toast signal.
class TestMenuModel : public QObject {
    Q_OBJECT

    DevserverFixture server_;

    // Declaration order matters: members are destroyed from the bottom up, so the model goes
    // before the controller and the state it was built on.
    struct Menu {
        StateFixture state;
        std::unique_ptr<VpnController> vpn;
        std::unique_ptr<MenuModel> model;
    };

    std::unique_ptr<Menu> menu(const char *user, const char *password)
    {
        auto m = std::make_unique<Menu>();
        m->state.start({server_.api()}, server_.caFile(), [](SettingsStore &s) { s.setString("server", "de-1"); });
        // QVERIFY expands to a plain return on failure, which does not compile in a function that
        // returns a pointer, hence the lambda. A failed login is recorded as a test failure, but
        // menu() still goes on to build the model. A null user skips the login and gives a
        // signed-out menu.
        if (user)
            [&] {
                QVERIFY(runVoid(m->state.state->login(QString::fromLatin1(user), QString::fromLatin1(password))).value);
            }();
        VpnTimings t;
        t.startWaitProxy = 5s;
        m->vpn = std::make_unique<VpnController>(*m->state.state, t);
        m->model = std::make_unique<MenuModel>(*m->state.state, *m->vpn);
        return m;
    }

    // An absent key gives a default MenuItem, so a comparison with an expected title or subtitle
    // fails normally instead of reading past the list.
    MenuItem item(MenuModel &model, const QString &key)
    {
        for (const MenuItem &i : model.items())
            if (i.key == key)
                return i;
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(server_.start(true));
        server_.exportCoreEnvironment();
    }
    // Qt Test runs this before each test function and each data row, which matters because tests
    // here change app config, passwords and canned answers on the shared backend.
    void init() { server_.reset(); }

    void statusLines()
    {
        // Signed out, the alert flag is set although the status line is empty, so the two must be
        // read separately.
        auto none = menu(nullptr, nullptr);
        QCOMPARE(none->model->username(), QStringLiteral("-"));
        QCOMPARE(none->model->statusLine(), QString());
        QVERIFY(none->model->statusAlert());

        auto expired = menu("expired", "expired1234");
        QCOMPARE(expired->model->statusLine(), QStringLiteral("بدون اشتراک فعال"));
        QVERIFY(expired->model->statusAlert());
        QCOMPARE(expired->model->primaryLabel(), QStringLiteral("تهیه اشتراک"));

        auto trial = menu("trial", "trial1234");
        // Fixed numbers replace the account fetched at login, so the text doesn't depend on the
        // clock: 18000 seconds are 5 hours, and max_devices 2 gives the two-user part. The long
        // past expire_at of 1 neither raises the alert nor changes the remaining time.
        trial->state.state->updateAccount(Json::parse(R"({"username":"trial","active":true,"is_trial":true,
            "seconds_left":18000,"days_left":0,"max_devices":2,"expire_at":1})"));
        QCOMPARE(trial->model->statusLine(), QStringLiteral("اشتراک هدیه • ۵ ساعت دیگر • ۲ کاربره"));
        QVERIFY(!trial->model->statusAlert());
        QCOMPARE(trial->model->primaryLabel(), QStringLiteral("تمدید / ارتقای اشتراک"));
        // A right-to-left paragraph although it starts with the Latin name.
        QCOMPARE(trial->model->footer(), QChar(0x200F) + QStringLiteral("Zorvik VPN • نسخه ۱.۰.۲۰"));
    }

    void itemConditions()
    {
        auto m = menu("demo", "demo1234");
        MenuModel &model = *m->model;
        // Compares the whole list, so order counts as well as presence, and neither campaigns,
        // referral nor update may show up yet.
        QCOMPARE(model.itemKeys(), (QStringList{"news", "tv", "support", "bypass", "password", "telegram", "signout"}));
        QCOMPARE(item(model, "telegram").title, QStringLiteral("تلگرام وصل است"));

        // Both switches on: campaigns only.
        server_.control("/control/app-config",
                        Json{{"campaigns", Json{{"enabled", true}, {"count", 2}}},
                             {"referral", Json{{"enabled", true}, {"days", 7}}}});
        // The control call changes only the backend; loadAppConfig brings the new switches into
        // the state that the model reads.
        QVERIFY(runVoid(m->state.state->loadAppConfig()).value);
        QVERIFY(model.itemKeys().contains(QStringLiteral("campaigns")));
        QVERIFY(!model.itemKeys().contains(QStringLiteral("referral")));
        QCOMPARE(item(model, "campaigns").subtitle,
                 QStringLiteral("۲ طرح فعال • دعوت دوستان و جایزه‌ها"));

        // Referral alone, without "days": three days.
        server_.control("/control/app-config", Json{{"campaigns", nullptr}, {"referral", Json{{"enabled", true}}}});
        QVERIFY(runVoid(m->state.state->loadAppConfig()).value);
        QCOMPARE(item(model, "referral").subtitle, QStringLiteral("هر دوست که اشتراک بخرد = ۳ روز هدیه"));

        // A newer version with a download: the update item, version as received.
        server_.control("/control/app-config", Json{{"referral", nullptr}, {"latest_version", "1.2.0"}});
        QVERIFY(runVoid(m->state.state->loadAppConfig()).value);
        QCOMPARE(item(model, "update").subtitle, QStringLiteral("نسخه 1.2.0 آماده است"));
        server_.control("/control/app-config", Json{{"latest_version", "1.0.20"}});
    }

    void tvCodeMustHaveSixDigits()
    {
        auto m = menu("demo", "demo1234");
        QSignalSpy approved(m->model.get(), &MenuModel::tvApproved);
        QSignalSpy toasts(m->model.get(), &MenuModel::toast);
        // A true value here means only that the task ran to its end. Five digits are dropped
        // silently: no signal, no toast and no request, which is why lastRequest has no object to
        // return.
        QVERIFY(runVoid(m->model->approveTv(QStringLiteral("12345"))).value);
        QCOMPARE(approved.count(), 0);
        QCOMPARE(toasts.count(), 0);
        QVERIFY(!server_.lastRequest("/v1/tv/approve").is_object());
        // The surrounding spaces don't count, so these eight characters pass as a six-digit code.
        QVERIFY(runVoid(m->model->approveTv(QStringLiteral(" 123456 "))).value);
        QCOMPARE(approved.count(), 1);
        QCOMPARE(toasts[0][0].toString(), QStringLiteral("تلویزیون وارد حساب شد."));
        QCOMPARE(toasts[0][1].toBool(), false);
    }

    // However a user's action fails, one error toast says so; nothing
    // reaches the event loop.
    void failuresBecomeOneToast_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("linkAnswer"); // of /v1/telegram/link, when set
        // Stays true in the telegram rows, so the error there has to come from the server's answer
        // and not from the launcher.
        QTest::addColumn<bool>("launcherOpens");
        QTest::addColumn<QString>("message");
        QTest::newRow("telegram link without an address")
            << "telegram" << QByteArray(R"({"ok":true})") << true << QStringLiteral("پاسخ نامعتبر از سرور (200)");
        QTest::newRow("telegram link to a file")
            << "telegram" << QByteArray("{\"ok\":true,\"url\":\"file:///etc/passwd\"}") << true
            << UserAction::kCannotOpen;
        QTest::newRow("support that nothing opens") << "support" << QByteArray() << false << UserAction::kCannotOpen;
        QTest::newRow("buy link that nothing opens") << "buy" << QByteArray() << false << UserAction::kCannotOpen;
    }
    void failuresBecomeOneToast()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, linkAnswer);
        QFETCH(bool, launcherOpens);
        QFETCH(QString, message);
        auto m = menu("demo", "demo1234");
        if (!linkAnswer.isEmpty())
            server_.control("/control/override",
                            Json{{"path", "/v1/telegram/link"}, {"body", linkAnswer.toStdString()}, {"times", 1}});
        QStringList opened;
        UrlOpener::setLauncher([&](const QUrl &url, UrlOpener::Mode) {
            opened << url.toString();
            return launcherOpens;
        });
        QSignalSpy toasts(m->model.get(), &MenuModel::toast);
        // Buying is not one of the menu's item keys, so it has its own entry point.
        if (key == u"buy")
            m->model->openBuy();
        else
            m->model->activate(key);
        // activate() and openBuy() give the test nothing to wait on, so this keeps the event loop
        // turning until the toast arrives.
        QTRY_COMPARE(toasts.count(), 1);
        UrlOpener::resetLauncher();
        QCOMPARE(toasts[0][0].toString(), message);
        QCOMPARE(toasts[0][1].toBool(), true);
        // A failed action has to clear the busy flag too, not only a successful one.
        QVERIFY(!m->model->busy());
        if (key == u"telegram")
            QVERIFY(opened.isEmpty()); // nothing unsafe was handed on
    }

    void passwordChangeAndForgotMode()
    {
        auto m = menu("volume", "volume1234");
        QSignalSpy saved(m->model.get(), &MenuModel::passwordSaved);
        QSignalSpy toasts(m->model.get(), &MenuModel::toast);
        // The first argument selects the forgotten-password mode. With false the current password
        // is checked, so "wrong" is refused; with true an empty one is accepted. The last call
        // then gives "another1" as the current password, which proves that the forgotten route
        // really changed it, and puts the account's first password back.
        QVERIFY(runVoid(m->model->savePassword(false, QStringLiteral("wrong"), QStringLiteral("another1"))).value);
        QCOMPARE(saved.count(), 0);
        QCOMPARE(toasts.last()[1].toBool(), true); // the backend's refusal, dialog stays
        QVERIFY(runVoid(m->model->savePassword(true, QString(), QStringLiteral("another1"))).value);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(toasts.last()[0].toString(), QStringLiteral("رمز عبور تغییر کرد."));
        QVERIFY(runVoid(m->model->savePassword(false, QStringLiteral("another1"), QStringLiteral("volume1234"))).value);
        QCOMPARE(saved.count(), 2);
    }

    void bypassToastOnlyWhileConnectedAndSignOutTearsDownFirst()
    {
        auto m = menu("demo", "demo1234");
        QSignalSpy toasts(m->model.get(), &MenuModel::toast);
        const bool before = m->state.state->bypassIran();
        // Activating the item flips the setting, whereas setBypass below sets a given value. With
        // no tunnel up there is nothing to reconnect, hence no toast.
        m->model->activate(QStringLiteral("bypass"));
        QCOMPARE(m->state.state->bypassIran(), !before);
        QCOMPARE(toasts.count(), 0);

        QVERIFY(runVoid(m->vpn->connect()).value);
        QCOMPARE(m->vpn->state(), State::Connected);
        m->model->setBypass(before);
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts[0][0].toString(), QStringLiteral("برای اعمال تغییر، یک بار قطع و وصل کنید."));

        // Drops the requests made by login and connect, so the order checked below comes from the
        // sign-out alone.
        server_.clearLog();
        QSignalSpy closed(m->model.get(), &MenuModel::closeRequested);
        QVERIFY(runVoid(m->model->signOut()).value);
        QCOMPARE(m->vpn->state(), State::Disconnected);
        QVERIFY(!m->state.state->signedIn());
        QCOMPARE(closed.count(), 1);
        // The tunnel went down, and its session was released with the token
        // still valid, before the sign-out reached the backend.
        QCOMPARE(server_.order({"/v1/disconnect", "/v1/auth/logout"}),
                 (QStringList{"/v1/disconnect", "/v1/auth/logout"}));
        QCOMPARE(server_.liveSessions("demo"), 0);
    }
};

// The moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestMenuModel)
#include "tst_menu_model.moc"
