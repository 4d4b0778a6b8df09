// The real client, driven through its inspector: sign-in, registration and
// password recovery against the development backend.
#include "support/client_fixture.h"
#include "support/devserver_fixture.h"

#include <QtTest>

// Starts one development server for the whole class and drives a freshly started client against it
// in each test, finding items by name, sending keys and clicks, and reading properties back. Qt
// Test runs the private slots in the order they are declared, and what a test changes on server_
// is there for the tests after it: an account made by registration is used again for recovery, and
// a changed password stays changed. The tests also query the server directly, to see what the
// client sent or to set up an account. Screen changes are mostly waited for, since replies and
// transitions take time.
class TestE2eLogin : public QObject {
    Q_OBJECT

    DevserverFixture server_;

private Q_SLOTS:
    // Qt Test runs this once, before the tests. A failure here keeps them from running, so none
    // waits on a backend that did not start.
    void initTestCase() { QVERIFY(server_.start(false)); }

    void inspectorRefusesAWrongSecret()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.waitFor(QStringLiteral("loginScreen")));
        // Asks for an item the line above has just found, so a missing item cannot be the reason
        // for the failure.
        const QJsonObject refused =
            client.callWith("not-the-secret", QStringLiteral("find"), {{"name", "loginScreen"}});
        QCOMPARE(refused.value(u"ok").toBool(), false);
        // toBool() also gives false when "ok" is missing altogether, so it is the error text that
        // proves a real refusal.
        QCOMPARE(refused.value(u"error").toString(), QStringLiteral("refused"));
    }

    void signInShowsTheSignedInPage()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.waitFor(QStringLiteral("loginScreen")));
        {
            // The chosen tab's highlight has no light rim along its top: the
            // row above its edge is as dark as the tab bar beside it.
            QTest::qWait(400);
            // Removes the picture with its folder at the end of this block; the pixels are in
            // memory by then.
            QTemporaryDir shots;
            const QString path = shots.filePath(QStringLiteral("login.png"));
            QVERIFY(client.screenshot(path));
            const QImage picture(path);
            const QJsonObject h = client.call(QStringLiteral("find"), {{"name", "tabHighlight"}});
            const int cx = int(h["x"].toDouble() + h["width"].toDouble() / 2);
            // Rounded, not cut, so that an edge at 99.7 counts as 100 and top - 1 is the row just
            // above it.
            const int top = int(std::round(h["y"].toDouble()));
            // Turns the coordinates from find into picture pixels, taking 460 units as the full
            // width: a picture 920 pixels wide gives 2.0, and x 115 becomes column 230. The
            // divisor is a double because whole-number division would lose the fraction, 690 / 460
            // giving 1 instead of 1.5.
            const double scale = picture.width() / 460.0;
            // The row just above the highlight's top edge, against the bar
            // beside the highlight (a grey line there was 139 against 24).
            const int above = qGray(picture.pixel(int(cx * scale), int((top - 1) * scale)));
            // One highlight width left of its centre is half a width outside its left edge: with x
            // 230 and width 220 the centre is 340 and the sample is taken at 120. The chosen tab
            // therefore needs that much bar on its left.
            const int bar = qGray(picture.pixel(int((cx - h["width"].toDouble()) * scale), int((top + 2) * scale)));
            // With a bar of 24 the limit is 64, so the grey line of 139 would fail.
            QVERIFY2(above < bar + 40,
                     qPrintable(QStringLiteral("above the highlight %1, the bar %2").arg(above).arg(bar)));
        }
        // Persian letters and spaces are dropped as typed.
        QVERIFY(client.type(QStringLiteral("usernameField"), QStringLiteral("de مو mo")));
        // Of the eight characters typed, two Persian letters and two spaces drop out, which leaves
        // "de" and "mo".
        QCOMPARE(client.prop(QStringLiteral("usernameField"), QStringLiteral("text")).toString(),
                 QStringLiteral("demo"));
        // type() adds to what the field already holds: "demo" and these 21 characters would make
        // 25, and the field stops at 20.
        QVERIFY(client.type(QStringLiteral("usernameField"), QStringLiteral("_0123456789abcdefghij")));
        QCOMPARE(client.prop(QStringLiteral("usernameField"), QStringLiteral("text")).toString().size(), 20);
        // One Backspace for each of the 20 characters; in a full field the name typed next would
        // find no room.
        QVERIFY(client.keysTo(QStringLiteral("usernameField"), QStringList(20, QStringLiteral("Backspace"))));
        QVERIFY(client.type(QStringLiteral("usernameField"), QStringLiteral("demo")));

        // A wrong password: the backend's message in a red toast.
        QVERIFY(client.type(QStringLiteral("passwordField"), QStringLiteral("demo12")));
        QVERIFY(client.keys({QStringLiteral("Return")}));
        QTRY_COMPARE_WITH_TIMEOUT(client.prop(QStringLiteral("toastText"), QStringLiteral("text")).toString(),
                                  QStringLiteral("نام کاربری یا رمز عبور اشتباه است."), 10000);
        QCOMPARE(client.prop(QStringLiteral("toastIcon"), QStringLiteral("text")).toString(), QStringLiteral("error"));

        // The rejected "demo12" is still in the field, so these two digits complete "demo1234",
        // the password that later tests sign in with.
        QVERIFY(client.type(QStringLiteral("passwordField"), QStringLiteral("34")));
        QVERIFY(client.click(QStringLiteral("submitButton")));
        QVERIFY(client.waitFor(QStringLiteral("homeScreen")));
        // The count is written with the Persian digit two, which does not compare equal to an
        // ASCII "2". It is polled because it may arrive after the screen itself.
        QTRY_COMPARE_WITH_TIMEOUT(client.prop(QStringLiteral("devicesValue"), QStringLiteral("text")).toString(),
                                  QStringLiteral("۲"), 5000);
        QVERIFY(!client.shown(QStringLiteral("loginScreen")));
        QCOMPARE(client.stop(), 0);
    }

    void registrationShowsItsMessage()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.waitFor(QStringLiteral("loginScreen")));
        QVERIFY(client.click(QStringLiteral("registerTab")));
        QVERIFY(client.waitFor(QStringLiteral("repeatField")));
        QVERIFY(client.shown(QStringLiteral("giftNotice")));
        QVERIFY(!client.shown(QStringLiteral("forgotLink")));
        // This account stays on the shared server, and noTelegramOpensTheDialog asks for recovery
        // under the same name.
        QVERIFY(client.type(QStringLiteral("usernameField"), QStringLiteral("newcomer")));
        QVERIFY(client.type(QStringLiteral("passwordField"), QStringLiteral("secret1")));
        // Enter in the password field does nothing while registering.
        QVERIFY(client.keys({QStringLiteral("Return")}));
        // The absence of a request cannot be polled for, so a stray one is given a fixed time to
        // arrive before the check.
        QTest::qWait(300);
        // Without a request there is no JSON object to return. An earlier test that registered an
        // account on the shared server could upset this check.
        QVERIFY(!server_.lastRequest("/v1/auth/register").is_object());
        QVERIFY(client.type(QStringLiteral("repeatField"), QStringLiteral("secret2")));
        QVERIFY(client.click(QStringLiteral("submitButton")));
        // Read once, without polling, so the message has to be set by the time the click returns.
        QCOMPARE(client.prop(QStringLiteral("repeatField"), QStringLiteral("errorText")).toString(),
                 QStringLiteral("تکرار رمز با رمز عبور یکسان نیست"));
        // Only the last character differs: Backspace leaves "secret", and the "1" typed next makes
        // it match the password.
        QVERIFY(client.keysTo(QStringLiteral("repeatField"), {QStringLiteral("Backspace")}));
        QVERIFY(client.type(QStringLiteral("repeatField"), QStringLiteral("1")));
        // Shows that the hyphen takes up no place: without it 13 characters remain, and the limit
        // of 12 drops the final "s". Cutting to 12 before removing the hyphen would leave only
        // "zvdemo13cha".
        QVERIFY(client.type(QStringLiteral("referrerField"), QStringLiteral("zvdemo-13chars")));
        QCOMPARE(client.prop(QStringLiteral("referrerField"), QStringLiteral("text")).toString(),
                 QStringLiteral("zvdemo13char"));
        QVERIFY(client.keysTo(QStringLiteral("referrerField"), QStringList(12, QStringLiteral("Backspace"))));
        QVERIFY(client.type(QStringLiteral("referrerField"), QStringLiteral("ZVDEMO")));
        // Return submits from the referrer field, where in the password field it did nothing.
        QVERIFY(client.keys({QStringLiteral("Return")}));
        QVERIFY(client.waitFor(QStringLiteral("homeScreen")));
        QCOMPARE(client.prop(QStringLiteral("toastText"), QStringLiteral("text")).toString(),
                 QStringLiteral("حساب شما ساخته شد و یک روز اشتراک هدیه گرفتید."));
        // Checks what the server received, so a code that was shown in the field but left out of
        // the request would fail here.
        QCOMPARE(server_.lastRequest("/v1/auth/register")["body"]["referrer"], "ZVDEMO");
    }

    // Leaves "trial" with the password "fresh123" on the shared server. The next test uses that
    // account too, but does not sign in with it.
    void recoverySignsInAndReturnsToTheRoot()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.waitFor(QStringLiteral("loginScreen")));
        QVERIFY(client.type(QStringLiteral("usernameField"), QStringLiteral("trial")));
        QVERIFY(client.click(QStringLiteral("forgotLink")));
        QVERIFY(client.waitFor(QStringLiteral("forgotPasswordScreen")));
        // The name typed at sign-in is carried over to the recovery screen, so nothing has to be
        // typed before asking for the code.
        QCOMPARE(client.prop(QStringLiteral("usernameField"), QStringLiteral("text")).toString(),
                 QStringLiteral("trial"));
        QVERIFY(!client.shown(QStringLiteral("codeField")));
        QVERIFY(client.click(QStringLiteral("primaryButton")));
        QVERIFY(client.waitFor(QStringLiteral("codeField")));
        QCOMPARE(client.prop(QStringLiteral("explanation"), QStringLiteral("text")).toString(),
                 QStringLiteral("کد بازیابی به ربات تلگرام فرستاده شد."));
        // The code goes out through Telegram, so the test reads it from the server's control
        // route, once codeField shows that the request went through.
        const std::string code = server_.control("/control/reset-code", zorvik::Json{{"username", "trial"}})["code"];
        // Wraps the code in two characters the field must refuse: a letter in front, which may not
        // use up a place, and one digit too many at the end. A code of 123456 would be typed as
        // x1234569 and still read 123456.
        QVERIFY(client.type(QStringLiteral("codeField"),
                            QStringLiteral("x") + QString::fromStdString(code) + QStringLiteral("9")));
        QCOMPARE(client.prop(QStringLiteral("codeField"), QStringLiteral("text")).toString(),
                 QString::fromStdString(code));
        QVERIFY(client.type(QStringLiteral("newPasswordField"), QStringLiteral("fresh123")));
        QVERIFY(client.type(QStringLiteral("repeatField"), QStringLiteral("fresh123")));
        QVERIFY(client.keys({QStringLiteral("Return")}));
        QVERIFY(client.waitFor(QStringLiteral("homeScreen")));
        QVERIFY(!client.shown(QStringLiteral("forgotPasswordScreen")));
        QCOMPARE(client.prop(QStringLiteral("toastText"), QStringLiteral("text")).toString(),
                 QStringLiteral("رمز عبور تازه ذخیره شد."));
        // A depth of 1 means that home is the root, with neither the sign-in nor the recovery
        // screen left beneath it.
        QCOMPARE(client.prop(QStringLiteral("navigator"), QStringLiteral("depth")).toInt(), 1);
    }

    // Escape leaves the recovery screen as its back arrow does, from its
    // field too; with its dialog open, Escape closes only the dialog.
    void escapeLeavesTheRecoveryScreen()
    {
        // While the account is linked, the primary button leads to the code field, as in the test
        // above; unlinked, it leads to the dialog needed here.
        server_.control("/control/account",
                        zorvik::Json{{"username", "trial"}, {"account", {{"telegram_linked", false}}}});
        // A failing QVERIFY returns from the function at once, so the link is restored by a guard
        // and not by a last line. Declared before the client, it runs after the client has been
        // destroyed.
        const auto relink = qScopeGuard([this] {
            server_.control("/control/account",
                            zorvik::Json{{"username", "trial"}, {"account", {{"telegram_linked", true}}}});
        });
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.waitFor(QStringLiteral("loginScreen")));
        QVERIFY(client.type(QStringLiteral("usernameField"), QStringLiteral("trial")));
        QVERIFY(client.click(QStringLiteral("forgotLink")));
        QVERIFY(client.waitFor(QStringLiteral("primaryButton")));
        // In standard spelling: "کاربری‌تان" with its zero-width non-joiner.
        QVERIFY2(
            client.text(QStringLiteral("explanation")).startsWith(QStringLiteral("نام کاربری\u200cتان را وارد کنید.")),
            qPrintable(client.text(QStringLiteral("explanation"))));
        QVERIFY(client.click(QStringLiteral("primaryButton")));
        QVERIFY(client.waitFor(QStringLiteral("noTelegramMessage")));
        QVERIFY(client.keys({QStringLiteral("Escape")}));
        QTRY_VERIFY_WITH_TIMEOUT(!client.shown(QStringLiteral("noTelegramMessage")), 3000);
        // Checked between the two Escapes, since a single key that closed both the dialog and the
        // screen would otherwise go unnoticed.
        QVERIFY(client.shown(QStringLiteral("forgotPasswordScreen")));
        QVERIFY(client.keysTo(QStringLiteral("usernameField"), {QStringLiteral("Escape")}));
        QTRY_VERIFY_WITH_TIMEOUT(!client.shown(QStringLiteral("forgotPasswordScreen")), 3000);
        QVERIFY(client.waitFor(QStringLiteral("loginScreen")));
        QCOMPARE(client.prop(QStringLiteral("navigator"), QStringLiteral("depth")).toInt(), 1);
    }

    void noTelegramOpensTheDialog()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.waitFor(QStringLiteral("loginScreen")));
        // The account that registrationShowsItsMessage created, without a Telegram link, so this
        // test counts on that one having run first.
        QVERIFY(client.type(QStringLiteral("usernameField"), QStringLiteral("newcomer")));
        QVERIFY(client.click(QStringLiteral("forgotLink")));
        QVERIFY(client.waitFor(QStringLiteral("primaryButton")));
        QVERIFY(client.click(QStringLiteral("primaryButton")));
        QVERIFY(client.waitFor(QStringLiteral("noTelegramMessage")));
        QCOMPARE(client.prop(QStringLiteral("noTelegramMessage"), QStringLiteral("text")).toString(),
                 QStringLiteral("این حساب به تلگرام وصل نیست."));
        QVERIFY(client.click(QStringLiteral("dialogCloseButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!client.shown(QStringLiteral("noTelegramMessage")), 3000);
        // Back to the login screen with the arrow.
        QVERIFY(client.click(QStringLiteral("backButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!client.shown(QStringLiteral("forgotPasswordScreen")), 3000);
        QVERIFY(client.shown(QStringLiteral("loginScreen")));
    }

    // The menu's dialogs open with the keyboard in them: the password
    // dialog in its first field, the sign-out dialog on its safe answer.
    void dialogsOpenWithFocus()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        // Every control the keyboard reaches has a name for a screen reader:
        // the login screen, the password dialog.
        QVERIFY(client.waitFor(QStringLiteral("loginScreen")));
        QCOMPARE(client.unnamedControls(), QString());
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(client.click(QStringLiteral("menuButton")));
        QVERIFY(client.waitFor(QStringLiteral("menu_password")));
        // The sheet slides up: click once it has come to rest.
        auto top = [&] {
            // Asks the client afresh on each call, so two calls compare the row's place at two
            // moments.
            return client.call(QStringLiteral("find"), {{"name", "menu_password"}}).value(u"y").toDouble();
        };
        // Ends when two readings at least 120 ms apart agree. Readings of 700, 640 and 640 take
        // two passes: 700 differs from the starting -1, 640 differs from 700, and the last equals
        // the one before. The -1 is there to force a first pass.
        for (double before = -1; before != top();) {
            before = top();
            QTest::qWait(120);
        }
        QVERIFY(client.click(QStringLiteral("menu_password")));
        QVERIFY(client.waitFor(QStringLiteral("currentPasswordField")));
        // The focus is held by the input inside the field, which has a name of its own.
        QTRY_VERIFY(client.prop(QStringLiteral("currentPasswordFieldInput"), QStringLiteral("activeFocus")).toBool());
        QCOMPARE(client.unnamedControls(), QString());
        // Closes the dialog but not the menu: the steps below use the menu's rows without opening
        // it again.
        QVERIFY(client.keys({QStringLiteral("Escape")}));
        QTRY_VERIFY(!client.shown(QStringLiteral("currentPasswordField")));
        // The bypass row is one Tab stop: the switch on it takes none.
        QVERIFY(client.keysTo(QStringLiteral("menu_bypass"), {}));
        QTRY_VERIFY(client.prop(QStringLiteral("menu_bypass"), QStringLiteral("activeFocus")).toBool());
        QVERIFY(client.keys({QStringLiteral("Tab")}));
        // Waits until the focus has left the row; before that, the check on the switch would pass
        // without proving anything.
        QTRY_VERIFY(!client.prop(QStringLiteral("menu_bypass"), QStringLiteral("activeFocus")).toBool());
        QVERIFY(!client.prop(QStringLiteral("bypassSwitch"), QStringLiteral("activeFocus")).toBool());
        QVERIFY(client.click(QStringLiteral("menu_signout")));
        QVERIFY(client.waitFor(QStringLiteral("signOutCancel")));
        // Return goes to whatever has the focus, so it may be sent only once the cancel button has
        // it.
        QTRY_VERIFY(client.prop(QStringLiteral("signOutCancel"), QStringLiteral("activeFocus")).toBool());
        QVERIFY(client.keys({QStringLiteral("Return")})); // the safe answer
        QTRY_VERIFY(!client.shown(QStringLiteral("signOutCancel")));
        QVERIFY(client.shown(QStringLiteral("menu_signout")) || client.shown(QStringLiteral("homeScreen")));
        QVERIFY(!client.shown(QStringLiteral("loginScreen"))); // still signed in
    }

    void newsFromTheBell()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(client.waitFor(QStringLiteral("newsBanner")));
        // Three unseen items, in a Persian digit. The earlier tests that sign in as demo do not
        // open the bell, which is what clears the count.
        QTRY_COMPARE_WITH_TIMEOUT(client.prop(QStringLiteral("bellButtonCount"), QStringLiteral("text")).toString(),
                                  QStringLiteral("۳"), 5000);
        QVERIFY(client.click(QStringLiteral("bellButton")));
        QVERIFY(client.waitFor(QStringLiteral("announcementsScreen")));
        QVERIFY(client.waitFor(QStringLiteral("newsCard3")));
        QVERIFY(!client.shown(QStringLiteral("newsRefreshIndicator"))); // nobody pulled
        QVERIFY(client.shown(QStringLiteral("newTag")));
        // Its lines 1.9 times the 14.5 px text apart, not 1.9 times the
        // font's own spacing (45 px).
        const QJsonObject body =
            client.call(QStringLiteral("props"), {{"name", "newsBody"}, {"props", QJsonArray{"height", "lineCount"}}})
                .value(u"props")
                .toObject();
        const int lines = body.value(u"lineCount").toInt();
        // A missing lineCount reads as 0; stopping here keeps it out of the division below.
        QVERIFY(lines >= 1);
        const double pitch = body.value(u"height").toDouble() / lines;
        // 1.9 times 14.5 is 27.55, so four lines should be about 110.2 px high. The range allows
        // for some rounding, while the 45 px spacing falls far outside it.
        QVERIFY2(pitch > 26.5 && pitch < 29.5, qPrintable(QString::number(pitch)));
        QVERIFY(client.click(QStringLiteral("backButton")));
        QVERIFY(client.waitFor(QStringLiteral("homeScreen")));
        // Seen: no badge, no banner.
        QTRY_VERIFY_WITH_TIMEOUT(!client.shown(QStringLiteral("newsBanner")), 3000);
        QVERIFY(!client.shown(QStringLiteral("badge"))
                || client.prop(QStringLiteral("bellButton"), QStringLiteral("count")).toInt() == 0);
        // Holds whether or not a badge was found above, and needs no polling because the banner's
        // departure has been waited for.
        QCOMPARE(client.prop(QStringLiteral("bellButton"), QStringLiteral("count")).toInt(), 0);

        // Again: the card's link works (the card has no tap action of its
        // own), and Escape leaves the screen as the back button does.
        QVERIFY(client.click(QStringLiteral("bellButton")));
        QVERIFY(client.waitFor(QStringLiteral("newsCard1")));
        QVERIFY(client.shown(QStringLiteral("newsLink")));
        // The link is only checked for being enabled; the test does not follow it.
        QVERIFY(client.prop(QStringLiteral("newsLink"), QStringLiteral("enabled")).toBool());
        QVERIFY(client.keys({QStringLiteral("Escape")}));
        QVERIFY(client.waitFor(QStringLiteral("homeScreen")));
        // Home can be found while the news screen is still on its way out, so its departure is
        // polled separately.
        QTRY_VERIFY(!client.shown(QStringLiteral("announcementsScreen")));
    }
};

// Supplies main(). The class has Q_OBJECT inside a .cpp file, so the moc output is included below,
// after the definition it refers to; without it the test would not link.
QTEST_MAIN(TestE2eLogin)
#include "tst_e2e_login.moc"
