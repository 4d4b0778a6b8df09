// The campaigns screen's logic against the development backend.
#include "support/devserver_fixture.h"
#include "support/state_fixture.h"
#include "app_state/clipboard.h"
#include "app_state/url_opener.h"
#include "campaigns_model.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zorvik;

namespace {
// Lets the expected Persian texts stand as plain literals; QCOMPARE then compares QString with
// QString.
QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}
} // namespace

// Runs a real CampaignsModel against a local backend, with time, clipboard and URL opening
// replaced by members of this object. A test installs a canned answer or keeps the backend's own,
// gets a logged-in and loaded model from screen(), then moves local_ or calls the model and checks
// its cards, signals and the backend's request log. The members are shared by all tests, so init()
// puts them back before each one.
class TestCampaignsModel : public QObject {
    Q_OBJECT

    DevserverFixture server_;
    // Filled by the fake clipboard writer and URL launcher from initTestCase(), so tests can see
    // what would have left the app.
    QStringList copied_;
    QList<QUrl> opened_;
    // The model's local clock in seconds. It moves only when a test changes it, which keeps
    // countdowns exact however slowly the test runs.
    qint64 local_ = 1'800'000'000;

    // Member order matters: the model is built from the state, and members are destroyed in
    // reverse order, so the model goes first.
    struct Screen {
        StateFixture state;
        std::unique_ptr<CampaignsModel> model;
    };

