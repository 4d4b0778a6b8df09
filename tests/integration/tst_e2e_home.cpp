// The real client on the home screen, driven through its inspector, with
// the development backend and the real cores: connect, watch the session,
// and the dialogs that stop a connection.
#include "support/client_fixture.h"
#include "support/devserver_fixture.h"
#include "support/state_fixture.h"
#include "vpn/tunnel_settings.h"

#include <QNetworkProxy>
#include <QtTest>

namespace {
// Pulls bytes through the client's tunnel (its SOCKS port), one request
// after another, for as long as it lives.
class Download {
public:
    // Starts the first request at once, so the tunnel has to be up before an object is made.
    explicit Download(const QString &url)
        : url_(url)
    {
        // The port constant comes from the client's own sources, so this request enters the tunnel
        // where other programs' traffic would.
        nam_.setProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), zorvik::kSocksPort));
        next();
    }
    qint64 received() const { return received_; }

private:
    void next()
    {
        QNetworkReply *reply = nam_.get(QNetworkRequest(QUrl(url_)));
        // Counts the bytes as they arrive, so received() grows during a request, and empties the
        // reply so that a large body does not pile up in memory.
        QObject::connect(reply, &QNetworkReply::readyRead, reply,
                         [this, reply] { received_ += reply->readAll().size(); });
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            // The reply is still emitting its signal here, so it can only be deleted later, from
            // the event loop.
            reply->deleteLater();
            // An error ends the chain. When the tunnel goes down under a running request, the
            // download stops there and does not retry without end.
            if (reply->error() == QNetworkReply::NoError)
                next();
        });
    }
    QString url_;
    // Parent of the replies: a request still running when the Download goes out of scope is
    // deleted with it.
    QNetworkAccessManager nam_;
    qint64 received_ = 0;
};
} // namespace

// Each case starts a client of its own and drives it by object name through the inspector, while
// server_ shows what the client really sent. The backend is shared, but init() puts it back before
// each case and each data row, so the cases can use the seeded accounts without regard to one
// another.
class TestE2eHome : public QObject {
    Q_OBJECT

    DevserverFixture server_;

private Q_SLOTS:
    void initTestCase() { QVERIFY(server_.start(true)); }
    void init()
    {
        server_.reset();
        // Has to follow the reset, which would put the interval back to 60 s. With a beat each
        // second, orders such as a stopped session reach the client well within the waits of the
        // cases.
        server_.control("/control/heartbeat-interval", zorvik::Json{{"seconds", 1}});
    }

    // Follows one session from the power button and back: the tunnel comes up, the system proxy is
    // set, clock and speed move, then all of it is undone.
    void connectWatchAndDisconnect()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QCOMPARE(client.text(QStringLiteral("statusTitle")), QStringLiteral("اتصال"));
        QVERIFY(client.connectTunnel());
        QCOMPARE(client.text(QStringLiteral("statusSubtitle")), QStringLiteral("برای قطع اتصال بزنید"));
        // Connected, a screen reader can name every control (the ping chip too).
        QTRY_VERIFY(client.shown(QStringLiteral("pingChip")));
        QCOMPARE(client.unnamedControls(), QString());
        // The session's system proxy points at the core.
        const QString gnome = QStringLiteral("org.gnome.system.proxy");
        // The settings are printed in GVariant text form, so the single quotes are part of the
        // value.
        QCOMPARE(client.proxySetting(gnome, QStringLiteral("mode")), QStringLiteral("'manual'"));
        QCOMPARE(client.proxySetting(gnome + QStringLiteral(".http"), QStringLiteral("host")),
                 QStringLiteral("'127.0.0.1'"));

        // The clock runs.
        const QString first = client.text(QStringLiteral("sessionClock"));
        QTRY_VERIFY_WITH_TIMEOUT(client.text(QStringLiteral("sessionClock")) != first, 3000);

        // Real traffic through the tunnel shows in the download box.
        Download download(QStringLiteral("http://download.zorvik.test/bytes?n=20000000"));
        // One megabyte of the twenty in a request: the transfer is still going when the box is
        // read, and another follows it if it ends early.
        QTRY_VERIFY_WITH_TIMEOUT(download.received() > 1000000, 15000);
        // The space in front matters. Without it the pattern would also match "KB/s" and "MB/s",
        // and the wait could not end.
        QTRY_VERIFY_WITH_TIMEOUT(!client.text(QStringLiteral("downloadBoxValue")).contains(QStringLiteral(" B/s")),
                                 5000);
        QVERIFY(client.text(QStringLiteral("downloadBoxValue")).contains(QStringLiteral("KB/s"))
                || client.text(QStringLiteral("downloadBoxValue")).contains(QStringLiteral("MB/s")));
        // Each box's label and figure both start at the start (the right)
        // of their column, whichever is the wider.
        for (const QString &box : {QStringLiteral("downloadBox"), QStringLiteral("uploadBox")}) {
            // The second member of the span is the right end of the drawn text, which is where
            // right-to-left text starts. The item's own box could be wider than its text and would
            // hide a shift.
            const double label = client.drawnSpan(box + QStringLiteral("Label")).second;
            const double value = client.drawnSpan(box + QStringLiteral("Value")).second;
            QVERIFY2(qAbs(label - value) < 1.5,
                     qPrintable(QStringLiteral("%1: %2 / %3").arg(box).arg(label).arg(value)));
        }

