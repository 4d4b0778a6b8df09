// The referral screen's logic against the development backend.
#include "support/devserver_fixture.h"
#include "support/state_fixture.h"
#include "app_state/clipboard.h"
#include "app_state/url_opener.h"
#include "referral_model.h"
#include "sharing.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zorvik;

namespace {
// Decodes as UTF-8 because the expected texts are Persian; fromLatin1(), enough for the account
// names, would turn each byte into a character of its own.
QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}
} // namespace

// Each test logs in through screen(), which also loads the model once, then drives the model and
// compares its texts, its toasts and the backend's request log. QtTest runs init() before every
// test function, so each starts with a reset backend and empty records. A changed reply has to be
// queued before the request it is meant for.
class TestReferralModel : public QObject {
    Q_OBJECT

    DevserverFixture server_;
    // Filled by the hooks set in initTestCase() and emptied by init(), so sizes and indexes count
    // from the start of the current test.
    QStringList copied_;
    QList<QUrl> opened_;

    // The model is built on the state, so it is declared after it: members are destroyed in
    // reverse order, and the model goes first.
    struct Screen {
        StateFixture state;
        std::unique_ptr<ReferralModel> model;
    };

    // QVERIFY leaves its function with a plain return, which a function returning a pointer can't
    // contain; hence the void lambdas. A failed check therefore ends just its lambda: the failure
    // is recorded and screen() goes on.
    std::unique_ptr<Screen> screen(const char *user, const char *password)
    {
        auto s = std::make_unique<Screen>();
        s->state.start({server_.api()}, server_.caFile());
        [&] {
            QVERIFY(runVoid(s->state.state->login(QString::fromLatin1(user), QString::fromLatin1(password))).value);
        }();
        s->model = std::make_unique<ReferralModel>(*s->state.state);
        // Holds for a refused load too: loadFailures() gets a 502 here and reads the outcome from
        // body() instead.
        [&] { QVERIFY(runVoid(s->model->loadTask()).value); }();
        return s;
    }

    // Replaces one reply for the path; the request after it gets the backend's own answer again.
    // Call it before screen() to reach the first load.
    void override(const char *path, const Json &body)
    {
        server_.control(QStringLiteral("/control/override"), Json{{"path", path}, {"body", body}, {"times", 1}});
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(server_.start(false));
        // The hooks are static and capture this object, so cleanupTestCase() has to take them out
        // again.
        Clipboard::setWriter([this](const QString &text) { copied_ << text; });
        UrlOpener::setLauncher([this](const QUrl &url, UrlOpener::Mode) {
            opened_ << url;
            return true;
        });
    }
    void cleanupTestCase()
    {
        Clipboard::resetWriter();
        UrlOpener::resetLauncher();
    }
    void init()
    {
        // The trial account gives ZVDEMO in more than one test, and statisticsFollowPurchases()
        // expects exactly one invitation, so nothing may carry over.
        server_.reset();
        copied_.clear();
        opened_.clear();
    }

    void codeAndInvitation()
    {
        auto s = screen("demo", "demo1234");
        ReferralModel &m = *s->model;
        QCOMPARE(m.body(), ReferralModel::Body::Content);
        QCOMPARE(m.myCode(), QStringLiteral("ZVDEMO"));
        QCOMPARE(m.heroTitle(), utf8("هر دعوت = ۷ روز هدیه")); // the devserver's configuration says 7
        QVERIFY(m.lastStep().contains(utf8("۷ روز")));
        QSignalSpy toasts(&m, &ReferralModel::toast);
        m.copyCode();
        m.copyShareText();
        QCOMPARE(copied_.size(), 2);
        QCOMPARE(copied_.at(0), QStringLiteral("ZVDEMO"));
        QVERIFY(copied_.at(1).contains(QStringLiteral("ref_ZVDEMO")));
        QCOMPARE(toasts.at(0).at(0).toString(), utf8("کد معرف کپی شد."));
        QCOMPARE(toasts.at(1).at(0).toString(), utf8("متن دعوت کپی شد؛ برای دوستانتان بفرستید."));
    }

