// Buying through the real client against the development backend: a card
// transfer claimed and approved, an online payment, and the polling that
// ends with the screen.
#include "support/client_fixture.h"
#include "support/devserver_fixture.h"

#include <QtTest>

using namespace zorvik;

class TestE2eBuy : public QObject {
    Q_OBJECT

    DevserverFixture server_;

    static QStringList strings(const QJsonArray &array)
    {
        QStringList out;
        for (const QJsonValue &v : array)
            out << v.toString();
        return out;
    }

    // Opens the buy screen from the menu, as a user would.
    // Through the menu to the buy screen, and on once the menu sheet has
    // stepped aside: while it slides away it still lies over the screen's
    // lower half, and a tap there is the sheet's.
    static bool openBuy(ClientFixture &client)
    {
        if (!(client.click(QStringLiteral("menuButton")) && client.waitFor(QStringLiteral("menuPrimary"))
              && client.waitSettled(QStringLiteral("menuPrimary")) && client.click(QStringLiteral("menuPrimary"))
              && client.waitFor(QStringLiteral("payButton"))))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (client.shown(QStringLiteral("menuPrimary"))) {
            if (clock.elapsed() > 10000) {
                qWarning("the menu sheet did not step aside");
                return false;
            }
            QTest::qWait(50);
        }
        return true;
    }

    Json lastPayment() { return server_.control(QStringLiteral("/control/payments")).back(); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(server_.start(false)); }
    void init() { server_.reset(); }

    void cardTransferClaimedThenApproved()
    {
        server_.control(QStringLiteral("/control/timing"), Json{{"review_seconds", 1}});
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QTRY_VERIFY(client.text(QStringLiteral("subscriptionValue")).contains(QStringLiteral("۲۷")));
        QVERIFY(openBuy(client));
        // Over the menu: the sheet steps aside while the screen is shown.
        QTRY_VERIFY(!client.shown(QStringLiteral("menuPrimary")));
        QCOMPARE(client.text(QStringLiteral("buyTitle")), QStringLiteral("تمدید اشتراک"));
        QCOMPARE(client.unnamedControls(), QString()); // a screen reader can say every choice
        // By keyboard: the chip keeps the focus after Space; Tab goes on to
        // the next one, and the tiles take Space as well.
        QVERIFY(client.keysTo(QStringLiteral("deviceChip_1"), {QStringLiteral("Space")}));
        QTRY_VERIFY(client.prop(QStringLiteral("deviceChip_1"), QStringLiteral("activeFocus")).toBool());
        QVERIFY(client.keys({QStringLiteral("Tab")}));
        QTRY_VERIFY(client.prop(QStringLiteral("deviceChip_2"), QStringLiteral("activeFocus")).toBool());
        QTest::qWait(300); // the group's tiles are laid out
        QVERIFY(client.keysTo(QStringLiteral("planTile_u1-6"), {QStringLiteral("Space")}));
        QVERIFY(client.click(QStringLiteral("methodTile_card")));
        QCOMPARE(client.prop(QStringLiteral("payButton"), QStringLiteral("text")).toString(),
                 QStringLiteral("پرداخت ۶۹۹,۰۰۰ تومان"));
        QVERIFY(client.click(QStringLiteral("payButton")));
        QVERIFY(client.waitFor(QStringLiteral("claimButton")));
        const Json payment = lastPayment();
        QCOMPARE(payment["plan_type"], "unlimited");
        QCOMPARE(payment["days"], 180);
        QVERIFY(client.call(QStringLiteral("opened")).value(u"urls").toArray().isEmpty());
        QCOMPARE(client.unnamedControls(), QString());

        // The exact amount in Rial, copied as plain digits.
        QVERIFY(client.click(QStringLiteral("amountRow")));
        QVERIFY(client.click(QStringLiteral("cardRow")));
        QTRY_COMPARE(
            strings(client.call(QStringLiteral("clipboard")).value(u"texts").toArray()),
            (QStringList{QString::number(payment["amount"].get<qint64>() * 10), QStringLiteral("6037997512345678")}));

        QVERIFY(client.click(QStringLiteral("claimButton")));
        QVERIFY(client.waitFor(QStringLiteral("reviewBackButton")));
        QCOMPARE(client.text(QStringLiteral("statusTitle")), QStringLiteral("در حال تأیید واریز"));
        // Approved a second later; the next poll (6 s) shows it.
        QVERIFY(client.waitFor(QStringLiteral("startUsingButton"), 12000));
        QVERIFY(client.text(QStringLiteral("statusText")).contains(QStringLiteral("۲۰۷ روز دیگر")));
        QVERIFY(client.click(QStringLiteral("startUsingButton")));
        // Home, with the sheet back where it was; the new days are there.
        QTRY_VERIFY(!client.shown(QStringLiteral("buyScreen")));
        QTRY_VERIFY(client.shown(QStringLiteral("menuPrimary")));
        QVERIFY(client.keys({QStringLiteral("Escape")}));
        QTRY_VERIFY(client.text(QStringLiteral("subscriptionValue")).contains(QStringLiteral("۲۰۷")));
        QCOMPARE(client.stop(), 0);
    }