        QVERIFY(client.click(QStringLiteral("powerButton")));
        QTRY_COMPARE_WITH_TIMEOUT(client.text(QStringLiteral("statusTitle")), QStringLiteral("اتصال"), 15000);
        // The screen is back to "اتصال" before the request has to have arrived, so this is waited
        // for, not checked once.
        QTRY_VERIFY(server_.lastRequest("/v1/disconnect").is_object()); // released in the background
        QCOMPARE(client.proxySetting(gnome, QStringLiteral("mode")), QStringLiteral("'none'")); // given back
        QCOMPARE(client.proxySetting(gnome + QStringLiteral(".http"), QStringLiteral("host")), QStringLiteral("''"));
        QCOMPARE(client.stop(), 0);
    }

    // The client knows from the account that the time is up and opens the dialog without asking
    // the server; the log must hold no connect request.
    void expiredAccountGetsTheBuyDialog()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.signIn(QStringLiteral("expired"), QStringLiteral("expired1234")));
        QVERIFY(client.click(QStringLiteral("powerButton")));
        QVERIFY(client.waitFor(QStringLiteral("buyDialogText")));
        QCOMPARE(client.text(QStringLiteral("buyDialogText")),
                 QStringLiteral("اشتراک شما به پایان رسیده است. با تهیه اشتراک بدون محدودیت حجم ادامه دهید."));
        QVERIFY(!server_.lastRequest("/v1/connect").is_object());
        QCOMPARE(client.text(QStringLiteral("statusTitle")), QStringLiteral("اتصال"));
        QVERIFY(client.shown(QStringLiteral("renewBanner")));
        QCOMPARE(client.text(QStringLiteral("renewBannerTitle")), QStringLiteral("اشتراک شما تمام شده"));
    }

    // A sheet or dialog opened from the keyboard gives the focus back to
    // the control that opened it when it closes (Escape), so that the next
    // Tab goes on from there.
    void theKeyboardComesBackToTheOpener_data()
    {
        // Each row gives an account, the control to open from, and an item that is on screen only
        // once the sheet or dialog is open.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("shownThen");
        QTest::newRow("menu sheet") << "demo"
                                    << "menuButton"
                                    << "menuFooter";
        QTest::newRow("buy dialog") << "expired"
                                    << "powerButton"
                                    << "buyDialogText";
        // Unlike the other two, this dialog follows a refusal from the server, hence the 30 s
        // allowed for it below.
        QTest::newRow("device-limit dialog") << "full"
                                             << "powerButton"
                                             << "deviceLimitText";
    }

    void theKeyboardComesBackToTheOpener()
    {
        QFETCH(QString, user);
        QFETCH(QString, opener);
        QFETCH(QString, shownThen);
        ClientFixture client;
        QVERIFY(client.start(server_));
        // The seeded accounts used here have their user name followed by 1234 as the password, so
        // the row need not hold it.
        QVERIFY(client.signIn(user, user + QStringLiteral("1234")));
        auto focused = [&](const QString &name) { return client.prop(name, QStringLiteral("activeFocus")).toBool(); };
        // Stops as soon as the opener has the focus, and after 40 presses at the latest, so an
        // opener that Tab cannot reach fails the check below and does not hang the case.
        for (int i = 0; i < 40 && !focused(opener); ++i) {
            client.keys({QStringLiteral("Tab")});
            QTest::qWait(30);
        }
        QVERIFY(focused(opener));
        QVERIFY(client.keys({QStringLiteral("Space")}));
        QVERIFY(client.waitFor(shownThen, 30000));
        QTest::qWait(300); // opened all the way
        // The focus must have left the opener first; if it had stayed there, finding it there at
        // the end would prove nothing.
        QVERIFY(!focused(opener));
        QVERIFY(client.keys({QStringLiteral("Escape")}));
        QTRY_VERIFY(!client.shown(shownThen));
        QTRY_VERIFY(focused(opener));
        QCOMPARE(client.stop(), 0);
    }

    // A banner closed from the keyboard hands the focus on to the next
    // control, which is on screen and has a name; the next Tab goes on
    // from there, not from the top.
    void aBannerClosedByKeyboardHandsTheFocusOn()
    {
        // The expired account is used because its home screen shows the renewal banner.
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.signIn(QStringLiteral("expired"), QStringLiteral("expired1234")));
        QVERIFY(client.waitFor(QStringLiteral("renewBanner")));
        bool reached = false;
        for (int i = 0; i < 40 && !reached; ++i) {
            QVERIFY(client.keys({QStringLiteral("Tab")}));
            QTest::qWait(30);
            // Asked after each press, so the loop ends with the focus on the close button and not
            // one control past it.
            reached = client.prop(QStringLiteral("renewBannerClose"), QStringLiteral("activeFocus")).toBool();
        }
        QVERIFY(reached);
        QVERIFY(client.keys({QStringLiteral("Space")}));
        QTRY_VERIFY(!client.shown(QStringLiteral("renewBanner")));
        // Asks for whatever item has the focus now, without naming one: which control comes next
        // depends on what else the screen shows. The JSON is printed on failure, so the item can
        // be seen.
        const QJsonObject focused = client.call(QStringLiteral("focused"));
        QVERIFY2(focused.value(u"found").toBool() && focused.value(u"visible").toBool()
                     && !focused.value(u"text").toString().isEmpty(),
                 QJsonDocument(focused).toJson(QJsonDocument::Compact).constData());
        // The banner's own button could still hold the focus while hidden, which would leave the
        // keyboard nowhere.
        QVERIFY(focused.value(u"name").toString() != u"renewBannerClose");
        QCOMPARE(client.stop(), 0);
    }

    // Tab through the menu sheet to its last item: each one reached is in
    // the sheet's view, the last ("خروج از حساب") too, below the fold at
    // this size.
    void tabbingThroughTheMenuKeepsTheFocusInView()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(client.click(QStringLiteral("menuButton")));
        QVERIFY(client.waitFor(QStringLiteral("menuPrimary")));
        // Positions are compared below, so the sheet has to have stopped sliding first.
        QVERIFY(client.waitSettled(QStringLiteral("menuPrimary")));
        const QString last = QStringLiteral("menu_signout");
        bool reached = false;
        for (int i = 0; i < 30 && !reached; ++i) {
            QVERIFY(client.keys({QStringLiteral("Tab")}));
            // A little longer than in the other loops, as the sheet also has to scroll the focused
            // item into view.
            QTest::qWait(60);
            reached = client.prop(last, QStringLiteral("activeFocus")).toBool();
        }
        QVERIFY(reached);
        const QJsonObject item = client.call(QStringLiteral("find"), {{"name", last}});
        const double bottom = item.value(u"y").toDouble() + item.value(u"height").toDouble();
        // Both edges count. An item at y 840 with a height of 44 would end at 884, below the
        // window's 860, though it had the focus.
        QVERIFY2(bottom <= 860 && item.value(u"y").toDouble() >= 0, // the window's 460 x 860
                 qPrintable(QStringLiteral("the item from %1 to %2").arg(item.value(u"y").toDouble()).arg(bottom)));
        QCOMPARE(client.stop(), 0);
    }

    // The subscription card's buy chip (here the promotion's) on a card that
    // has no tap action of its own: a click, Space and Enter each open the
    // buy screen once.
    void theBuyChipOnTheSubscriptionCardWorks()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QTRY_VERIFY(client.shown(QStringLiteral("promoChip")));
        QVERIFY(client.prop(QStringLiteral("promoChip"), QStringLiteral("enabled")).toBool());
        // The plans may have been fetched before the first press, so the count is compared with
        // this starting value.
        const int before = server_.count("/v1/plans");
        // One round: press, see the buy screen, see the request, close with Escape and wait until
        // the screen is gone, so the next press finds the home screen. Any failed step gives
        // false. QTRY macros return without a value and cannot be used in a lambda with a result,
        // hence qWaitFor.
        const auto opensOnce = [&](const std::function<bool()> &press, int n) {
            if (!press())
                return false;
            if (!client.waitFor(QStringLiteral("payButton")))
                return false;
            if (!QTest::qWaitFor([&] { return server_.count("/v1/plans") == before + n; }, 5000))
                return false;
            if (!client.keys({QStringLiteral("Escape")}))
                return false;
            return QTest::qWaitFor([&] { return !client.shown(QStringLiteral("buyScreen")); }, 5000);
        };
        // The last argument is the running total since the start, as the log is not cleared
        // between the rounds: 1, then 2, then 3.
        QVERIFY(opensOnce([&] { return client.click(QStringLiteral("promoChip")); }, 1));
        QVERIFY(opensOnce([&] { return client.keysTo(QStringLiteral("promoChip"), {QStringLiteral("Space")}); }, 2));
        QVERIFY(opensOnce([&] { return client.keysTo(QStringLiteral("promoChip"), {QStringLiteral("Return")}); }, 3));
        // Time for a second, late request to show up; the wait in opensOnce() ends at the first
        // moment the number fits.
        QTest::qWait(500);
        QCOMPARE(server_.count("/v1/plans"), before + 3); // once each
        QCOMPARE(server_.count("/v1/buy-link"), 0);       // in the app, not through the bot
        QCOMPARE(client.stop(), 0);
    }

    // The menu's referral item opens the referral screen: an inviter's code
    // taken (the panel goes), the invitation shared through Telegram.
    void referralFromTheMenu()
    {
        // Set before the client starts. With campaigns null and referral enabled the menu offers
        // the referral item, while campaignsFromTheMenu() leaves the config alone and finds the
        // campaigns item.
        server_.control(QStringLiteral("/control/app-config"),
                        zorvik::Json{{"campaigns", nullptr}, {"referral", zorvik::Json{{"enabled", true}}}});
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(client.click(QStringLiteral("menuButton")));
        QVERIFY(client.waitFor(QStringLiteral("menu_referral")));
        // While the sheet is still sliding, the item's position changes under the click.
        QVERIFY(client.waitSettled(QStringLiteral("menu_referral")));
        QVERIFY(client.click(QStringLiteral("menu_referral")));
        QVERIFY(client.waitFor(QStringLiteral("referralHeadline")));
        QTRY_VERIFY(!client.shown(QStringLiteral("menuFooter"))); // the sheet closed
        // The code is wrapped in invisible direction marks (U+2066 and U+2069), which keep it left
        // to right inside Persian text. They are part of the string and so of the comparison.
        QCOMPARE(client.text(QStringLiteral("myCodeText")), QStringLiteral("\u2066ZVDEMO\u2069"));
        QCOMPARE(client.unnamedControls(), QString());
        QVERIFY(client.type(QStringLiteral("inviterField"), QStringLiteral("ab_c")));
        QCOMPARE(client.text(QStringLiteral("inviterField")), QStringLiteral("abc"));
        // Three presses for the three characters kept; had the underscore gone in, one character
        // would be left.
        QVERIFY(client.keysTo(QStringLiteral("inviterField"),
                              {QStringLiteral("Backspace"), QStringLiteral("Backspace"), QStringLiteral("Backspace")}));
        QCOMPARE(client.text(QStringLiteral("inviterField")), QString());
        QVERIFY(client.type(QStringLiteral("inviterField"), QStringLiteral("zv-trial")));
        QVERIFY(client.click(QStringLiteral("applyButton")));
        QTRY_VERIFY(!client.shown(QStringLiteral("applyPanel")));
        // The field took "zv-trial" without its hyphen, and the code is sent in lower case as
        // typed.
        QCOMPARE(server_.lastRequest("/v1/referral/apply")["body"]["code"], "zvtrial");
        QVERIFY(client.click(QStringLiteral("shareTelegramButton")));
        QTRY_COMPARE(client.call(QStringLiteral("opened")).value(u"urls").toArray().size(), 1);
        QVERIFY(client.call(QStringLiteral("opened"))
                    .value(u"urls")
                    .toArray()
                    .at(0)
                    .toString()
                    .startsWith(QStringLiteral("https://t.me/share/url?url=https")));
        QCOMPARE(client.stop(), 0);
    }

    // The menu's campaigns item: the invitation campaign's progress moves
    // once the devserver records an invitation; a code applied (the field
    // empties, the panel goes), the invitation shared, the history opened.
    void campaignsFromTheMenu()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(client.click(QStringLiteral("menuButton")));
        QVERIFY(client.waitFor(QStringLiteral("menu_campaigns")));
        QVERIFY(client.waitSettled(QStringLiteral("menu_campaigns")));
        QVERIFY(client.click(QStringLiteral("menu_campaigns")));
        QVERIFY(client.waitFor(QStringLiteral("nextReward")));
        QCOMPARE(client.unnamedControls(), QString());
        // Drawn in Persian digits: none of three invitations yet.
        QCOMPARE(client.text(QStringLiteral("campaignProgress_0")), QStringLiteral("۰ از ۳"));
        QCOMPARE(client.text(QStringLiteral("nextRewardText")), QStringLiteral("۱ ماه رایگان"));
        // Only the beginning is compared. The hours that follow depend on the moment the test
        // runs.
        QVERIFY(client.text(QStringLiteral("campaignTimeLeft_0")).startsWith(QStringLiteral("مانده: ۵ روز و ")));

        // Somebody signs up with the user's code: pulled again, the
        // campaign has moved.
        {
            // A second person, without a window: registers straight at the backend with the user's
            // code. The braces end this client before the test goes on with the real one, whose
            // screen does not know of the invitation until it loads again.
            StateFixture friendSide;
            friendSide.start({server_.api()}, server_.caFile());
            QVERIFY(runTask(friendSide.state->registerAccount(QStringLiteral("friend1"), QStringLiteral("friend1234"),
                                                              QStringLiteral("ZVDEMO")))
                        .value);
        }
        // Only letters and digits go in: no underscore, unlike a username.
        QVERIFY(client.type(QStringLiteral("campaignsInviterField"), QStringLiteral("ab_c")));
        // The code typed next is sent without its hyphen for the same reason.
        QCOMPARE(client.text(QStringLiteral("campaignsInviterField")), QStringLiteral("abc"));
        QVERIFY(client.keysTo(QStringLiteral("campaignsInviterField"),
                              {QStringLiteral("Backspace"), QStringLiteral("Backspace"), QStringLiteral("Backspace")}));
        QCOMPARE(client.text(QStringLiteral("campaignsInviterField")), QString());
        QVERIFY(client.type(QStringLiteral("campaignsInviterField"), QStringLiteral("zv-trial")));
        QVERIFY(client.click(QStringLiteral("campaignsApplyButton")));
        QTRY_VERIFY(!client.shown(QStringLiteral("campaignsApplyPanel")));
        QCOMPARE(server_.lastRequest("/v1/referral/apply")["body"]["code"], "zvtrial");
        // The reload after the apply brought the new progress.
        QTRY_COMPARE(client.text(QStringLiteral("campaignProgress_0")), QStringLiteral("۱ از ۳"));
        // The same invitation in the totals: one invited, and nothing bought by them yet.
        QCOMPARE(client.text(QStringLiteral("inviteStats")), QStringLiteral("۱ دعوت • ۰ خرید"));

        QVERIFY(client.click(QStringLiteral("campaignAction_0"))); // "دعوت"
        QTRY_COMPARE(client.call(QStringLiteral("opened")).value(u"urls").toArray().size(), 1);
        QVERIFY(client.call(QStringLiteral("opened"))
                    .value(u"urls")
                    .toArray()
                    .at(0)
                    .toString()
                    .startsWith(QStringLiteral("https://t.me/share/url?url=")));
        QVERIFY(client.click(QStringLiteral("historyButton")));
        QVERIFY(client.waitFor(QStringLiteral("historyTitle")));
        QVERIFY(client.keys({QStringLiteral("Escape")}));
        QTRY_VERIFY(!client.shown(QStringLiteral("historyTitle")));
        // Escape closed the history alone and left the screen beneath it open.
        QVERIFY(client.shown(QStringLiteral("campaignsScreen")));
        QCOMPARE(client.stop(), 0);
    }

    // Every control the keyboard reaches has a name a screen reader can
    // say: the home screen, the servers sheet, the menu.
    void everyControlHasAName()
    {
        // unnamedControls() gives an empty string if every control has a name; comparing with that
        // makes a failure print what it found.
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        // The chip appears only after its data has come in, so the home screen is checked with it
        // in place.
        QTRY_VERIFY(client.shown(QStringLiteral("promoChip")));
        QCOMPARE(client.unnamedControls(), QString());
        QVERIFY(client.openCountry(QStringLiteral("nl")));
        QVERIFY(client.waitFor(QStringLiteral("server_nl-1")));
        QCOMPARE(client.unnamedControls(), QString());
        QVERIFY(client.keys({QStringLiteral("Escape")}));
        // The sheet has to be gone before the menu is opened, or the click could land on it.
        QTRY_VERIFY(!client.shown(QStringLiteral("multiTab")));
        QVERIFY(client.click(QStringLiteral("menuButton")));
        QVERIFY(client.waitFor(QStringLiteral("menuFooter")));
        QCOMPARE(client.unnamedControls(), QString());
        QCOMPARE(client.stop(), 0);
    }

    // A sheet is made for each opening and is gone once closed (a closed
    // sheet kept would leave its items under the window): opening and
    // closing again leaves as many items as before.
    void sheetsComeAndGoThroughTheNavigator()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(client.waitFor(QStringLiteral("serverCard")));
        // The client's whole item count, which shows leftovers that no longer have a place on
        // screen.
        auto items = [&] { return client.call(QStringLiteral("stats")).value(u"items").toInt(); };
        // Asks whether the item exists at all. shown() would be content with a hidden one, and a
        // closed sheet that is kept is just that.
        auto found = [&](const QString &name) {
            return client.call(QStringLiteral("find"), {{"name", name}}).value(u"found").toBool();
        };
        auto popups = [&] {
            QStringList names;
            for (const QJsonValue v : client.call(QStringLiteral("stats")).value(u"popups").toArray())
                names << v.toString();
            return names;
        };
        QList<int> after;
        // Two rounds, because the first may create things that are rightly kept. The counts after
        // each round are compared with each other, not with the count before the first.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(client.click(QStringLiteral("serverCard")));
            QVERIFY(client.waitFor(QStringLiteral("multiTab")));
            QVERIFY(client.keys({QStringLiteral("Escape")}));
            QTRY_VERIFY(!found(QStringLiteral("multiTab")));
            QTRY_VERIFY(!popups().contains(QStringLiteral("serversSheet")));
            // Waited for as well, so the focus has settled before the menu is opened.
            QTRY_VERIFY(client.prop(QStringLiteral("serverCard"), QStringLiteral("activeFocus")).toBool());

            QVERIFY(client.click(QStringLiteral("menuButton")));
            QVERIFY(client.waitFor(QStringLiteral("menuFooter")));
            // Closed by its own back button, while the servers sheet was closed with Escape, so
            // both ways out are covered.
            QVERIFY(client.click(QStringLiteral("sheetBack")));
            QTRY_VERIFY(!found(QStringLiteral("menuFooter")));
            QTRY_VERIFY(!popups().contains(QStringLiteral("menuSheet")));
            // Taken only when both sheets are gone as items and as popups; earlier, a sheet still
            // closing would be counted in.
            after << items();
        }
        QCOMPARE(after.at(1), after.at(0));
        // Without this, a popup list that came back empty would let the two checks in the loop
        // pass.
        QVERIFY(popups().contains(QStringLiteral("buyDialog"))); // the count sees popups
        QCOMPARE(client.stop(), 0);
    }

    // The whole path by keyboard: Tab reaches each control in turn, the
    // focus stays where it was when the sheet's list changes, and comes
    // back to the server card when the sheet closes.
    void theKeyboardAlone()
    {
        // The pointer is not used after the sign-in: each step below is a key press.
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        auto focused = [&](const QString &name) { return client.prop(name, QStringLiteral("activeFocus")).toBool(); };
        // Tab (at most `limit` presses) until the named control has the focus.
        auto tabTo = [&](const QString &name, int limit = 40) {
            // The focus is tested before each press, so a control that already has it costs none,
            // and once more after the last press.
            for (int i = 0; i < limit; ++i) {
                if (focused(name))
                    return true;
                client.keys({QStringLiteral("Tab")});
                QTest::qWait(30);
            }
            return focused(name);
        };
        // The header in reading order: the bell (right), support, menu (left).
        auto xOf = [&](const QString &name) {
            // Left edge in the window. In a right-to-left layout the reading order runs from the
            // larger value to the smaller.
            return client.call(QStringLiteral("find"), {{"name", name}}).value(u"x").toDouble();
        };
        QVERIFY(xOf(QStringLiteral("bellButton")) > xOf(QStringLiteral("supportButton")));
        QVERIFY(xOf(QStringLiteral("supportButton")) > xOf(QStringLiteral("menuButton")));
        QVERIFY(tabTo(QStringLiteral("bellButton")));
        QVERIFY(client.keys({QStringLiteral("Tab")}));
        QTRY_VERIFY(focused(QStringLiteral("supportButton")));
        QVERIFY(client.keys({QStringLiteral("Tab")}));
        QTRY_VERIFY(focused(QStringLiteral("menuButton")));
        QVERIFY(tabTo(QStringLiteral("serverCard")));
        QVERIFY(client.keys({QStringLiteral("Return")}));
        QVERIFY(client.waitFor(QStringLiteral("multiTab")));
        QTest::qWait(400); // the sheet has slid in
        QVERIFY(tabTo(QStringLiteral("multiTab")));
        QVERIFY(client.keys({QStringLiteral("Space")}));
        // The group list belongs to this tab, so the head can be reached only after Space has
        // chosen it.
        QVERIFY(tabTo(QStringLiteral("groupHead_nl")));
        QVERIFY(client.keys({QStringLiteral("Return")}));
        QVERIFY(client.waitFor(QStringLiteral("server_nl-1")));
        // Its servers came in under it, and latency results keep arriving:
        // the head keeps the focus.
        QTest::qWait(1500);
        // Lists that are rebuilt when data comes in tend to drop the focus; it has to be on the
        // same head after 1.5 s of updates.
        QVERIFY(focused(QStringLiteral("groupHead_nl")));
        // At most three presses: the new servers must come right after their head in Tab order,
        // not at the end of the sheet.
        QVERIFY(tabTo(QStringLiteral("server_nl-1"), 3));
        QVERIFY(client.keys({QStringLiteral("Return")}));
        QTRY_VERIFY(!client.shown(QStringLiteral("multiTab")));
        QTRY_VERIFY(focused(QStringLiteral("serverCard")));
        QCOMPARE(client.text(QStringLiteral("serverTitle")), QStringLiteral("آمستردام"));
        QVERIFY(tabTo(QStringLiteral("powerButton")));
        QVERIFY(client.keys({QStringLiteral("Space")}));
        QTRY_COMPARE_WITH_TIMEOUT(client.text(QStringLiteral("statusTitle")), QStringLiteral("متصل"), 30000);
        // The server chosen by key is the one asked for, not merely the one shown on the card.
        QCOMPARE(server_.lastRequest("/v1/connect")["body"]["server_id"], "nl-1");
        // Still on the button after the change of state, so the next Space disconnects without any
        // Tab in between.
        QVERIFY(focused(QStringLiteral("powerButton")));
        QVERIFY(client.keys({QStringLiteral("Space")}));
        QTRY_COMPARE_WITH_TIMEOUT(client.text(QStringLiteral("statusTitle")), QStringLiteral("اتصال"), 20000);
        QCOMPARE(client.stop(), 0);
    }

    // The one device the account allows is in use, so the first try ends in the dialog, which
    // names that device. Taking over sends the connect again and ends connected.
    void deviceLimitThenTakeover()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.signIn(QStringLiteral("full"), QStringLiteral("full1234")));
        QVERIFY(client.click(QStringLiteral("powerButton")));
        QVERIFY(client.waitFor(QStringLiteral("deviceLimitText"), 30000));
        QVERIFY(client.text(QStringLiteral("deviceLimitText")).startsWith(QStringLiteral("اشتراک شما ۱ کاربره است")));
        QVERIFY(client.shown(QStringLiteral("multiUserLink")));
        QVERIFY(client.shown(QStringLiteral("deviceTile")));
        // Right to left: the icon at the tile's right edge, the name after it.
        const QJsonObject tile = client.call(QStringLiteral("find"), {{"name", "deviceTile"}});
        const QJsonObject icon = client.call(QStringLiteral("find"), {{"name", "deviceTileIcon"}});
        const QJsonObject name = client.call(QStringLiteral("find"), {{"name", "deviceTileName"}});
        // Items report their left edge and width, so the right edge, where this layout starts, has
        // to be worked out.
        const double tileRight = tile["x"].toDouble() + tile["width"].toDouble();
        const double iconRight = icon["x"].toDouble() + icon["width"].toDouble();
        // The icon sits 14 in from the edge: with the tile ending at 440, its right edge belongs
        // at 426, give or take 1.5.
        QVERIFY2(qAbs(tileRight - 14 - iconRight) < 1.5, qPrintable(QString::number(tileRight - iconRight)));
        QVERIFY(name["x"].toDouble() + name["width"].toDouble() <= icon["x"].toDouble());
        // Its texts drawn from the start of their column, 10 px from the icon.
        for (const char *text : {"deviceTileName", "deviceTileSince"}) {
            // The line with the time is not on screen in every case; a hidden text has no drawn
            // span to measure.
            if (!client.shown(QLatin1String(text)))
                continue;
            const double end = client.drawnSpan(QLatin1String(text)).second;
            // With the icon starting at 386, the text has to end at 376. Its drawn end is
            // measured, as the item's box may be in the right place with the text at its other
            // side.
            QVERIFY2(qAbs(icon["x"].toDouble() - 10 - end) < 1.5,
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(text)).arg(icon["x"].toDouble() - end)));
        }
        QVERIFY(client.click(QStringLiteral("takeoverButton")));
        QTRY_COMPARE_WITH_TIMEOUT(client.text(QStringLiteral("statusTitle")), QStringLiteral("متصل"), 30000);
        QCOMPARE(server_.lastRequest("/v1/connect")["body"]["takeover"], true);
        QVERIFY(client.click(QStringLiteral("powerButton")));
        QTRY_COMPARE_WITH_TIMEOUT(client.text(QStringLiteral("statusTitle")), QStringLiteral("اتصال"), 15000);
    }

    void fairUseStopShowsItsDialog()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.signIn(QStringLiteral("trial"), QStringLiteral("trial1234")));
        QVERIFY(client.connectTunnel());
        // Only marks the session on the server. The client learns of it from its next heartbeat, a
        // second later at most with the interval set in init().
        server_.control(
            "/control/stop-session",
            zorvik::Json{{"username", "trial"}, {"reason", "fair_use"}, {"message", "مصرف غیرعادی دیده شد."}});
        QVERIFY(client.waitFor(QStringLiteral("fairUseMessage"), 15000));
        // The text is the one sent with the order, passed through unchanged.
        QCOMPARE(client.text(QStringLiteral("fairUseMessage")), QStringLiteral("مصرف غیرعادی دیده شد."));
        // Showing the dialog is not enough: the tunnel has to come down as well.
        QTRY_COMPARE_WITH_TIMEOUT(client.text(QStringLiteral("statusTitle")), QStringLiteral("اتصال"), 15000);
    }

    // Choosing a server while connected changes the session over by itself, with no press of the
    // power button: one connect for the new server and one disconnect for the old.
    void anotherServerWhileConnectedReconnectsOnce()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(client.connectTunnel());
        // Drops the requests of the first connection, so the counts below are those of the change
        // alone.
        server_.clearLog();
        QVERIFY(client.openCountry(QStringLiteral("nl")));
        QVERIFY(client.waitFor(QStringLiteral("server_nl-1")));
        QVERIFY(client.click(QStringLiteral("server_nl-1")));
        QTRY_COMPARE_WITH_TIMEOUT(client.text(QStringLiteral("serverTitle")), QStringLiteral("آمستردام"), 30000);
        // Its description is a third line: the card grows to hold it, with
        // its padding of 14 below.
        QCOMPARE(client.text(QStringLiteral("serverDescription")), QStringLiteral("مناسب بازی"));
        const QJsonObject card = client.call(QStringLiteral("find"), {{"name", "serverCard"}});
        const QJsonObject row = client.call(QStringLiteral("find"), {{"name", "serverCardRow"}});
        const QJsonObject description = client.call(QStringLiteral("find"), {{"name", "serverDescription"}});
        QVERIFY(row["height"].toDouble() > 46);
        // Half a pixel is allowed for, since positions are fractional.
        QVERIFY(description["y"].toDouble() + description["height"].toDouble()
                <= row["y"].toDouble() + row["height"].toDouble() + 0.5);
        // The gap between the two bottom edges: a row ending at 300 needs a card ending at 314. A
        // card that kept its old height would cut into the third line.
        QVERIFY(qAbs(card["y"].toDouble() + card["height"].toDouble() - (row["y"].toDouble() + row["height"].toDouble())
                     - 14)
                < 1);
        QTRY_COMPARE_WITH_TIMEOUT(client.text(QStringLiteral("statusTitle")), QStringLiteral("متصل"), 30000);
        // Exact: a second connect would mean that the change was acted on twice.
        QCOMPARE(server_.count("/v1/connect"), 1);
        QTRY_COMPARE(server_.count("/v1/disconnect"), 1); // released in the background
        QCOMPARE(server_.lastRequest("/v1/connect")["body"]["server_id"], "nl-1");
        QCOMPARE(client.stop(), 0);
    }

    void signOutWhileConnectedTearsDownFirst()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(client.connectTunnel());
        // Only what signing out sends is to be left in the log.
        server_.clearLog();
        QVERIFY(client.click(QStringLiteral("menuButton")));
        QVERIFY(client.waitFor(QStringLiteral("menu_signout")));
        QVERIFY(client.click(QStringLiteral("menu_signout")));
        QVERIFY(client.waitFor(QStringLiteral("signOutConfirm")));
        QVERIFY(client.click(QStringLiteral("signOutConfirm")));
        QVERIFY(client.waitFor(QStringLiteral("loginScreen"), 20000));
        // The order in which the server saw them: the session is released while the user is still
        // signed in, and only then comes the logout.
        QCOMPARE(server_.order({"/v1/disconnect", "/v1/auth/logout"}),
                 (QStringList{"/v1/disconnect", "/v1/auth/logout"}));
    }

    // Two servers of one country give the two outcomes: nl-1 is measured and shows milliseconds,
    // nl-2 refuses connections and shows "قطع". After that the same sheet serves to check where
    // the search text is drawn.
    void serversSheetMeasuresRealLatencies()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(client.openCountry(QStringLiteral("nl")));
        QVERIFY(client.waitFor(QStringLiteral("ping_nl-1")));
        // The chip's state as one object. It is read anew on each call, which is what lets the
        // QTRY macros see it change.
        auto info = [&](const char *name) {
            return client.prop(QString::fromLatin1(name), QStringLiteral("info")).toObject();
        };
        QTRY_COMPARE_WITH_TIMEOUT(info("ping_nl-1").value(u"kind").toString(), QStringLiteral("value"), 20000);
        QVERIFY(info("ping_nl-1").value(u"text").toString().endsWith(QStringLiteral("ms")));
        QTRY_COMPARE_WITH_TIMEOUT(info("ping_nl-2").value(u"text").toString(), QStringLiteral("قطع"), 20000);
        QCOMPARE(info("ping_nl-2").value(u"cls").toInt(), 0);
        // The measuring used the outbounds that the server hands out for tests, with no session
        // opened for it.
        QVERIFY(server_.lastRequest("/v1/test-configs").is_object());

        // Persian search text keeps clear of the search icon, which sits at
        // the field's right (the start) in right to left.
        QVERIFY(client.type(QStringLiteral("searchField"), QStringLiteral("هلند")));
        const QJsonObject field = client.call(QStringLiteral("find"), {{"name", "searchField"}});
        const QJsonObject icon = client.call(QStringLiteral("find"), {{"name", "searchIcon"}});
        const double fieldRight = field["x"].toDouble() + field["width"].toDouble();
        // The icon starts in the right half of the field. The comparison of edges below makes
        // sense only if it does.
        QVERIFY(icon["x"].toDouble() > field["x"].toDouble() + field["width"].toDouble() / 2);
        // The furthest right the text can reach. A field ending at 440 with a right padding of 44
        // gives 396, and the icon must not start before that.
        const double textEnd =
            fieldRight - client.prop(QStringLiteral("searchField"), QStringLiteral("rightPadding")).toDouble();
        QVERIFY2(textEnd <= icon["x"].toDouble(),
                 qPrintable(QStringLiteral("text to %1, icon from %2").arg(textEnd).arg(icon["x"].toDouble())));

        // A Latin query starts there too, beside the icon, not at the
        // field's far end.
        QVERIFY(client.keysTo(QStringLiteral("searchField"), QStringList(4, QStringLiteral("Backspace"))));
        QVERIFY(client.type(QStringLiteral("searchField"), QStringLiteral("de")));
        QCOMPARE(client.prop(QStringLiteral("searchField"), QStringLiteral("text")).toString(), QStringLiteral("de"));
        const QJsonObject latin =
            client
                .call(QStringLiteral("props"),
                      {{"name", "searchField"},
                       {"props", QJsonArray{"contentWidth", "effectiveHorizontalAlignment", "leftPadding"}}})
                .value(u"props")
                .toObject();
        // Aligned right, the text ends at the padding worked out above. Otherwise it starts at the
        // left padding and runs for its own width: from a field at 20 with a padding of 12, a text
        // 18 wide ends at 50, far from the icon.
        const double drawnEnd = latin.value(u"effectiveHorizontalAlignment").toString() == u"AlignRight"
            ? textEnd
            : field["x"].toDouble() + latin.value(u"leftPadding").toDouble() + latin.value(u"contentWidth").toDouble();
        // The gap has to be from 0 up to 12: below that the text runs under the icon, above it the
        // query has started at the wrong end.
        QVERIFY2(icon["x"].toDouble() - drawnEnd >= 0 && icon["x"].toDouble() - drawnEnd < 12,
                 qPrintable(QStringLiteral("text to %1, icon from %2").arg(drawnEnd).arg(icon["x"].toDouble())));
    }
};

QTEST_MAIN(TestE2eHome)
#include "tst_e2e_home.moc"