    void missingMembers()
    {
        // No code, days, counts or share_text: the model has to fall back to 3 days, zeros and an
        // empty code, and must not offer to apply one. The 3 differs from the backend's 7, which
        // shows that the fallback was used.
        override("/v1/referral", Json{{"ok", true}, {"link", "https://t.me/x"}});
        auto s = screen("demo", "demo1234");
        ReferralModel &m = *s->model;
        QCOMPARE(m.heroTitle(), utf8("هر دعوت = ۳ روز هدیه")); // without "days"
        QVERIFY(m.lastStep().contains(utf8("۳ روز")));
        QCOMPARE(m.invited(), utf8("۰"));
        QCOMPARE(m.purchased(), utf8("۰"));
        QCOMPARE(m.earnedDays(), utf8("۰"));
        QCOMPARE(m.myCode(), QString());
        QVERIFY(!m.canApply());
        // Nothing to copy: no toast, the clipboard left alone.
        QSignalSpy toasts(&m, &ReferralModel::toast);
        m.copyCode();
        m.copyShareText();
        QCOMPARE(toasts.size(), 0);
        QVERIFY(copied_.isEmpty());
    }

    // The link travels on its own; the text loses it; a "+" stays a plus.
    void telegramShare()
    {
        // The share text repeats the link in its middle, and both hold a "+", which many readers
        // of a query take for a space unless it is sent as %2B.
        override("/v1/referral",
                 Json{{"ok", true},
                      {"code", "A"},
                      {"link", "https://t.me/b?start=ref_A+B"},
                      {"share_text", "a+b https://t.me/b?start=ref_A+B c"}});
        auto s = screen("demo", "demo1234");
        s->model->shareTelegram();
        QCOMPARE(opened_.size(), 1);
        // Taking the link out of "a+b <link> c" leaves the spaces on both sides of it, hence
        // %20%20 between "a%2Bb" and "c".
        QCOMPARE(
            opened_.at(0).toString(QUrl::FullyEncoded),
            QStringLiteral("https://t.me/share/url?url=https%3A%2F%2Ft.me%2Fb%3Fstart%3Dref_A%2BB&text=a%2Bb%20%20c"));
        // Without a link the url parameter stays, empty, and the text is trimmed at both ends.
        QCOMPARE(Sharing::telegramShareUrl(QString(), QStringLiteral(" only text ")),
                 QStringLiteral("https://t.me/share/url?url=&text=only%20text"));
    }

    void applyingAnInvitersCode()
    {
        auto s = screen("trial", "trial1234");
        ReferralModel &m = *s->model;
        QVERIFY(m.canApply());
        QSignalSpy toasts(&m, &ReferralModel::toast);
        // Drops the load made by screen(), which would otherwise count as a request for
        // /v1/referral below.
        server_.clearLog();
        // A code of blanks is trimmed to nothing: no request is sent, and no toast either, since
        // the refusal below is the first one counted.
        QVERIFY(runVoid(m.applyTask(QStringLiteral("   "))).value);
        QCOMPARE(server_.count("/v1/referral/apply"), 0);
        // Refused: said; nothing else changes.
        QVERIFY(runVoid(m.applyTask(QStringLiteral("NOSUCH"))).value);
        QCOMPARE(toasts.size(), 1);
        // The signal's second argument is true for a refusal and false for a success.
        QCOMPARE(toasts.at(0).at(1).toBool(), true);
        QVERIFY(!m.busy());
        QVERIFY(m.canApply());
        // Taken: the reply is the new referral object; the panel goes.
        QVERIFY(runVoid(m.applyTask(QStringLiteral(" ZVDEMO "))).value);
        QCOMPARE(toasts.size(), 2);
        QCOMPARE(toasts.at(1).at(0).toString(), utf8("کد معرف ثبت شد."));
        QCOMPARE(toasts.at(1).at(1).toBool(), false);
        QVERIFY(!m.canApply());
        // The path is matched whole: the two requests to /v1/referral/apply are not counted here.
        QCOMPARE(server_.count("/v1/referral"), 0); // no second request
        QCOMPARE(server_.lastRequest("/v1/referral/apply")["body"]["code"], "ZVDEMO");
    }

    void applyRepliesThatAreNoReferralObject()
    {
        auto s = screen("trial", "trial1234");
        ReferralModel &m = *s->model;
        QSignalSpy toasts(&m, &ReferralModel::toast);
        // Only ok and a message: the screen reads the object again instead
        // of going blank.
        override("/v1/referral/apply", Json{{"ok", true}, {"message", "ثبت شد، ممنون"}});
        server_.clearLog();
        QVERIFY(runVoid(m.applyTask(QStringLiteral("ZVDEMO"))).value);
        QCOMPARE(toasts.at(0).at(0).toString(), utf8("ثبت شد، ممنون"));
        // The one request is the model's own reload, and the code checked next comes from it, as
        // the overridden reply had none.
        QCOMPARE(server_.count("/v1/referral"), 1);
        QCOMPARE(m.myCode(), QStringLiteral("ZVTRIAL"));
        // A whole object without a message: "ثبت شد."
        const Json object{{"ok", true}, {"code", "ZVTRIAL"}, {"days", 3}, {"can_apply", false}};
        override("/v1/referral/apply", object);
        QVERIFY(runVoid(m.applyTask(QStringLiteral("ZVDEMO"))).value);
        QCOMPARE(toasts.at(1).at(0).toString(), utf8("ثبت شد."));
        QVERIFY(!m.canApply());
    }