    void onlinePaymentOpensItsPageAndPollingEndsWithTheScreen()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(openBuy(client));
        QVERIFY(client.click(QStringLiteral("methodTile_bitlancer")));
        QVERIFY(client.click(QStringLiteral("payButton")));
        QVERIFY(client.waitFor(QStringLiteral("payPageButton")));
        const Json payment = lastPayment();
        const QString page = toQString(payment["pay_url"].get<std::string>());
        QVERIFY(page.startsWith(QStringLiteral("https://")));
        QTRY_COMPARE(strings(client.call(QStringLiteral("opened")).value(u"urls").toArray()), QStringList{page});
        QCOMPARE(client.text(QStringLiteral("statusTitle")), QStringLiteral("در انتظار پرداخت"));

        // Paid on the site; the check button brings it at once.
        server_.control(QStringLiteral("/control/payment"), Json{{"id", payment["id"]}, {"status", "paid"}});
        QVERIFY(client.click(QStringLiteral("checkStatusButton")));
        QVERIFY(client.waitFor(QStringLiteral("startUsingButton"), 5000));

        // A new order left open: closing the screen ends its polling.
        QVERIFY(client.click(QStringLiteral("startUsingButton")));
        QTRY_VERIFY(!client.shown(QStringLiteral("buyScreen")));
        QVERIFY(client.keys({QStringLiteral("Escape")})); // the menu
        QTest::qWait(400);
        QVERIFY(openBuy(client));
        QVERIFY(client.click(QStringLiteral("methodTile_bitlancer")));
        QVERIFY(client.click(QStringLiteral("payButton")));
        QVERIFY(client.waitFor(QStringLiteral("payPageButton")));
        const std::string path = "/v1/payments/" + std::to_string(lastPayment()["id"].get<qint64>());
        QTRY_VERIFY_WITH_TIMEOUT(server_.count(path.c_str()) >= 1, 9000); // it polls (every 6 s)
        QVERIFY(client.click(QStringLiteral("backButton")));
        QTRY_VERIFY(!client.shown(QStringLiteral("buyScreen")));
        const int polls = server_.count(path.c_str());
        QTest::qWait(7000);
        QCOMPARE(server_.count(path.c_str()), polls);

        // Opened again: the open payment comes back, polled again.
        QVERIFY(client.click(QStringLiteral("menuPrimary")));
        QVERIFY(client.waitFor(QStringLiteral("payPageButton")));
        QCOMPARE(client.stop(), 0);
    }
};

QTEST_MAIN(TestE2eBuy)
#include "tst_e2e_buy.moc"