    // Logs in and loads the campaigns once before returning. With an answer, that body is served
    // for /v1/campaigns; with null, the backend replies with its own campaigns.
    std::unique_ptr<Screen> screen(const Json *answer = nullptr)
    {
        // The override has to be in place before loadTask() below, which makes the first read.
        if (answer)
            server_.control(QStringLiteral("/control/override"), Json{{"path", "/v1/campaigns"}, {"body", *answer}});
        auto s = std::make_unique<Screen>();
        s->state.start({server_.api()}, server_.caFile());
        // QVERIFY returns without a value when it fails, which this non-void function can't do,
        // hence the void lambda. A failure is recorded but leaves only the lambda.
        [&] { QVERIFY(runVoid(s->state.state->login(QStringLiteral("demo"), QStringLiteral("demo1234"))).value); }();
        s->model = std::make_unique<CampaignsModel>(*s->state.state);
        // Set before loading, because the clock offset is worked out from the backend's "now" and
        // this clock.
        s->model->setClock([this] { return local_; });
        [&] { QVERIFY(runVoid(s->model->loadTask()).value); }();
        return s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(server_.start(false));
        // Both hooks capture this object, so cleanupTestCase() has to take them out again before
        // it is destroyed.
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
    // Qt Test calls this before each test function and also before each data row.
    void init()
    {
        server_.reset();
        copied_.clear();
        opened_.clear();
        local_ = 1'800'000'000;
    }

    void texts()
    {
        // With days left, only days and hours show: the 59 seconds are dropped. Under a day it
        // becomes a clock, 90 s giving 00:01:30, and zero seconds left already counts as ended.
        QCOMPARE(CampaignsModel::left(1000 + 2 * 86400 + 5 * 3600 + 59, 1000), utf8("۲ روز و ۵ ساعت"));
        QCOMPARE(CampaignsModel::left(1090, 1000), utf8("۰۰:۰۱:۳۰"));
        QCOMPARE(CampaignsModel::left(1000, 1000), utf8("تمام شد"));
        // A time of 0 means no date and gives an empty text. Ages round down: 3599 s is still
        // "just now", 7200 s is 2 hours, and 3 days plus 5 s is 3 days.
        QCOMPARE(CampaignsModel::date(0, 1000), QString());
        QCOMPARE(CampaignsModel::date(1000, 1000 + 86400 * 3 + 5), utf8("۳ روز پیش"));
        QCOMPARE(CampaignsModel::date(1000, 1000 + 3599), utf8("همین الان"));
        QCOMPARE(CampaignsModel::date(1000, 1000 + 7200), utf8("۲ ساعت پیش"));
        QCOMPARE(CampaignsModel::giftText(10, 2.5), utf8("۱۰ روز + ۲.۵ گیگ"));
        QCOMPARE(CampaignsModel::giftText(0, 0.1 + 0.2), utf8("۰.۳ گیگ")); // never 0.30000000000000004
        QCOMPARE(CampaignsModel::giftText(0, 0), utf8("۰"));
        QCOMPARE(CampaignsModel::giftText(7, 0), utf8("۷ روز"));
    }

    // Days turn into months only when they divide evenly and stand alone: 60 becomes 2 months, 45
    // stays in days, and 30 days with 5 GB stays in days too. Without days or volume, the
    // campaign's own reward_text is used.
    void shortRewards_data()
    {
        QTest::addColumn<QByteArray>("campaign");
        QTest::addColumn<QString>("text");
        QTest::newRow("60 days") << QByteArray("{\"reward_days\":60}") << utf8("۲ ماه رایگان");
        QTest::newRow("45 days") << QByteArray("{\"reward_days\":45}") << utf8("۴۵ روز رایگان");
        QTest::newRow("20 days") << QByteArray("{\"reward_days\":20}") << utf8("۲۰ روز رایگان");
        QTest::newRow("30 days + 5 GB") << QByteArray("{\"reward_days\":30,\"reward_gb\":5}") << utf8("۳۰ روز + ۵ گیگ");
        QTest::newRow("neither") << QByteArray("{\"reward_text\":\"یک هدیه\"}") << utf8("یک هدیه");
    }

    void shortRewards()
    {
        QFETCH(QByteArray, campaign);
        QFETCH(QString, text);
        // The parse result is dereferenced unchecked, so every row has to hold valid JSON.
        QCOMPARE(CampaignsModel::shortReward(*json::parse(campaign)), text);
    }

    // The backend's clock 1000 s ahead; a campaign ending 90 s after its
    // "now" counts down each second, and once it has ended the campaigns
    // are read again.
    void countdownOnTheBackendClock()
    {
        const qint64 backend = local_ + 1000;
        // Progress lies outside 0..need on purpose: 7 of 5 must show as 5 of 5 with fraction 1.0,
        // and -2 as 0 of 5 with fraction 0.0.
        Json answer = Json{
            {"ok", true},
            {"now", backend},
            {"items",
             Json::array(
                 {Json{{"kind", "referral"}, {"title", "a"}, {"need", 5}, {"progress", 7}, {"end_at", backend + 90}},
                  Json{{"kind", "referral"}, {"title", "b"}, {"need", 5}, {"progress", -2}}})}};
        auto s = screen(&answer);
        CampaignsModel &m = *s->model;
        QCOMPARE(m.clockOffset(), 1000);
        QCOMPARE(m.cards().at(0).timeLeft, utf8("مانده: ۰۰:۰۱:۳۰"));
        QCOMPARE(m.cards().at(0).progress, utf8("۵ از ۵"));
        QCOMPARE(m.cards().at(0).fraction, 1.0);
        QCOMPARE(m.cards().at(1).progress, utf8("۰ از ۵"));
        QCOMPARE(m.cards().at(1).fraction, 0.0);
        QCOMPARE(m.nextProgress(), utf8("\u200F۵ / ۵"));
        QCOMPARE(m.nextFraction(), 1.0);
        QVERIFY(m.ticking());
        // A tick redraws the countdown's card only.
        QAbstractItemModel *cards = m.cardsModel();
        QList<int> changed;
        // Expands each changed range into rows, so a redraw that also covered card 1 would show up
        // in the list.
        connect(cards, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex &a, const QModelIndex &b) {
            for (int r = a.row(); r <= b.row(); ++r)
                changed << r;
        });
        QSignalSpy summary(&m, &CampaignsModel::summaryChanged);
        ++local_;
        m.tick();
        QCOMPARE(m.cards().at(0).timeLeft, utf8("مانده: ۰۰:۰۱:۲۹"));
        QCOMPARE(changed, QList<int>{0});
        QCOMPARE(summary.size(), 0);
        // Hidden: the ticker stops.
        m.setShown(false);
        QVERIFY(!m.ticking());
        m.setShown(true);
        QVERIFY(m.ticking());
        // Ended: "تمام شد", no action any more, and the campaigns once more
        // from the backend — once, even while it still calls it open.
        answer["now"] = backend + 95; // the backend's clock has moved on as well
        server_.control(QStringLiteral("/control/override"), Json{{"path", "/v1/campaigns"}, {"body", answer}});
        // Forgets the first load, so the counts below see only the re-read.
        server_.clearLog();
        // With the earlier second this makes 90, so exactly 0 s remain on the backend's clock.
        local_ += 89;
        m.tick();
        QCOMPARE(m.cards().at(0).timeLeft, utf8("مانده: تمام شد"));
        QCOMPARE(m.cards().at(0).look, int(CampaignCard::SoldOut));
        // The re-read is asynchronous, so this waits with the event loop running.
        QTRY_COMPARE(server_.count("/v1/campaigns"), 1);
        // Each wait gives a wrongly repeated request time to reach the backend's log before the
        // count is checked again.
        for (int i = 0; i < 3; ++i) {
            ++local_;
            m.tick();
            QTest::qWait(50);
        }
        QCOMPARE(server_.count("/v1/campaigns"), 1);
        QCOMPARE(m.cards().at(0).look, int(CampaignCard::SoldOut));
    }

    void theTickerIdlesWithoutEndTimes()
    {
        Json answer = Json{{"ok", true}, {"items", Json::array({Json{{"kind", "purchase"}, {"title", "x"}}})}};
        auto s = screen(&answer);
        QVERIFY(!s->model->ticking());
        QCOMPARE(s->model->clockOffset(), 0); // no "now": none
    }

