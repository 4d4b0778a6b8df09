// The sign-in and recovery screens' logic against the development backend.
#include "support/devserver_fixture.h"
#include "support/state_fixture.h"
#include "app_state/url_opener.h"
#include "forgot_password_model.h"
#include "login_model.h"
#include "model_context.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zorvik;

namespace {
// The form's own error texts, shared by several rows and tests. They are compared character by
// character, so a change of wording in LoginModel has to be made here too. The recovery screen
// words its checks differently and has its texts in its own tests.
const QString kShortUsername = QStringLiteral("نام کاربری حداقل ۴ کاراکتر (حروف انگلیسی، عدد یا _)");
const QString kShortPassword = QStringLiteral("رمز عبور حداقل ۶ کاراکتر");
const QString kRepeatDiffers = QStringLiteral("تکرار رمز با رمز عبور یکسان نیست");

} // namespace

// Drives LoginModel and ForgotPasswordModel against the development backend. Each test starts a
// fresh state, fills the fields with setFields() and runs a task to its end, then looks at the
// field errors, the toast and finish signals, and the requests the backend logged. Checks the
// models make themselves are told apart from backend refusals by a request count of 0. A toast
// carries its text first and then whether it is an error. Tests that change the backend's
// configuration or a seeded password put it back themselves.
class TestLoginModels : public QObject {
    Q_OBJECT

    DevserverFixture server_;

    // Starts a state with nobody signed in and no settings of its own.
    void start(StateFixture &f) { f.start({server_.api()}, server_.caFile()); }

    // Gives a name that has not been registered yet. The process id separates runs and the counter
    // separates calls, so process 4242 gets user4242x1, then user4242x2. The result holds only
    // Latin letters and digits and is longer than the 4 characters the form asks for.
    QString uniqueName()
    {
        static int n = 0;
        return QStringLiteral("user%1x%2").arg(QCoreApplication::applicationPid()).arg(++n);
    }

private Q_SLOTS:
    // A failure here makes Qt Test skip the test functions, none of which can work without the
    // backend.
    void initTestCase() { QVERIFY(server_.start(false)); }
    void init() { server_.reset(); }