    // The backend counts invitations, purchases and earned days; the
    // inviter's code is taken only until the first purchase.
    void statisticsFollowPurchases()
    {
        // The friend's code goes in before the inviter's screen is loaded, so that the first load
        // already shows one invitation.
        auto friendScreen = screen("trial", "trial1234");
        QVERIFY(runVoid(friendScreen->model->applyTask(QStringLiteral("ZVDEMO"))).value);
        auto mine = screen("demo", "demo1234");
        QCOMPARE(mine->model->invited(), utf8("۱"));
        QCOMPARE(mine->model->purchased(), utf8("۰"));
        // Asks the backend directly, so the reward is checked on the account itself and not just
        // in the model's texts.
        const auto secondsLeft = [&] {
            return (*runTask(mine->state.state->api().get(QStringLiteral("/v1/me"))).value)["account"]["seconds_left"]
                .get<qint64>();
        };
        const qint64 before = secondsLeft();
        const Outcome<Json> bought = runTask(friendScreen->state.state->api().post(
            QStringLiteral("/v1/payments"), Json{{"plan_id", "u1-1"}, {"method", "card"}}));
        // Creating the payment is not yet a purchase; marking it paid is what earns the reward.
        server_.control(QStringLiteral("/control/payment"),
                        Json{{"id", (*bought.value)["payment"]["id"]}, {"status", "paid"}});
        // The inviter's model learns of the purchase only by loading again.
        QVERIFY(runVoid(mine->model->loadTask()).value);
        QCOMPARE(mine->model->purchased(), utf8("۱"));
        QCOMPARE(mine->model->earnedDays(), utf8("۷"));
        // 7 days are 604800 seconds, the same 7 that the invitation text promises.
        QCOMPARE(secondsLeft(), before + 7 * 86400); // the inviter got them
        // A buyer who was not invited can no longer give a code.
        auto fresh = screen("expired", "expired1234");
        // Checked before buying, so that the refusal at the end can be put down to the purchase.
        QVERIFY(fresh->model->canApply());
        const Outcome<Json> own = runTask(fresh->state.state->api().post(
            QStringLiteral("/v1/payments"), Json{{"plan_id", "u1-1"}, {"method", "card"}}));
        server_.control(QStringLiteral("/control/payment"),
                        Json{{"id", (*own.value)["payment"]["id"]}, {"status", "paid"}});
        QVERIFY(runVoid(fresh->model->loadTask()).value);
        QVERIFY(!fresh->model->canApply());
    }

    void loadFailures()
    {
        // Written out because override() sets neither a status nor a content type. The failure is
        // used up by the load in screen(), so the next load succeeds.
        server_.control(QStringLiteral("/control/override"),
                        Json{{"path", "/v1/referral"},
                             {"status", 502},
                             {"body", "<html>"},
                             {"content_type", "text/html"},
                             {"times", 1}});
        auto s = screen("demo", "demo1234");
        QCOMPARE(s->model->body(), ReferralModel::Body::LoadError);
        QVERIFY(!s->model->errorText().isEmpty());
        QVERIFY(runVoid(s->model->loadTask()).value);
        QCOMPARE(s->model->body(), ReferralModel::Body::Content);
        // A later failure keeps what is shown.
        server_.control(QStringLiteral("/control/override"),
                        Json{{"path", "/v1/referral"},
                             {"status", 502},
                             {"body", "<html>"},
                             {"content_type", "text/html"},
                             {"times", 1}});
        // With content already loaded, the same 502 must not bring back LoadError or clear the
        // code.
        QVERIFY(runVoid(s->model->loadTask()).value);
        QCOMPARE(s->model->body(), ReferralModel::Body::Content);
        QCOMPARE(s->model->myCode(), QStringLiteral("ZVDEMO"));
    }
};

QTEST_MAIN(TestReferralModel)
#include "tst_referral_model.moc"