    void looks()
    {
        // The first item is both done and sold out, and done wins. Finished cards also lose their
        // details: the body of the first and the end time and places of the second come out empty.
        Json answer = Json{
            {"ok", true},
            {"items",
             Json::array(
                 {Json{{"kind", "referral"}, {"title", "done"}, {"done", true}, {"sold_out", true}, {"body", "x"}},
                  Json{{"kind", "purchase"}, {"title", "gone"}, {"sold_out", true}, {"end_at", 1}, {"slots_left", 0}},
                  Json{{"kind", "referral"}, {"title", "open"}, {"body", "  متن  "}, {"slots_left", 12}},
                  Json{{"kind", "purchase"}, {"title", "offer"}, {"reward_text", "۲۰ گیگ"}}, 5})},
            {"won",
             Json::array({Json{{"title", "a"}, {"days", 10}, {"at", local_ - 86400 * 2}}, Json{{"gb", 2.5}}, "x"})}};
        auto s = screen(&answer);
        const QList<CampaignCard> cards = s->model->cards();
        QCOMPARE(cards.size(), 4); // the number is skipped
        QCOMPARE(cards.at(0).look, int(CampaignCard::Done));
        QCOMPARE(cards.at(0).picture, QStringLiteral("crown"));
        QCOMPARE(cards.at(0).body, QString());
        QCOMPARE(cards.at(1).look, int(CampaignCard::SoldOut));
        QCOMPARE(cards.at(1).picture, QStringLiteral("rocket"));
        QCOMPARE(cards.at(1).timeLeft, QString());
        QCOMPARE(cards.at(1).places, QString());
        QCOMPARE(cards.at(2).look, int(CampaignCard::OpenInvitation));
        QCOMPARE(cards.at(2).body, utf8("متن"));
        QCOMPARE(cards.at(2).places, utf8("۱۲ جای خالی"));
        QCOMPARE(cards.at(3).look, int(CampaignCard::SpecialOffer));
        QCOMPARE(cards.at(3).picture, QStringLiteral("rocket"));
        // The total adds up the won entries, 10 days from one and 2.5 GB from the other; the bare
        // string "x" is skipped, leaving two history rows.
        QCOMPARE(s->model->totalText(), utf8("۱۰ روز + ۲.۵ گیگ"));
        QVERIFY(s->model->totalHasVolume());
        QCOMPARE(s->model->historyRows().size(), 2);
        QCOMPARE(s->model->historyRows().at(0).date, utf8("۲ روز پیش"));
        // A won entry without a title gets this default.
        QCOMPARE(s->model->historyRows().at(1).title, utf8("طرح"));
        QCOMPARE(s->model->historyRows().at(1).gift, utf8("۲.۵ گیگ"));
        // The next reward: the first open invitation campaign.
        QCOMPARE(s->model->nextProgress(), utf8("\u200F۰ / ۱"));
        // No referral object: no code, nothing to copy.
        QCOMPARE(s->model->inviteStats(), utf8("۰ دعوت • ۰ خرید"));
        QSignalSpy toasts(s->model.get(), &CampaignsModel::toast);
        s->model->copyCode();
        s->model->copyShareText();
        QCOMPARE(toasts.size(), 0);
        QVERIFY(copied_.isEmpty());
    }

    // "خرید": the buy screen (here, with no screens, the bot), then the
    // campaigns again.
    void buyingReloads()
    {
        auto s = screen();
        // Drops the request made by screen(), so the one counted below is the reload after buying.
        server_.clearLog();
        QVERIFY(runVoid(s->model->buyTask()).value);
        QCOMPARE(opened_.size(), 1);
        QCOMPARE(server_.count("/v1/campaigns"), 1);
    }

    void shareApplyAndTheDevserversCampaigns()
    {
        auto s = screen();
        CampaignsModel &m = *s->model;
        QCOMPARE(m.myCode(), QStringLiteral("ZVDEMO"));
        QVERIFY(m.canApply());
        m.shareTelegram();
        QCOMPARE(opened_.size(), 1);
        // Fully encoded, so the nested link can be matched in its escaped form.
        const QString shared = opened_.at(0).toString(QUrl::FullyEncoded);
        QVERIFY2(shared.startsWith(QStringLiteral("https://t.me/share/url?url=https%3A%2F%2Ft.me%2F")),
                 qPrintable(shared));
        QVERIFY(!shared.section(QStringLiteral("&text="), 1)
                     .contains(QStringLiteral("ref_ZVDEMO"))); // the link once, on its own
        QSignalSpy applied(&m, &CampaignsModel::codeApplied);
        QVERIFY(runVoid(m.applyTask(QStringLiteral("zvtrial"))).value);
        QCOMPARE(applied.size(), 1);
        QVERIFY(!m.canApply()); // read again: the panel goes
        QVERIFY(!m.busy());
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestCampaignsModel)
#include "tst_campaigns_model.moc"