    // One typed text and what each filter leaves of it. The username keeps Latin letters, digits
    // and the underscore, the referrer drops the underscore too, and digits keeps digits alone. "
    // 12-34_x" with a line break thus becomes 1234_x, 1234x and 1234. Upper and lower case are
    // kept, and an accented letter is dropped, not replaced by its plain form.
    void inputFilters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("referrer");
        QTest::addColumn<QString>("digits");
        QTest::newRow("latin") << "Ab_9"
                               << "Ab_9"
                               << "Ab9"
                               << "9";
        QTest::newRow("persian letter") << "aسb"
                                        << "ab"
                                        << "ab"
                                        << "";
        QTest::newRow("space") << "a b"
                               << "ab"
                               << "ab"
                               << "";
        // An Iranian keyboard's digits count as the digits they are.
        QTest::newRow("persian digits") << "۱۲3"
                                        << "123"
                                        << "123"
                                        << "123";
        QTest::newRow("arabic-indic digits") << "a٤٥"
                                             << "a45"
                                             << "a45"
                                             << "45";
        QTest::newRow("persian code") << "۰۹۸۷۶۵"
                                      << "098765"
                                      << "098765"
                                      << "098765";
        QTest::newRow("pasted mix") << " 12-34_x\n"
                                    << "1234_x"
                                    << "1234x"
                                    << "1234";
        QTest::newRow("accented") << "éa"
                                  << "a"
                                  << "a"
                                  << "";
    }
    void inputFilters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, username);
        QFETCH(QString, referrer);
        QFETCH(QString, digits);
        QCOMPARE(InputFilter::username(typed), username);
        QCOMPARE(InputFilter::referrer(typed), referrer);
        QCOMPARE(InputFilter::digits(typed), digits);
    }

    // An empty expected error means that the field is accepted. The lengths are tested on both
    // sides of their limits: 3 and 4 for the username, 5 and 6 for the password. " abc " is five
    // characters long but counts as three, because the spaces around a username are not counted.
    // The last row shows that one wrong field does not hide the errors of the others.
    void validation_data()
    {
        QTest::addColumn<bool>("registering");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("usernameError");
        QTest::addColumn<QString>("passwordError");
        QTest::addColumn<QString>("repeatError");
        QTest::newRow("username of 3") << false << "abc"
                                       << "secret1"
                                       << "" << kShortUsername << ""
                                       << "";
        QTest::newRow("username of 4") << false << "abcd"
                                       << "secret1"
                                       << ""
                                       << ""
                                       << ""
                                       << "";
        QTest::newRow("4 only with spaces") << false << " abc "
                                            << "secret1"
                                            << "" << kShortUsername << ""
                                            << "";
        QTest::newRow("password of 5") << false << "abcd"
                                       << "12345"
                                       << ""
                                       << "" << kShortPassword << "";
        QTest::newRow("password of 6") << false << "abcd"
                                       << "123456"
                                       << ""
                                       << ""
                                       << ""
                                       << "";
        // The repeat field exists for registration only, so a leftover "x" in it must not block a
        // sign-in.
        QTest::newRow("sign-in ignores repeat") << false << "abcd"
                                                << "123456"
                                                << "x"
                                                << ""
                                                << ""
                                                << "";
        QTest::newRow("different repeat") << true << "abcd"
                                          << "123456"
                                          << "123457"
                                          << ""
                                          << "" << kRepeatDiffers;
        QTest::newRow("same repeat") << true << "abcd"
                                     << "123456"
                                     << "123456"
                                     << ""
                                     << ""
                                     << "";
        QTest::newRow("everything wrong") << true << "ab"
                                          << "1"
                                          << "2" << kShortUsername << kShortPassword << kRepeatDiffers;
    }
    void validation()
    {
        QFETCH(bool, registering);
        StateFixture f;
        start(f);
        LoginModel model(*f.state);
        // The mode decides whether the repeat is checked at all, so it is set before validate()
        // runs.
        model.setRegistering(registering);
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, repeat);
        model.setFields(username, password, repeat);
        QFETCH(QString, usernameError);
        QFETCH(QString, passwordError);
        QFETCH(QString, repeatError);
        // Called before the errors are read, since it is the call that fills them.
        const bool valid = model.validate();
        QCOMPARE(model.usernameError(), usernameError);
        QCOMPARE(model.passwordError(), passwordError);
        QCOMPARE(model.repeatError(), repeatError);
        // The result must agree with the three texts: true exactly when all of them are empty.
        QCOMPARE(valid, usernameError.isEmpty() && passwordError.isEmpty() && repeatError.isEmpty());
    }

    void invalidFormSendsNothing()
    {
        StateFixture f;
        start(f);
        LoginModel model(*f.state);
        model.setRegistering(true);
        // Name and password are valid, so the differing repeat is the only thing that can stop the
        // form.
        model.setFields(uniqueName(), QStringLiteral("123456"), QStringLiteral("654321"));
        // The task ends normally although nothing was sent; the error is left at the field
        // instead.
        QVERIFY(runVoid(model.submitTask()).value);
        QCOMPARE(model.repeatError(), kRepeatDiffers);
        QCOMPARE(server_.count("/v1/auth/register"), 0);
        QVERIFY(!f.state->signedIn());
    }

    void enterInThePasswordSubmitsOnlyWhenSigningIn()
    {
        StateFixture f;
        start(f);
        LoginModel model(*f.state);
        QSignalSpy finished(&model, &LoginModel::finished);
        model.setRegistering(true);
        // The form is complete and valid for registering too, so only the mode can hold the
        // submission back.
        model.setFields(QStringLiteral("demo"), QStringLiteral("demo1234"), QStringLiteral("demo1234"));
        model.passwordEntered();
        // Gives a wrongly started request time to reach the backend before its absence is checked.
        QTest::qWait(300);
        QCOMPARE(server_.count("/v1/auth/register"), 0);
        QVERIFY(!model.busy());

        model.setRegistering(false);
        model.passwordEntered();
        // passwordEntered() hands back no task to wait for. busy() is already true when it
        // returns, and the end is seen through the finished signal.
        QVERIFY(model.busy());
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!model.busy());
        QVERIFY(f.state->signedIn());
        QCOMPARE(server_.count("/v1/auth/login"), 1);
    }

    void refusalIsAnErrorToastAndKeepsTheFields()
    {
        StateFixture f;
        start(f);
        LoginModel model(*f.state);
        QSignalSpy toasts(&model, &LoginModel::toast);
        QSignalSpy finished(&model, &LoginModel::finished);
        // The password is wrong but long enough, so it passes the form's own check and the refusal
        // comes from the backend.
        model.setFields(QStringLiteral("demo"), QStringLiteral("wrong-one"));
        QVERIFY(runVoid(model.submitTask()).value);
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts[0][0].toString(), QStringLiteral("نام کاربری یا رمز عبور اشتباه است."));
        QCOMPARE(toasts[0][1].toBool(), true);
        QCOMPARE(finished.count(), 0);
        // The typed text stays, so the user can correct it instead of typing it again. It is read
        // by its property name, the way the screen's bindings reach it.
        QCOMPARE(model.property("password").toString(), QStringLiteral("wrong-one"));
        QVERIFY(!model.busy());
        QVERIFY(!f.state->signedIn());
    }

    void registrationShowsTheBackendsMessage()
    {
        StateFixture f;
        start(f);
        LoginModel model(*f.state);
        QSignalSpy toasts(&model, &LoginModel::toast);
        model.setRegistering(true);
        const QString name = uniqueName();
        // The fourth field is the referrer code. The password has a space inside, which the form
        // and the backend both accept.
        model.setFields(name, QStringLiteral("pass 123"), QStringLiteral("pass 123"), QStringLiteral("ZVDEMO"));
        QVERIFY(runVoid(model.submitTask()).value);
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts[0][0].toString(), QStringLiteral("حساب شما ساخته شد و یک روز اشتراک هدیه گرفتید."));
        // A success is shown through the same signal as a refusal, told apart only by this flag.
        QCOMPARE(toasts[0][1].toBool(), false);
        QVERIFY(f.state->signedIn());
        // Signing in does not switch the form's mode back, so the button still has its
        // registration label.
        QCOMPARE(model.submitLabel(), QStringLiteral("ثبت‌نام و دریافت هدیه"));
    }

    void recoveryShortUsernameSendsNothing()
    {
        StateFixture f;
        start(f);
        ForgotPasswordModel model(*f.state);
        QSignalSpy toasts(&model, &ForgotPasswordModel::toast);
        // Three characters once the spaces are taken off, one short of the limit. Unlike the
        // sign-in form, this screen reports it as an error toast and not at the field.
        model.setFields(QStringLiteral(" abc "));
        QVERIFY(runVoid(model.sendCodeTask()).value);
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts[0][0].toString(), QStringLiteral("نام کاربری را وارد کنید."));
        QCOMPARE(toasts[0][1].toBool(), true);
        QCOMPARE(server_.count("/v1/auth/forgot"), 0);
        QVERIFY(!model.codeSent());
    }

    void recoveryWithoutTelegramOpensTheDialog()
    {
        StateFixture f;
        start(f);
        // A fresh registration has no Telegram linked.
        const QString name = uniqueName();
        QVERIFY(runTask(f.state->registerAccount(name, QStringLiteral("secret1"), QString())).value);
        // Registering also signs the new account in, so it is signed out again before recovery is
        // tried.
        QVERIFY(runVoid(f.state->logout()).value);

        ForgotPasswordModel model(*f.state);
        QSignalSpy dialogs(&model, &ForgotPasswordModel::noTelegram);
        QSignalSpy toasts(&model, &ForgotPasswordModel::toast);
        model.setFields(name);
        QVERIFY(runVoid(model.sendCodeTask()).value);
        // A missing Telegram link has a signal of its own that carries the backend's message. No
        // toast may come with it, or the user would be told twice.
        QCOMPARE(dialogs.count(), 1);
        QCOMPARE(dialogs[0][0].toString(), QStringLiteral("این حساب به تلگرام وصل نیست."));
        QCOMPARE(toasts.count(), 0);
        QVERIFY(!model.codeSent());

        // "Message support" opens the support link.
        QStringList opened;
        // Replaces the system's way of opening links for the whole process, so the address is
        // recorded and nothing opens. Returning true reports the link as opened.
        UrlOpener::setLauncher([&](const QUrl &url, UrlOpener::Mode) {
            opened << url.toString();
            return true;
        });
        model.openSupportTelegram();
        // Put back before the comparison, because a failing QCOMPARE returns at once and would
        // leave a launcher that refers to the local list.
        UrlOpener::resetLauncher();
        QCOMPARE(opened, QStringList{QStringLiteral("https://t.me/Qelmar_bot")});
    }

    void aSupportAddressThatCannotBeOpenedIsAToast()
    {
        StateFixture f;
        start(f);
        // The address reaches the model by way of the state: the backend is told first, then
        // loadAppConfig() fetches it.
        server_.control("/control/app-config", Json{{"support_url", "mailto:support@example.com"}});
        QVERIFY(runVoid(f.state->loadAppConfig()).value);
        // The state has already loaded the address, so the backend's setting can be cleared here,
        // ahead of the checks that could end the test early.
        server_.control("/control/app-config", Json{{"support_url", nullptr}});
        ForgotPasswordModel model(*f.state);
        QSignalSpy toasts(&model, &ForgotPasswordModel::toast);
        QStringList opened;
        UrlOpener::setLauncher([&](const QUrl &url, UrlOpener::Mode) {
            opened << url.toString();
            return true;
        });
        model.openSupportTelegram(); // aborted the whole client before
        UrlOpener::resetLauncher();
        // The address is turned down before the launcher is asked, although this launcher would
        // have reported success.
        QVERIFY(opened.isEmpty());
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts[0][1].toBool(), true);
    }

    // The same too_soon answer is judged by whether a code has already been sent. Before that the
    // user cannot go on, so it is an error; afterwards the earlier code is still there to be
    // entered, so it is a plain hint.
    void tooSoonIsPlainOnAResendOnly()
    {
        StateFixture f;
        start(f);
        // First send answered "too_soon": an error toast, still on step one.
        server_.control("/control/override",
                        Json{{"path", "/v1/auth/forgot"},
                             {"status", 429},
                             {"times", 1},
                             {"body", Json{{"ok", false}, {"code", "too_soon"}, {"message", "کمی صبر کنید"}}}});
        ForgotPasswordModel model(*f.state);
        QSignalSpy toasts(&model, &ForgotPasswordModel::toast);
        model.setFields(QStringLiteral("trial"));
        QVERIFY(runVoid(model.sendCodeTask()).value);
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts[0][1].toBool(), true);
        QVERIFY(!model.codeSent());

        // Now it is sent; the explanation turns into the backend's message.
        QVERIFY(runVoid(model.sendCodeTask()).value);
        // The override was good for one request, so this second send got the backend's own answer
        // and moved the screen to its second step.
        QVERIFY(model.codeSent());
        QCOMPARE(model.explanation(), QStringLiteral("کد بازیابی به ربات تلگرام فرستاده شد."));
        QCOMPARE(model.primaryLabel(), QStringLiteral("ذخیره رمز جدید و ورود"));

        // A resend within the minute: the backend's own too_soon, a plain toast.
        toasts.clear();
        QVERIFY(runVoid(model.sendCodeTask()).value);
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts[0][0].toString(), QStringLiteral("کمی صبر کنید و دوباره تلاش کنید."));
        QCOMPARE(toasts[0][1].toBool(), false);
        // A refused resend must not throw the user back to the first step.
        QVERIFY(model.codeSent());
    }

    // Each row breaks one rule and keeps the others, so the message shows which check answered. In
    // the row with the short password the repeat is the same five characters, which keeps the
    // repeat check out of it.
    void resetChecksBeforeSending_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("message");
        QTest::newRow("code of 5") << "12345"
                                   << "secret1"
                                   << "secret1"
                                   << "کد ۶ رقمی را وارد کنید.";
        QTest::newRow("password of 5") << "123456"
                                       << "12345"
                                       << "12345"
                                       << "رمز جدید حداقل ۶ کاراکتر باشد.";
        QTest::newRow("different repeat") << "123456"
                                          << "secret1"
                                          << "secret2"
                                          << "تکرار رمز با رمز جدید یکسان نیست.";
    }
    // No code is requested first: these checks look only at the fields and come before any
    // request, as the count of 0 at the end shows.
    void resetChecksBeforeSending()
    {
        StateFixture f;
        start(f);
        ForgotPasswordModel model(*f.state);
        QSignalSpy toasts(&model, &ForgotPasswordModel::toast);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, repeat);
        QFETCH(QString, message);
        model.setFields(QStringLiteral("demo"), code, password, repeat);
        QVERIFY(runVoid(model.resetTask()).value);
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts[0][0].toString(), message);
        QCOMPARE(toasts[0][1].toBool(), true);
        QCOMPARE(server_.count("/v1/auth/reset"), 0);
    }

    void successfulResetSignsInAndGoesToTheRoot()
    {
        StateFixture f;
        start(f);
        ForgotPasswordModel model(*f.state);
        QSignalSpy toasts(&model, &ForgotPasswordModel::toast);
        QSignalSpy done(&model, &ForgotPasswordModel::done);
        model.setFields(QStringLiteral("volume"));
        // The code has to be sent before it can be asked for below.
        QVERIFY(runVoid(model.sendCodeTask()).value);
        QVERIFY(model.codeSent());
        // The user would read the code in Telegram; the test takes it from a control endpoint.
        const QString code =
            toQString(server_.control("/control/reset-code", Json{{"username", "volume"}})["code"].get<std::string>());
        QCOMPARE(code.size(), 6);

        // A wrong code is the backend's refusal.
        model.setFields(QStringLiteral("volume"), QStringLiteral("000000"), QStringLiteral("newpass1"),
                        QStringLiteral("newpass1"));
        // "000000" has the six digits the local check wants, so it is the backend that refuses it.
        // The last toast is read because sending the code may have added some before it.
        QVERIFY(runVoid(model.resetTask()).value);
        QCOMPARE(toasts.last()[0].toString(), QStringLiteral("کد وارد شده درست نیست."));
        QCOMPARE(toasts.last()[1].toBool(), true);
        // A refused code leaves the user on this screen.
        QCOMPARE(done.count(), 0);

        toasts.clear();
        model.setFields(QStringLiteral("volume"), code, QStringLiteral("newpass1"), QStringLiteral("newpass1"));
        QVERIFY(runVoid(model.resetTask()).value);
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts[0][0].toString(), QStringLiteral("رمز عبور تازه ذخیره شد."));
        QCOMPARE(toasts[0][1].toBool(), false);
        // done tells the screen to leave recovery. The account is signed in by then, with no
        // separate sign-in by the user.
        QCOMPARE(done.count(), 1);
        QVERIFY(f.state->signedIn());
        QVERIFY(!model.busy());
        // Put the seeded password back for the other tests.
        QVERIFY(runVoid(f.state->changePassword(QStringLiteral("newpass1"), QStringLiteral("volume1234"))).value);
    }

    void explanationNamesTheConfiguredBot()
    {
        StateFixture f;
        start(f);
        ForgotPasswordModel model(*f.state);
        // The bot's name is wrapped in U+2066 and U+2069, the marks that isolate left-to-right
        // text. Without them the @ could be moved to the wrong side of the name within the
        // right-to-left sentence.
        QVERIFY(model.explanation().contains(QStringLiteral("\u2066@Qelmar_bot\u2069")));
        server_.control("/control/app-config", Json{{"bot_username", "OtherBot"}});
        QVERIFY(runVoid(f.state->loadAppConfig()).value);
        // The same model is asked again, so the name must be read from the state each time and not
        // kept from the model's creation.
        QVERIFY(model.explanation().contains(QStringLiteral("\u2066@OtherBot\u2069")));
        // Clears the changed name on the backend, which the other tests share.
        server_.control("/control/app-config", Json{{"bot_username", nullptr}});
    }
};

// Gives this test program its own main() with an application object, whose process id uniqueName()
// uses and whose event loop the waits run.
QTEST_MAIN(TestLoginModels)
#include "tst_login_models.moc"
