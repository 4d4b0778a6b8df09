// Sign-in and the account actions against the development backend.
#include "app_state/url_opener.h"
#include "destinations.h"
#include "navigator.h"
#include "support/devserver_fixture.h"
#include "support/state_fixture.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

using namespace zorvik;

class TestAccountActions : public QObject {
    Q_OBJECT

    DevserverFixture server_;
    QStringList opened_;

    std::unique_ptr<StateFixture> started()
    {
        auto f = std::make_unique<StateFixture>();
        f->start({server_.api()}, server_.caFile());
        return f;
    }

    void signIn(StateFixture &f, const char *user = "demo", const char *password = "demo1234")
    {
        QVERIFY(runVoid(f.state->login(QString::fromLatin1(user), QString::fromLatin1(password))).value);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(server_.start());
        UrlOpener::setLauncher([this](const QUrl &url, UrlOpener::Mode) {
            opened_ << url.toString();
            return true;
        });
    }

    void cleanupTestCase() { UrlOpener::resetLauncher(); }

    void init()
    {
        opened_.clear();
        server_.control("/control/override/clear");
        server_.clearLog();
    }

    // A token that could break the request's headers is never taken.
    void unusableTokensAreRefusedAtSignIn_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("line break") << QStringLiteral("tok\r\nX-Injected: 1");
        QTest::newRow("empty") << QString();
        QTest::newRow("space") << QStringLiteral("tok en");
    }
    void unusableTokensAreRefusedAtSignIn()
    {
        QFETCH(QString, token);
        server_.control(
            "/control/override",
            Json{{"path", "/v1/auth/login"},
                 {"times", 1},
                 {"body", Json{{"ok", true}, {"token", toStdString(token)}, {"account", Json{{"username", "demo"}}}}}});
        auto f = started();
        const auto out = runVoid(f->state->login(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(out.error);
        QCOMPARE(out.error->code, QStringLiteral("bad_response"));
        QVERIFY(!f->state->signedIn());
        QVERIFY(!f->state->api().token());
        QVERIFY(!f->state->account());
    }

    void signOutLeavesNothingOfTheUser()
    {
        auto f = started();
        signIn(*f);
        QVERIFY(runVoid(f->state->loadSupportUnread()).value);
        QCOMPARE(f->state->supportUnread(), 1); // the demo account's unread reply
        f->state->settings().flush();
        // The settings file holds the account: its owner's only.
        QCOMPARE(QFileInfo(f->settingsPath()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        QVERIFY(runVoid(f->state->logout()).value);
        QCOMPARE(f->state->supportUnread(), 0);
        QVERIFY(!f->state->account());
        f->restart();
        QVERIFY(!f->state->signedIn()); // a restart stays signed out
        QVERIFY(!f->state->account());
    }

    void forbiddenSignsOut()
    {
        auto f = started();
        signIn(*f);
        server_.control("/control/override",
                        Json{{"path", "/v1/me"},
                             {"status", 403},
                             {"times", 1},
                             {"body", Json{{"ok", false}, {"code", "banned"}, {"message", "x"}}}});
        QVERIFY(runTask(f->state->refreshMe()).value);
        QVERIFY(!f->state->signedIn());
        f->restart();
        QVERIFY(!f->state->signedIn());
    }

    void botLinksAreEncoded()
    {
        QCOMPARE(AppState::botLink(QStringLiteral("Qelmar_bot"), QStringLiteral("zv_a+b&c #d")),
                 QStringLiteral("https://t.me/Qelmar_bot?start=zv_a%2Bb%26c%20%23d"));
        QCOMPARE(AppState::botLink(QStringLiteral("Qelmar_bot"), QString()), QStringLiteral("https://t.me/Qelmar_bot"));
    }

    void loginNormalisesTheUsernameOnly()
    {
        auto f = started();
        QSignalSpy changes(f->state.get(), &AppState::changed);
        QVERIFY(runVoid(f->state->login(QStringLiteral("  DeMo \t"), QStringLiteral("demo1234"))).value);
        const Json sent = server_.lastRequest("/v1/auth/login")["body"];
        QCOMPARE(sent["username"], "demo");
        QCOMPARE(sent["password"], "demo1234");
        QCOMPARE(sent["device_id"], "w-00000000-0000-4000-8000-000000000001");
        QCOMPARE(sent["device_name"], "TEST-PC");
        QCOMPARE(sent["platform"], "windows");
        // Members in the order of the sign-in body.
        QStringList keys;
        for (auto it = sent.begin(); it != sent.end(); ++it)
            keys << toQString(it.key());
        QCOMPARE(keys, (QStringList{"username", "password", "device_id", "device_name", "platform"}));
        QVERIFY(f->state->signedIn());
        QCOMPARE(f->state->account()->username(), QStringLiteral("demo"));
        QVERIFY(changes.count() >= 1);

        // The account is cached and the token kept protected: a new start is signed in.
        f->state->settings().flush();
        QVERIFY(f->reopenSettings()->getString("account")->contains("\"username\":\"demo\""));
        QVERIFY(!f->reopenSettings()->contains("token"));
        const auto token = f->state->api().token();
        f->restart();
        QVERIFY(f->state->signedIn());
        QCOMPARE(f->state->api().token(), token);
        QCOMPARE(f->state->account()->username(), QStringLiteral("demo"));
        QCoro::waitFor(f->state->logout());
    }

    void registrationSendsThePasswordAsTyped()
    {
        auto f = started();
        const auto message = runTask(f->state->registerAccount(QStringLiteral("  NewUser "),
                                                               QStringLiteral("  pass word "), QStringLiteral("   ")));
        QVERIFY(message.value);
        QVERIFY(message.value->has_value());
        const Json sent = server_.lastRequest("/v1/auth/register")["body"];
        QCOMPARE(sent["username"], "newuser");
        QCOMPARE(sent["password"], "  pass word ");
        QVERIFY(!sent.contains("referrer")); // only spaces: not sent
        QVERIFY(f->state->signedIn());
        QVERIFY(f->state->account()->isTrial());

        auto other = started();
        const auto referred = runTask(other->state->registerAccount(QStringLiteral("friend1"), QStringLiteral("x12345"),
                                                                    QStringLiteral("  ZVDEMO ")));
        QVERIFY(referred.value);
        QCOMPARE(server_.lastRequest("/v1/auth/register")["body"]["referrer"], "ZVDEMO");

        // A failed registration reaches the caller with the backend's code and message.
        auto third = started();
        const auto taken =
            runTask(third->state->registerAccount(QStringLiteral("demo"), QStringLiteral("x"), QString()));
        QVERIFY(taken.error);
        QCOMPARE(taken.error->code, QStringLiteral("taken"));
        QVERIFY(!third->state->signedIn());
    }

    void signInWithoutTextTokenStoresNothing()
    {
        server_.control(
            "/control/override",
            Json::parse(R"({"path":"/v1/auth/login","body":{"ok":true,"token":5,"account":{"username":"x"}}})"));
        auto f = started();
        const auto out = runVoid(f->state->login(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(out.error);
        QCOMPARE(out.error->code, QStringLiteral("bad_response"));
        QVERIFY(!f->state->signedIn());
        QVERIFY(!f->state->account());
    }

    void refreshMeKeepsTheUserThroughAnOutage()
    {
        auto f = started();
        signIn(*f);
        server_.control("/control/account", Json::parse(R"({"username":"demo","account":{"max_devices":3}})"));
        QCOMPARE(QCoro::waitFor(f->state->refreshMe()), true);
        QCOMPARE(f->state->account()->maxDevices(), 3);

        server_.control(
            "/control/override",
            Json::parse(R"({"path":"/v1/me","status":503,"body":"<html>down</html>","content_type":"text/html"})"));
        QCOMPARE(QCoro::waitFor(f->state->refreshMe()), true);
        QVERIFY(f->state->signedIn());
        QCOMPARE(f->state->account()->maxDevices(), 3);

        server_.control("/control/override",
                        Json::parse(R"({"path":"/v1/me","status":401,"body":{"ok":false,"code":"unauthorized"}})"));
        QCOMPARE(QCoro::waitFor(f->state->refreshMe()), false);
        QVERIFY(!f->state->signedIn());
        QVERIFY(!f->state->account());
        f->state->settings().flush();
        QVERIFY(!f->reopenSettings()->contains("account"));
        server_.control("/control/account", Json::parse(R"({"username":"demo","account":{"max_devices":2}})"));
    }

    void refreshMeWithNoAnswerAtAll()
    {
        auto f = std::make_unique<StateFixture>();
        f->exchangeTimeout = std::chrono::milliseconds(1500);
        f->start({server_.api()}, server_.caFile());
        signIn(*f);
        // No response at all (status 0): the user stays signed in.
        server_.control("/control/override", Json::parse(R"({"path":"/v1/me","hang":true})"));
        QCOMPARE(QCoro::waitFor(f->state->refreshMe()), true);
        QVERIFY(f->state->signedIn());
        QCOMPARE(server_.lastRequest("/v1/me")["authorization"], true);
    }

    void resetPasswordSignsIn()
    {
        auto f = started();
        const auto sent = runTask(f->state->forgotPassword(QStringLiteral(" Demo ")));
        QVERIFY(sent.value);
        QCOMPARE(server_.lastRequest("/v1/auth/forgot")["body"]["username"], "demo");
        const std::string code = server_.control("/control/reset-code", Json{{"username", "demo"}})["code"];
        QCOMPARE(code.size(), size_t(6));

        const auto reset = runTask(f->state->resetPassword(
            QStringLiteral("demo"), QStringLiteral(" ") + toQString(code) + " ", QStringLiteral("fresh-pass-1")));
        QVERIFY(reset.value);
        const Json body = server_.lastRequest("/v1/auth/reset")["body"];
        QCOMPARE(body["password"], "");
        QCOMPARE(body["code"], code);
        QCOMPARE(body["new_password"], "fresh-pass-1");
        QVERIFY(f->state->signedIn());
        QCOMPARE(f->state->account()->username(), QStringLiteral("demo"));

        // Put the demo password back for the other tests.
        QVERIFY(runVoid(f->state->changePassword(QStringLiteral("fresh-pass-1"), QStringLiteral("demo1234"))).value);
        const auto wrong = runVoid(f->state->changePassword(QStringLiteral("nope"), QStringLiteral("x")));
        QVERIFY(wrong.error);
        QCOMPARE(wrong.error->code, QStringLiteral("wrong_password"));

        // A bot that cannot deliver, and a user without Telegram.
        server_.control("/control/bot", Json{{"fail", true}});
        const auto undelivered = runTask(f->state->forgotPassword(QStringLiteral("demo")));
        QVERIFY(undelivered.error);
        QCOMPARE(undelivered.error->code, QStringLiteral("tg_failed"));
        server_.control("/control/bot", Json{{"fail", false}});
        server_.control("/control/account", Json::parse(R"({"username":"trial","account":{"telegram_linked":false}})"));
        const auto unlinked = runTask(f->state->forgotPassword(QStringLiteral("trial")));
        QVERIFY(unlinked.error);
        QCOMPARE(unlinked.error->code, QStringLiteral("no_telegram"));
        server_.control("/control/account", Json::parse(R"({"username":"trial","account":{"telegram_linked":true}})"));

        // Asking again at once is refused by the bot.
        const auto soon = runTask(f->state->forgotPassword(QStringLiteral("demo")));
        QVERIFY(soon.error);
        QCOMPARE(soon.error->code, QStringLiteral("too_soon"));
    }

    void signOutWhileTheBackendIsUnreachable()
    {
        auto f = std::make_unique<StateFixture>();
        f->start({server_.api()}, server_.caFile(), [](SettingsStore &s) {
            s.setBool("auto_fanous", true);
            s.setString("server", "de-1");
            s.setStringList("favorites", {"nl-1"});
        });
        signIn(*f);
        QVERIFY(runVoid(f->state->loadServers()).value);
        QVERIFY(!f->state->groups().isEmpty());
        server_.control(
            "/control/override",
            Json::parse(R"({"path":"/v1/auth/logout","status":502,"body":"bad gateway","content_type":"text/html"})"));
        QSignalSpy changes(f->state.get(), &AppState::changed);
        QVERIFY(runVoid(f->state->logout()).value);
        QVERIFY(!f->state->signedIn());
        QVERIFY(!f->state->account());
        QVERIFY(f->state->groups().isEmpty());
        QVERIFY(f->state->fanousGroups().isEmpty());
        QCOMPARE(changes.count(), 1);
        // Kept across sign-out.
        QCOMPARE(f->state->serverId(), QStringLiteral("de-1"));
        QCOMPARE(f->state->favorites(), QStringList{"nl-1"});
        QVERIFY(!f->reopenSettings()->contains("account"));
    }

    void buyLinkAndItsFallback()
    {
        auto f = started();
        // Signed out: the buy link needs a token, so the bot link is used.
        QVERIFY(runVoid(f->state->openBuyBot()).value);
        QCOMPARE(opened_, QStringList{"https://t.me/Qelmar_bot?start=zv_"});

        signIn(*f);
        opened_.clear();
        QVERIFY(runVoid(Destinations::openBuy(*f->state)).value); // no window: the bot path
        QCOMPARE(opened_, QStringList{"https://t.me/Qelmar_bot?start=buy_demo"});

        // The buy link failing: the bot named by the app configuration, with the username.
        server_.control("/control/app-config", Json::parse(R"({"bot_username":"ZorvikShopBot"})"));
        QCoro::waitFor(f->state->loadAppConfig());
        server_.control("/control/override", Json::parse(R"({"path":"/v1/buy-link","body":{"ok":true}})"));
        opened_.clear();
        QVERIFY(runVoid(f->state->openBuyBot()).value);
        QCOMPARE(opened_, QStringList{"https://t.me/ZorvikShopBot?start=zv_demo"});
        server_.control("/control/app-config", Json::parse(R"({"bot_username":"Qelmar_bot"})"));
    }

    void navigatorHook()
    {
        auto f = started();
        signIn(*f);
        QStringList asked;
        bool available = false;
        // The window's side of the navigator: shows a screen (closed again
        // at once) or has none of that name.
        Navigator *nav = Navigator::instance();
        QObject host;
        connect(nav, &Navigator::openRequested, &host, [&](const QString &name, const QVariantMap &, int token) {
            asked << name;
            if (available)
                QTimer::singleShot(0, &host, [nav, token] { nav->closed(token); });
            else
                QTimer::singleShot(0, &host, [nav, token] { nav->failed(token); });
        });
        QVERIFY(runVoid(Destinations::openBuy(*f->state)).value);
        QCOMPARE(asked, QStringList{"buy"});
        QCOMPARE(opened_.size(), 1); // screen not there yet: the bot link

        available = true;
        opened_.clear();
        QVERIFY(runVoid(Destinations::openSupport(*f->state)).value);
        QCOMPARE(asked.last(), QStringLiteral("support"));
        QVERIFY(opened_.isEmpty());
        QTRY_VERIFY(!server_.lastRequest("/v1/support/unread").is_null()); // reloaded after the chat closed

        available = false;
        QVERIFY(runVoid(Destinations::openSupport(*f->state)).value);
        QCOMPARE(opened_, QStringList{"https://t.me/Qelmar_bot"});
        server_.control("/control/app-config",
                        Json{{"support_url",
                              "https:/"
                              "/t.me/ZorvikSupport"}});
        QCoro::waitFor(f->state->loadAppConfig());
        opened_.clear();
        f->state->openSupportTelegram();
        QCOMPARE(opened_, QStringList{"https://t.me/ZorvikSupport"});
        server_.control("/control/app-config", Json::parse(R"({"support_url":null})"));
    }

    void otherActions()
    {
        auto f = started();
        signIn(*f);
        QVERIFY(runVoid(f->state->linkTelegram()).value);
        QCOMPARE(opened_.size(), 1);
        QVERIFY(opened_[0].startsWith("https://t.me/Qelmar_bot?start=link_"));

        const auto tv = runTask(f->state->tvApprove(QStringLiteral("123456")));
        QCOMPARE(tv.value, QStringLiteral("تلویزیون وارد حساب شد."));
        QCOMPARE(server_.lastRequest("/v1/tv/approve")["body"]["code"], "123456");
        QVERIFY(runTask(f->state->tvApprove(QStringLiteral("12"))).error);

        QVERIFY(runVoid(f->state->setPassword(QStringLiteral("demo1234"))).value);
        QCOMPARE(server_.lastRequest("/v1/auth/set-password")["body"]["new_password"], "demo1234");

        QSignalSpy changes(f->state.get(), &AppState::changed);
        f->state->setBypassIran(false);
        QCOMPARE(changes.count(), 1);
        f->state->settings().flush();
        QCOMPARE(f->reopenSettings()->getBool("bypass_iran"), false);

        // The account members of other responses arrive through updateAccount.
        f->state->updateAccount(Json::parse(R"({"username":"demo","max_devices":5})"));
        QCOMPARE(f->state->account()->maxDevices(), 5);
        f->state->updateAccount(Json::array()); // not an object: the account stays
        QCOMPARE(f->state->account()->maxDevices(), 5);
    }

    void onlyWebAndTelegramAddressesAreOpened_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://zorvik.example/pay" << true;
        QTest::newRow("http") << "http://zorvik.example/" << true;
        QTest::newRow("telegram app") << "tg://resolve?domain=Qelmar_bot" << true;
        QTest::newRow("telegram link") << "https://t.me/Qelmar_bot" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("program") << "ms-msdt:/id PCWDiagnostic" << false;
        QTest::newRow("no scheme") << "zorvik.example/pay" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("https without host") << "https:///etc" << false;
    }
    void onlyWebAndTelegramAddressesAreOpened()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        bool threw = false;
        try {
            AppState::openUrl(address);
        } catch (const OpenUrlError &) {
            threw = true;
        }
        QCOMPARE(threw, !opened);
        QCOMPARE(opened_.size(), opened ? 1 : 0);
    }

    void declinedOpenIsRetriedThenReported()
    {
        QList<UrlOpener::Mode> modes;
        UrlOpener::setLauncher([&](const QUrl &, UrlOpener::Mode mode) {
            modes << mode;
            return false;
        });
        bool threw = false;
        try {
            AppState::openUrl(QStringLiteral("https://zorvik.example/"));
        } catch (const OpenUrlError &) {
            threw = true;
        }
        QVERIFY(threw);
        QCOMPARE(modes,
                 (QList<UrlOpener::Mode>{UrlOpener::Mode::ExternalApplication, UrlOpener::Mode::PlatformDefault}));
        UrlOpener::setLauncher([this](const QUrl &url, UrlOpener::Mode) {
            opened_ << url.toString();
            return true;
        });
    }
};

QTEST_GUILESS_MAIN(TestAccountActions)
#include "tst_account_actions.moc"
