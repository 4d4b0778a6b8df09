// The buy screen's logic against the development backend: the catalogue and
// its picker, then payments from creation to their settled status.
#include "support/devserver_fixture.h"
#include "support/state_fixture.h"
#include "app_state/clipboard.h"
#include "app_state/url_opener.h"
#include "buy_model.h"
#include "common/fa.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zorvik;
using namespace std::chrono_literals;

namespace {

// Builds one plan entry of the /control/plans catalogue. The ids used with it below spell out what
// they are: the letter names the device group and the digit the months, so "b3" is the 3-month
// plan for 2 devices.
Json plan(const char *id, int months, qint64 price, int discount = 0)
{
    Json p = Json::object();
    p["id"] = id;
    p["months"] = months;
    p["price"] = price;
    // A discount of 0 leaves the member out altogether instead of sending a zero. That makes the
    // plain plans also cover a plan without discount_percent, whose tile must show no badge.
    if (discount)
        p["discount_percent"] = discount;
    return p;
}

// Takes the plans by value and moves them into the group, so callers can pass a freshly built
// array without it being copied again.
Json group(int devices, Json plans)
{
    return Json{{"devices", devices}, {"plans", std::move(plans)}};
}

// Groups for 1, 2 and 3 devices; the 3-device group has no 3-month plan.
Json threeGroups()
{
    // The gap is deliberate material for the device tests: 3 months exists for 1 and 2 devices but
    // not for 3, and 6 months for 1 and 3 but not for 2. Adding a plan here shifts the fallbacks
    // that changingDevicesKeepsTheDuration expects.
    return Json::array(
        {group(1, Json::array({plan("a1", 1, 150000), plan("a3", 3, 250000, 10), plan("a6", 6, 700000)})),
         group(2, Json::array({plan("b1", 1, 200000), plan("b3", 3, 500000)})),
         group(3, Json::array({plan("c1", 1, 300000), plan("c6", 6, 1500000)}))});
}

// Three groups, each with its own edge. In the 90-day one, v1 names no device count while v2
// brings its own 5; the 45-day plan v3 has no "gb" at all; the 120-day group is empty.
// tilesAndLabels expects three tiles from this, with nothing for the empty group.
Json volumeGroups()
{
    return Json::array(
        {Json{{"days", 90},
              {"plans",
               Json::array({Json{{"id", "v1"}, {"gb", 1.5}, {"days", 90}, {"price", 90000}},
                            Json{{"id", "v2"}, {"gb", 50.0}, {"days", 90}, {"price", 190000}, {"devices", 5}}})}},
         Json{{"days", 45}, {"plans", Json::array({Json{{"id", "v3"}, {"days", 45}, {"price", 45000}}})}},
         Json{{"days", 120}, {"plans", Json::array()}}});
}

// Decodes the Persian literals explicitly as UTF-8, so that the expected texts are QStrings of the
// same kind as the ones the model returns.
QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Each test follows the same path: set up the backend through /control requests, get a signed-in
// model from shop(), act on it, then compare its texts and states with the backend's request log.
// Changes to the catalogue or to a stored payment have to be made before the load or refresh that
// should see them. Methods ending in "Task" are run to their end with runVoid; their plain
// counterparts return at once, so results are awaited with QTRY macros.
class TestBuyModel : public QObject {
    Q_OBJECT

    DevserverFixture server_;
    // What the replaced clipboard writer was given, in order. Tests compare the whole list, so an
    // unwanted extra copy fails as well as a missing one.
    QStringList copied_;
    // Addresses the launcher was asked to open, recorded before it answers; a refused attempt is
    // therefore counted too.
    QStringList opened_;
    // The answer the replaced launcher gives. False plays a system on which nothing can open the
    // page.
    bool launcherOpens_ = true;

    // The order of the members matters: they are destroyed in reverse, so the model goes before
    // the state it was built on. pollingEnds also relies on the model being a separate pointer, to
    // drop it alone while the state lives on.
    struct Shop {
        StateFixture state;
        std::unique_ptr<BuyModel> model;
    };

    // Gives a test its own signed-in state and model. A second call in the same test acts as a
    // later visit: it has a fresh state and model but talks to the same backend, so it finds the
    // payments left by the first. With load set to false the caller runs loadTask itself, which
    // bothRequestsRunTogether needs for its timing.
    std::unique_ptr<Shop> shop(const char *user = "demo", const char *password = "demo1234", bool load = true)
    {
        auto s = std::make_unique<Shop>();
        s->state.start({server_.api()}, server_.caFile());
        // QVERIFY leaves the enclosing function with a plain return, which does not compile in a
        // function that returns a pointer. The lambda gives it a void function to leave; a failure
        // is recorded there, and shop() itself still carries on.
        [&] {
            QVERIFY(runVoid(s->state.state->login(QString::fromLatin1(user), QString::fromLatin1(password))).value);
        }();
        s->model = std::make_unique<BuyModel>(*s->state.state);
        // A true value from runVoid says only that the task ran to its end, not that the load
        // succeeded. loadFailures gets a model through this same line while the shop is switched
        // off, and then checks body() for the error.
        if (load)
            [&] { QVERIFY(runVoid(s->model->loadTask()).value); }();
        return s;
    }

    // A payment made straight through the backend, as an earlier visit
    // would have left it.
    Json order(Shop &s, const char *planId, const char *method)
    {
        // Goes past the model, straight through the state's API client, so that no model in the
        // test has this payment on screen. Only a model that loads afterwards comes upon it.
        const Outcome<Json> out = runTask(
            s.state.state->api().post(QStringLiteral("/v1/payments"), Json{{"plan_id", planId}, {"method", method}}));
        // A failed request gives a null Json, and the caller's p["id"] is then null too.
        return out.value ? (*out.value)["payment"] : Json();
    }

    // Counts the logged requests to exactly this path. Callers that want only the requests of one
    // step call clearLog() first, or use a path containing a payment id that is new in the test.
    int requests(const QString &path) { return DevserverFixture::countOf(server_.log(), path.toUtf8().constData()); }

private Q_SLOTS:
    // Runs once, before the first test. The clipboard and the launcher are replaced through static
    // setters, so the replacement holds for every model made later, and no test touches the real
    // clipboard or opens a browser.
    void initTestCase()
    {
        QVERIFY(server_.start(false));
        Clipboard::setWriter([this](const QString &text) { copied_ << text; });
        UrlOpener::setLauncher([this](const QUrl &url, UrlOpener::Mode) {
            opened_ << url.toString();
            return launcherOpens_;
        });
    }
    // Both replacements capture this test object, so they are taken back before it goes away.
    void cleanupTestCase()
    {
        Clipboard::resetWriter();
        UrlOpener::resetLauncher();
    }
    // Qt Test runs this before each test function and, in the data-driven ones, before each row.
    // Without it a row would inherit the copies and addresses of the row before, and a launcher
    // left refusing by createFailures would fail later tests.
    void init()
    {
        server_.reset();
        copied_.clear();
        opened_.clear();
        launcherOpens_ = true;
    }

    // The static helpers need neither a login nor a loaded catalogue, so they are checked here on
    // plain values, edge cases first of all.
    void formatting()
    {
        QCOMPARE(BuyModel::price(1250000), utf8("۱,۲۵۰,۰۰۰"));
        QCOMPARE(BuyModel::price(999), utf8("۹۹۹"));
        QCOMPARE(BuyModel::price(1000), utf8("۱,۰۰۰"));
        QCOMPARE(BuyModel::price(0), utf8("۰"));
        // Grouping works on each run of digits by itself: 1234567 becomes 1,234,567 even right
        // behind a letter, and the separate 12 is too short to get a comma.
        QCOMPARE(BuyModel::group3(QStringLiteral("x1234567 12")), QStringLiteral("x1,234,567 12"));
        // gb() takes a pointer to the JSON value, so a plan lacking the member can be passed as
        // nullptr, which reads as 0.
        const Json n15 = 1.5, n50 = 50.0, big = 1e6, tiny = 0.25;
        QCOMPARE(BuyModel::gb(&n15), utf8("۱.۵"));
        QCOMPARE(BuyModel::gb(&n50), utf8("۵۰"));
        QCOMPARE(BuyModel::gb(nullptr), utf8("۰"));
        QCOMPARE(BuyModel::gb(&big), utf8("۱۰۰۰۰۰۰")); // never "1e+06"
        QCOMPARE(BuyModel::gb(&tiny), utf8("۰.۲۵"));
        // Multiples of 30 are told in months and the rest in days: 90 is three months and 120
        // four, but 45 stays 45 days. 360 has its own wording, one year, and 0 is told in days
        // although it divides by 30.
        QCOMPARE(BuyModel::period(90), utf8("سه ماهه"));
        QCOMPARE(BuyModel::period(45), utf8("۴۵ روزه"));
        QCOMPARE(BuyModel::period(120), utf8("۴ ماهه"));
        QCOMPARE(BuyModel::period(30), utf8("یک ماهه"));
        QCOMPARE(BuyModel::period(360), utf8("یک ساله"));
        QCOMPARE(BuyModel::period(0), utf8("۰ روزه"));
        // The monthly price is rounded to the nearest thousand: 250000 / 3 is 83333.3, which gives
        // 83000.
        QCOMPARE(BuyModel::monthly(250000, 3), 83000);
        QCOMPARE(BuyModel::monthly(1500, 3), 1000); // 500 rounds up
        // 1499 / 3 is 499.67, just under the half, so it goes down to 0. Rounding the quotient to
        // a whole 500 first would wrongly give 1000, so there must be only one rounding step.
        QCOMPARE(BuyModel::monthly(1499, 3), 0);
        // One number in three scripts: Persian, Latin and Arabic-Indic digits all turn into ASCII
        // ones, and dashes and spaces are dropped. Input without a digit gives an empty string.
        QCOMPARE(BuyModel::cardDigits(utf8("۶۰۳۷-۹۹۷۵ 1234 ٥٦٧٨")), QStringLiteral("6037997512345678"));
        QCOMPARE(BuyModel::cardDigits(QStringLiteral("-- --")), QString());
    }

    // Each row is a catalogue together with the selection it must open on. The column types and
    // names have to agree with the QFETCH lines of the test below, and the order with the values
    // streamed in the row lambda.
    void catalogueOpensOnItsDefaults_data()
    {
        QTest::addColumn<QByteArray>("catalogue");
        QTest::addColumn<qint64>("devices");
        QTest::addColumn<QString>("planId");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("methods");
        QTest::addColumn<bool>("tabs");
        QTest::addColumn<bool>("payButton");

        // The demo account has 2 devices: its own count unless the catalogue
        // names one.
        auto row = [](const char *name, Json c, qint64 devices, const char *planId, const char *type,
                      QStringList methods, bool tabs, bool pay) {
            // The catalogue travels as dumped JSON text, because QByteArray is a type Qt Test can
            // hold in a column; the test parses it back before sending it.
            QTest::newRow(name) << QByteArray::fromStdString(c.dump()) << devices << QString::fromLatin1(planId)
                                << QString::fromLatin1(type) << methods << tabs << pay;
        };
        const Json both = Json{{"card", true}, {"bitlancer", true}};
        row("current 2 of 1,2,3", Json{{"groups", threeGroups()}, {"current_devices", 2}, {"methods", both}}, 2, "b1",
            "unlimited", {"card", "bitlancer"}, false, true);
        // No group is for 5 devices, so the first group is taken, not the nearest one.
        row("current 5 of 1,2,3", Json{{"groups", threeGroups()}, {"current_devices", 5}, {"methods", both}}, 1, "a1",
            "unlimited", {"card", "bitlancer"}, false, true);
        // 2.5 must not be cut down to 2, although a group for 2 exists. It matches nothing and
        // ends at the first group like the 5 above.
        row("current 2.5 is no group", Json{{"groups", threeGroups()}, {"current_devices", 2.5}, {"methods", both}}, 1,
            "a1", "unlimited", {"card", "bitlancer"}, false, true);
        // The account is on a volume plan, but the only volume group is empty. The type falls back
        // to unlimited, while the tabs are still shown.
        row("volume user, no volume plans",
            Json{{"groups", threeGroups()},
                 {"current_type", "volume"},
                 {"volume", Json::array({Json{{"days", 30}, {"plans", Json::array()}}})},
                 {"methods", both}},
            2, "b1", "unlimited", {"card", "bitlancer"}, true, true);
        // The volume type opens, yet the unlimited side has its defaults ready as well: 2 devices
        // and "b1". Switching the tab therefore finds a choice already made.
        row("volume user with volume plans",
            Json{{"groups", threeGroups()}, {"current_type", "volume"}, {"volume", volumeGroups()}, {"methods", both}},
            2, "b1", "volume", {"card", "bitlancer"}, true, true);
        // A method counts as offered only when its member is the JSON value true; a text such as
        // "yes" does not do.
        row("bitlancer \"yes\" is not offered",
            Json{{"groups", threeGroups()}, {"methods", Json{{"bitlancer", "yes"}, {"card", true}}}}, 2, "b1",
            "unlimited", {"card"}, false, true);
        // A plan is chosen but there is no way to pay for it, so the pay label is empty and with
        // it the button is gone.
        row("no methods", Json{{"groups", threeGroups()}, {"methods", Json::object()}}, 2, "b1", "unlimited", {}, false,
            false);
        row("unknown method", Json{{"groups", threeGroups()}, {"methods", Json{{"paypal", true}}}}, 2, "b1",
            "unlimited", {}, false, false);
        // The reverse of the row without methods: they are offered, but there is no plan to pay
        // for. The device count rests at 1 and the plan id is empty.
        row("no groups", Json{{"groups", Json::array()}, {"methods", both}}, 1, "", "unlimited", {"card", "bitlancer"},
            false, false);
        row("group without plans", Json{{"groups", Json::array({group(1, Json::array())})}, {"methods", both}}, 1, "",
            "unlimited", {"card", "bitlancer"}, false, false);
    }

    void catalogueOpensOnItsDefaults()
    {
        QFETCH(QByteArray, catalogue);
        QFETCH(qint64, devices);
        QFETCH(QString, planId);
        QFETCH(QString, type);
        QFETCH(QStringList, methods);
        QFETCH(bool, tabs);
        QFETCH(bool, payButton);
        // Has to come before shop(), which loads the catalogue as part of making the model.
        server_.control(QStringLiteral("/control/plans"), *json::parse(catalogue));
        auto s = shop();
        BuyModel &m = *s->model;
        QCOMPARE(m.body(), BuyModel::Body::Picker);
        QCOMPARE(m.devices(), devices);
        QCOMPARE(m.planId(), planId);
        QCOMPARE(m.type(), type);
        QCOMPARE(m.methods(), methods);
        // value(0) gives an empty string for an empty list, so the rows without methods check here
        // that none is selected, with no special case.
        QCOMPARE(m.method(), methods.value(0));
        QCOMPARE(m.typeTabsShown(), tabs);
        QCOMPARE(!m.payLabel().isEmpty(), payButton);
        QCOMPARE(m.methodTiles().size(), methods.size());
        // Checks both directions: the chip with the expected count is selected and the others are
        // not. Without groups there are no chips and the loop does nothing.
        for (const DeviceChip &chip : m.chips())
            QCOMPARE(chip.selected, chip.devices == devices);
        if (methods.isEmpty())
            QVERIFY(!m.methodsOffered());
    }

    void tilesAndLabels()
    {
        // volume_devices is the count for volume plans that name none of their own: v1 shows 4
        // from here, while v2 keeps its own 5.
        server_.control(QStringLiteral("/control/plans"),
                        Json{{"groups", threeGroups()},
                             {"volume", volumeGroups()},
                             {"volume_devices", 4},
                             {"methods", Json{{"card", true}}}});
        auto s = shop("trial", "trial1234");
        BuyModel &m = *s->model;
        QCOMPARE(m.title(), utf8("خرید اشتراک")); // a trial is no renewal
        QCOMPARE(m.renewalNote(), QString());
        QCOMPARE(m.chips().size(), 3);
        QCOMPARE(m.chips().at(1).label, utf8("۲ کاربره"));
        QVERIFY(m.chips().at(0).single && !m.chips().at(1).single);
        const QList<PlanTile> tiles = m.planTiles();
        QCOMPARE(tiles.size(), 3);
        QCOMPARE(tiles.at(0).monthly, QString()); // one month: no monthly line
        QCOMPARE(tiles.at(0).badge, QString());
        QCOMPARE(tiles.at(1).title, utf8("۳ ماهه"));
        // 250000 over 3 months, rounded to the nearest thousand: 83,000. The total on the same
        // tile stays exact.
        QCOMPARE(tiles.at(1).monthly, utf8("ماهی ۸۳,۰۰۰ تومان"));
        QCOMPARE(tiles.at(1).price, utf8("۲۵۰,۰۰۰"));
        QCOMPARE(tiles.at(1).badge, utf8("٪۱۰ تخفیف"));
        QVERIFY(tiles.at(0).selected && !tiles.at(1).selected);
        QCOMPARE(m.payLabel(), utf8("پرداخت ۱۵۰,۰۰۰ تومان"));

        m.selectType(QStringLiteral("volume"));
        QCOMPARE(m.volumeTabLine(), utf8("حجم مشخص • ۴ کاربره"));
        const QList<VolumeTile> volume = m.volumeTiles();
        QCOMPARE(volume.size(), 3);
        // A section heading belongs to the first tile of each day group only. The second 90-day
        // tile has an empty one, and v3 opens the next section.
        QCOMPARE(volume.at(0).section, utf8("پلن\u200cهای سه ماهه"));
        QCOMPARE(volume.at(1).section, QString());
        QCOMPARE(volume.at(2).section, utf8("پلن\u200cهای ۴۵ روزه"));
        QCOMPARE(volume.at(0).title, utf8("۱.۵ گیگ"));
        QCOMPARE(volume.at(1).title, utf8("۵۰ گیگ"));
        QCOMPARE(volume.at(2).title, utf8("۰ گیگ"));
        QCOMPARE(volume.at(0).line, utf8("۹۰ روز • ۴ کاربره"));
        QCOMPARE(volume.at(1).line, utf8("۹۰ روز • ۵ کاربره"));
        // Nothing was picked in the volume tab yet, so the pay button already speaks of the first
        // plan, v1 at 90,000.
        QCOMPARE(m.payLabel(), utf8("پرداخت ۹۰,۰۰۰ تومان"));
        m.selectVolumePlan(QStringLiteral("v2"));
        QCOMPARE(m.payLabel(), utf8("پرداخت ۱۹۰,۰۰۰ تومان"));
        // The other type's choice is kept.
        m.selectType(QStringLiteral("unlimited"));
        QCOMPARE(m.planId(), QStringLiteral("a1"));
        m.selectType(QStringLiteral("volume"));
        QCOMPARE(m.volPlanId(), QStringLiteral("v2"));
    }

    // Whole Toman everywhere: a fractional price reads the same on its tile
    // and on the pay button, never grouped decimals or an exponent.
    void pricesAreWholeNumbers()
    {
        // The prices are set after plan() because its parameter is an integer. Assigned as
        // doubles, they reach the model as JSON floating-point numbers, and it is their formatting
        // that is tested here.
        Json big = plan("big", 12, 0);
        big["price"] = 1e7;
        Json odd = plan("odd", 3, 0);
        odd["price"] = 1250000.75;
        server_.control(
            QStringLiteral("/control/plans"),
            Json{{"groups", Json::array({group(1, Json::array({odd, big}))})}, {"methods", Json{{"card", true}}}});
        auto s = shop();
        BuyModel &m = *s->model;
        // The fraction is cut off, not rounded: 1250000.75 reads 1,250,000 and not 1,250,001.
        QCOMPARE(m.planTiles().at(0).price, utf8("۱,۲۵۰,۰۰۰"));
        QCOMPARE(m.payLabel(), utf8("پرداخت ۱,۲۵۰,۰۰۰ تومان"));
        // 1250000 / 3 is 416666.7, so the monthly line says 417,000.
        QCOMPARE(m.planTiles().at(0).monthly, utf8("ماهی ۴۱۷,۰۰۰ تومان"));
        m.selectPlan(QStringLiteral("big"));
        // Tiles keep the order of the catalogue, so "big" is at index 1 although the test defined
        // it first.
        QCOMPARE(m.planTiles().at(1).price, utf8("۱۰,۰۰۰,۰۰۰"));
        QCOMPARE(m.payLabel(), utf8("پرداخت ۱۰,۰۰۰,۰۰۰ تومان"));
    }

    // The note depends on two things, the account's plan type and the type selected on screen.
    // Equal types promise added days; the two mixed cases have a wording each.
    void renewalWording()
    {
        auto s = shop();
        QCOMPARE(s->model->title(), utf8("تمدید اشتراک"));
        QCOMPARE(s->model->renewalNote(),
                 utf8("روزهای جدید به روزهای باقی\u200cمانده\u200cی اشتراک فعلی شما اضافه می\u200cشود."));
        s->model->selectType(QStringLiteral("volume"));
        QVERIFY(s->model->renewalNote().startsWith(utf8("با خرید پلن حجمی")));
        server_.control(QStringLiteral("/control/account"),
                        Json{{"username", "demo"}, {"account", Json{{"plan_type", "volume"}}}});
        // The change above was made on the backend only. The account held by the state has to be
        // read again before the note can follow it.
        QVERIFY(runTask(s->state.state->refreshMe()).value);
        s->model->selectType(QStringLiteral("unlimited"));
        QVERIFY(s->model->renewalNote().startsWith(utf8("با خرید اشتراک نامحدود")));
    }

    // Changing the device count looks for a plan of the same length in the new group: a3 leads to
    // b3, and c6 to a6. Where that length is missing, as with 3 months for 3 devices, the group's
    // first plan is taken.
    void changingDevicesKeepsTheDuration()
    {
        server_.control(QStringLiteral("/control/plans"),
                        Json{{"groups", threeGroups()}, {"methods", Json{{"card", true}}}});
        auto s = shop();
        BuyModel &m = *s->model;
        m.selectDevices(1);
        m.selectPlan(QStringLiteral("a3"));
        // Listens to the list model behind the chips. A selection change has to arrive as changed
        // data on existing rows; removing and inserting rows would make the view build its items
        // anew.
        QAbstractItemModel *chips = m.chipsModel();
        int inserted = 0, removed = 0;
        connect(chips, &QAbstractItemModel::rowsInserted, this, [&] { ++inserted; });
        connect(chips, &QAbstractItemModel::rowsRemoved, this, [&] { ++removed; });
        m.selectDevices(2);
        QCOMPARE(m.planId(), QStringLiteral("b3"));
        QCOMPARE(m.payLabel(), utf8("پرداخت ۵۰۰,۰۰۰ تومان"));
        m.selectDevices(3); // no 3-month plan there
        QCOMPARE(m.planId(), QStringLiteral("c1"));
        m.selectPlan(QStringLiteral("c6"));
        m.selectDevices(1);
        QCOMPARE(m.planId(), QStringLiteral("a6"));
        QCOMPARE(inserted + removed, 0); // the chips stay (and keep the focus)
        QVERIFY(m.chips().at(0).selected);
    }

    // Two kinds of failure share the LoadError body and are told apart by disabled(): a shop that
    // is switched off, and a request that went wrong.
    void loadFailures()
    {
        server_.control(QStringLiteral("/control/shop"), Json{{"enabled", false}});
        auto s = shop();
        QCOMPARE(s->model->body(), BuyModel::Body::LoadError);
        QVERIFY(s->model->disabled());
        QVERIFY(!s->model->errorText().isEmpty());
        server_.control(QStringLiteral("/control/shop"), Json{{"enabled", true}});
        // Only the payments request fails, with an HTML page in place of JSON; the plans still
        // answer. One failed half is enough to fail the whole load. With "times" at 1 the next
        // loadTask gets the real answer and must also clear the error text.
        server_.control(QStringLiteral("/control/override"),
                        Json{{"path", "/v1/payments"},
                             {"status", 502},
                             {"body", "<html>"},
                             {"content_type", "text/html"},
                             {"times", 1}});
        QVERIFY(runVoid(s->model->loadTask()).value);
        QCOMPARE(s->model->body(), BuyModel::Body::LoadError);
        QVERIFY(!s->model->disabled()); // a retry is offered
        QVERIFY(runVoid(s->model->loadTask()).value);
        QCOMPARE(s->model->body(), BuyModel::Body::Picker);
        QCOMPARE(s->model->errorText(), QString());
    }

    void bothRequestsRunTogether()
    {
        // Each answer takes 600 ms: together well under the 1.2 s of one
        // after the other.
        for (const char *path : {"/v1/plans", "/v1/payments"})
            server_.control(QStringLiteral("/control/override"),
                            Json{{"path", path}, {"pass", true}, {"delay_ms", 600}});
        // Not loaded here, so that the clock below starts after the login and measures the load
        // alone.
        auto s = shop("demo", "demo1234", false);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(runVoid(s->model->loadTask()).value);
        // The limit lies between the two outcomes: about 600 ms when the requests overlap, at
        // least 1200 ms when they do not. Changing the delay means moving the limit with it.
        QVERIFY2(clock.elapsed() < 1100, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(s->model->body(), BuyModel::Body::Picker);
    }

    // The first shop only serves to leave a payment behind. The second one loads, finds it still
    // open and shows it in place of the picker, already polling.
    void anOpenPaymentReopensItsView()
    {
        auto first = shop();
        const Json p = order(*first, "u1-3", "card");
        // Replaces chosen members of the stored payment to get known values: an amount with no
        // round ending, a card number mixing digits and separators, and an owner that is null.
        server_.control(
            QStringLiteral("/control/payment"),
            Json{{"id", p["id"]}, {"amount", 569201}, {"card_number", "۶۰۳۷-۹۹۷۵ 1234 5678"}, {"card_owner", nullptr}});
        auto s = shop();
        BuyModel &m = *s->model;
        QCOMPARE(m.body(), BuyModel::Body::Payment);
        QCOMPARE(m.paymentKind(), QStringLiteral("awaiting_receipt"));
        QVERIFY(m.polling());
        QCOMPARE(m.pollInterval(), 8000);
        QCOMPARE(m.summary(), utf8("اشتراک ۳ ماهه • ۱ کاربره • حجم نامحدود"));
        // The amount is held in Toman and shown in Rial, ten times as much: 569,201 becomes
        // 5,692,010.
        QCOMPARE(m.amountRial(), utf8("۵,۶۹۲,۰۱۰ ریال"));
        QCOMPARE(m.amountToman(), utf8("معادل ۵۶۹,۲۰۱ تومان"));
        // On screen the card number keeps its own separators and only its digits change script.
        // The copied form below is digits only.
        QCOMPARE(m.cardNumber(), utf8("۶۰۳۷-۹۹۷۵ ۱۲۳۴ ۵۶۷۸"));
        QCOMPARE(m.cardOwner(), utf8("به نام: -"));
        QSignalSpy toasts(&m, &BuyModel::toast);
        m.copyAmount();
        m.copyCardNumber();
        // What is copied is meant for pasting into another form, so it has ASCII digits and no
        // commas or dashes, unlike the texts on screen.
        QCOMPARE(copied_, (QStringList{"5692010", "6037997512345678"}));
        QCOMPARE(toasts.size(), 2);
        QCOMPARE(toasts.at(0).at(0).toString(), utf8("مبلغ (ریال) کپی شد."));
        QCOMPARE(toasts.at(1).at(0).toString(), utf8("شماره کارت کپی شد."));
        QCOMPARE(toasts.at(1).at(1).toBool(), false);
        // The picker's choices are untouched behind it.
        m.backToPicker();
        QCOMPARE(m.body(), BuyModel::Body::Picker);
        QVERIFY(!m.polling());
    }

    // The "copies" column lists everything that must reach the clipboard when both copy buttons
    // are pressed. An unusable value is missing from it, and the toast count must match its
    // length.
    void unusableAmountsAndCardNumbers_data()
    {
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<bool>("amountKnown");
        QTest::addColumn<QStringList>("copies");
        QTest::newRow("amount as text") << QByteArray("{\"amount\":\"150123\"}") << false
                                        << QStringList{"6037997512345678"};
        QTest::newRow("no amount") << QByteArray("{\"amount\":null}") << false << QStringList{"6037997512345678"};
        // Cut to whole Toman before the change to Rial: 150123.9 becomes 150123 and then 1501230,
        // not 1501239.
        QTest::newRow("fractional amount")
            << QByteArray("{\"amount\":150123.9}") << true << QStringList{"1501230", "6037997512345678"};
        QTest::newRow("negative amount") << QByteArray("{\"amount\":-150000}") << false
                                         << QStringList{"6037997512345678"};
        QTest::newRow("zero amount") << QByteArray("{\"amount\":0}") << false << QStringList{"6037997512345678"};
        // 0.5 is above zero but is cut to 0, so the check for a positive amount has to hold for
        // the whole number.
        QTest::newRow("below one Toman") << QByteArray("{\"amount\":0.5}") << false << QStringList{"6037997512345678"};
        // This value still fits in 64 signed bits, but ten times it, the Rial amount, would not;
        // the largest such number is about 9.22e18. It has to be refused before the
        // multiplication.
        QTest::newRow("ten to the eighteenth")
            << QByteArray("{\"amount\":1000000000000000000}") << false << QStringList{"6037997512345678"};
        QTest::newRow("past 64 bits") << QByteArray("{\"amount\":1e30}") << false << QStringList{"6037997512345678"};
        QTest::newRow("the most taken") << QByteArray("{\"amount\":10000000000}") << true
                                        << QStringList{"100000000000", "6037997512345678"};
        // "X" is a placeholder: these rows keep the amount the backend gives the payment, which is
        // known only once it is made. The test puts ten times that amount in its place.
        QTest::newRow("card without digits") << QByteArray("{\"card_number\":\"----\"}") << true << QStringList{"X"};
        QTest::newRow("no card number") << QByteArray("{\"card_number\":null}") << true << QStringList{"X"};
    }

    void unusableAmountsAndCardNumbers()
    {
        QFETCH(QByteArray, members);
        QFETCH(bool, amountKnown);
        QFETCH(QStringList, copies);
        auto first = shop();
        Json patch = *json::parse(members);
        const Json p = order(*first, "u1-1", "card");
        patch["id"] = p["id"];
        server_.control(QStringLiteral("/control/payment"), patch);
        // Read from the payment as it was created, before the patch. It is used only by the "X"
        // rows, whose patches leave the amount alone.
        const qint64 amount = p["amount"].get<qint64>();
        if (copies == QStringList{"X"})
            copies = {QString::number(amount * 10)};
        auto s = shop();
        BuyModel &m = *s->model;
        QSignalSpy toasts(&m, &BuyModel::toast);
        QCOMPARE(m.amountKnown(), amountKnown);
        if (!amountKnown)
            QCOMPARE(m.amountRial(), QString());
        m.copyAmount();
        m.copyCardNumber();
        QCOMPARE(copied_, copies);
        QCOMPARE(toasts.size(), copies.size()); // no "copied" for nothing
    }

    // The whole way of a card payment: awaiting_receipt, then review after the claim, then paid.
    // The poll interval changes with the state, 8000 ms while the receipt is awaited and 6000 ms
    // under review.
    void cardPaymentFromCreationToPaid()
    {
        // Shortens the backend's review to one second. The 1100 ms wait further down depends on it
        // and must stay longer.
        server_.control(QStringLiteral("/control/timing"), Json{{"review_seconds", 1}});
        auto s = shop();
        BuyModel &m = *s->model;
        // Taken before buying, because the days left are checked as a difference; the account's
        // starting number does not matter then.
        const qint64 daysBefore = s->state.state->account()->daysLeft();
        m.selectDevices(2);
        m.selectPlan(QStringLiteral("u2-3"));
        m.selectMethod(QStringLiteral("card"));
        QSignalSpy busy(&m, &BuyModel::viewChanged);
        QVERIFY(runVoid(m.createTask()).value);
        QVERIFY(!m.busy());
        QCOMPARE(m.paymentKind(), QStringLiteral("awaiting_receipt"));
        QVERIFY(opened_.isEmpty()); // a card payment opens nothing
        QCOMPARE(m.pollInterval(), 8000);
        QVERIFY(m.amountKnown());
        QCOMPARE(m.summary(), utf8("اشتراک ۳ ماهه • ۲ کاربره • حجم نامحدود"));

        QVERIFY(runVoid(m.claimTask()).value);
        QCOMPARE(m.paymentKind(), QStringLiteral("review"));
        QCOMPARE(m.statusTitle(), utf8("در حال تأیید واریز"));
        QVERIFY(m.reviewCancellable());
        QCOMPARE(m.pollInterval(), 6000);

        QTest::qWait(1100);
        QVERIFY(runVoid(m.refreshTask()).value);
        QCOMPARE(m.paymentKind(), QStringLiteral("paid"));
        QVERIFY(!m.polling());
        // The account came with it: the new days are there at once.
        QCOMPARE(s->state.state->account()->daysLeft(), daysBefore + 90);
        QCOMPARE(s->state.state->account()->maxDevices(), 2);
        QCOMPARE(m.statusText(),
                 utf8("پرداخت تأیید شد. ") + s->state.state->account()->remainingText() + utf8(" • ۲ کاربره"));
        QCOMPARE(m.statusColor(), QStringLiteral("#22C55E"));
    }

    // An answer may say "paid" without bringing the account along. The model then has to ask for
    // the account itself, or the old days would stay on screen.
    void paidWithoutAccountRereadsIt()
    {
        auto s = shop();
        BuyModel &m = *s->model;
        QVERIFY(runVoid(m.createTask()).value);
        const Json p = *m.payment();
        const QString path = QStringLiteral("/v1/payments/") + json::textForm(&p["id"]);
        // Built from the payment just created, with only the status changed, so the override
        // answers with a complete payment but no account member next to it.
        Json paid = p;
        paid["status"] = "paid";
        server_.control(
            QStringLiteral("/control/override"),
            Json{{"path", toStdString(path)}, {"body", Json{{"ok", true}, {"payment", paid}}}, {"times", 1}});
        // Earlier requests to /v1/me must not count; after this the one expected below can only
        // come from the paid answer.
        server_.clearLog();
        QVERIFY(runVoid(m.refreshTask()).value);
        QCOMPARE(m.paymentKind(), QStringLiteral("paid"));
        // Awaited and not compared at once, since the account request may still be on its way when
        // refreshTask has ended.
        QTRY_COMPARE(requests(QStringLiteral("/v1/me")), 1);
    }

    void onlinePaymentOpensItsPage()
    {
        auto s = shop();
        BuyModel &m = *s->model;
        m.selectMethod(QStringLiteral("bitlancer"));
        QVERIFY(runVoid(m.createTask()).value);
        QCOMPARE(m.paymentKind(), QStringLiteral("awaiting_payment"));
        QCOMPARE(m.pollInterval(), 6000);
        // Creating the payment already opened the page, with no further press. openPayPage below
        // opens it a second time.
        QCOMPARE(opened_.size(), 1);
        QVERIFY2(opened_.at(0).startsWith(QStringLiteral("https://"))
                     && opened_.at(0).contains(QStringLiteral("/pay/")),
                 qPrintable(opened_.at(0)));
        QCOMPARE(m.statusTitle(), utf8("در انتظار پرداخت"));
        QVERIFY(m.statusText().startsWith(utf8("پرداخت ") + BuyModel::price((*m.payment())["amount"].get<qint64>())
                                          + utf8(" تومان")));
        m.openPayPage();
        QCOMPARE(opened_.size(), 2);
        // Changed behind the model's back, as if the user had paid in the browser. The next answer
        // the model gets is the first to say so.
        server_.control(QStringLiteral("/control/payment"), Json{{"id", (*m.payment())["id"]}, {"status", "paid"}});
        m.applicationActivated(); // back from the browser
        QTRY_COMPARE(m.paymentKind(), QStringLiteral("paid"));
    }

    // The first three rows have nothing that may be opened: no address, or one that is not https.
    // They must stop before the launcher. The last has a proper address, and it is the launcher
    // that refuses.
    void payPagesThatAreNotOpened_data()
    {
        QTest::addColumn<QByteArray>("payUrl");
        QTest::addColumn<bool>("launcherOpens");
        QTest::addColumn<int>("launches");
        QTest::newRow("none") << QByteArray("null") << true << 0;
        QTest::newRow("plain http") << QByteArray("\"http://pay.example/1\"") << true << 0;
        QTest::newRow("javascript") << QByteArray("\"javascript:alert(1)\"") << true << 0;
        QTest::newRow("nothing opens it") << QByteArray("\"https://pay.example/1\"") << false << 2;
    }

    void payPagesThatAreNotOpened()
    {
        QFETCH(QByteArray, payUrl);
        QFETCH(bool, launcherOpens);
        QFETCH(int, launches);
        auto first = shop();
        const Json p = order(*first, "u1-1", "bitlancer");
        server_.control(QStringLiteral("/control/payment"), Json{{"id", p["id"]}, {"pay_url", *json::parse(payUrl)}});
        launcherOpens_ = launcherOpens;
        auto s = shop();
        BuyModel &m = *s->model;
        // Coming upon an existing payment opens no page by itself. The launch counts below, 0 or
        // 2, rest on that, since they belong to the single openPayPage call.
        QCOMPARE(m.paymentKind(), QStringLiteral("awaiting_payment"));
        QSignalSpy toasts(&m, &BuyModel::toast);
        m.openPayPage();
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.at(0).at(1).toBool(), true);
        QCOMPARE(opened_.size(), launches); // the system tried both ways, or was never asked
    }

    // The pay button pressed again while the backend makes the payment:
    // one payment is asked for, and the button shows it is busy meanwhile.
    void aDoublePressMakesOnePayment()
    {
        auto s = shop();
        BuyModel &m = *s->model;
        m.selectMethod(QStringLiteral("card"));
        // Delays the real answer, so the second press falls into the waiting time. Two uses are
        // allowed so that a second payment, if one were asked for, would be slowed in the same way
        // and still show in the log.
        server_.control(QStringLiteral("/control/override"),
                        Json{{"path", "/v1/payments"}, {"pass", true}, {"delay_ms", 800}, {"times", 2}});
        m.create();
        // Checked without waiting: the busy state has to be set before create() returns, since it
        // is what keeps the second press out.
        QVERIFY(m.busy());
        m.create();
        QTRY_COMPARE_WITH_TIMEOUT(m.paymentKind(), QStringLiteral("awaiting_receipt"), 10000);
        QVERIFY(!m.busy());
        QTest::qWait(1200); // a second request would have been answered by now
        int posts = 0;
        // Loading reads the list of payments from the same path with another method, so only the
        // POST entries count. Each comparison adds 0 or 1.
        for (const Json &entry : server_.log())
            posts += entry["path"] == "/v1/payments" && entry["method"] == "POST";
        QCOMPARE(posts, 1);
        QCOMPARE(m.paymentKind(), QStringLiteral("awaiting_receipt"));
    }

    // Two failures at different points. Refused by the backend, there is no payment and the picker
    // stays, with the backend's own message shown. With a page that does not open, the payment
    // exists all the same and its view is shown.
    void createFailures()
    {
        auto s = shop();
        BuyModel &m = *s->model;
        server_.control(QStringLiteral("/control/override"),
                        Json{{"path", "/v1/payments"},
                             {"status", 400},
                             {"body", Json{{"ok", false}, {"code", "bad_plan"}, {"message", "این طرح پیدا نشد."}}},
                             {"times", 1}});
        QSignalSpy toasts(&m, &BuyModel::toast);
        QVERIFY(runVoid(m.createTask()).value);
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.at(0).at(0).toString(), utf8("این طرح پیدا نشد."));
        QVERIFY(!m.busy());
        QCOMPARE(m.body(), BuyModel::Body::Picker);

        // The page cannot be opened: said, and the button is free again.
        launcherOpens_ = false;
        m.selectMethod(QStringLiteral("bitlancer"));
        QVERIFY(runVoid(m.createTask()).value);
        QCOMPARE(toasts.size(), 2);
        QCOMPARE(toasts.at(1).at(1).toBool(), true);
        QVERIFY(!m.busy());
        QCOMPARE(m.paymentKind(), QStringLiteral("awaiting_payment"));
    }

    // Five cases in one go, each with its own payment. cancel() is the button and may ask first;
    // cancelTask does the work, and its argument says whether the status is to be read again
    // before cancelling.
    void cancelling()
    {
        auto s = shop();
        BuyModel &m = *s->model;
        QSignalSpy asked(&m, &BuyModel::confirmCancelWanted);
        // Awaiting a transfer: cancelled without a question.
        QVERIFY(runVoid(m.createTask()).value);
        const Json first = *m.payment();
        QVERIFY(runVoid(m.cancelTask(false)).value);
        QCOMPARE(asked.size(), 0);
        QCOMPARE(m.body(), BuyModel::Body::Picker);
        QVERIFY(!m.polling());
        QCOMPARE(requests(QStringLiteral("/v1/payments/") + json::textForm(&first["id"]) + QStringLiteral("/cancel")),
                 1);

        // A claimed transfer under review: asked first; no is nothing.
        QVERIFY(runVoid(m.createTask()).value);
        QVERIFY(runVoid(m.claimTask()).value);
        const QString base = QStringLiteral("/v1/payments/") + json::textForm(&(*m.payment())["id"]);
        server_.clearLog();
        m.cancel();
        QCOMPARE(asked.size(), 1);
        m.answerCancel(false);
        // Time for an unwanted request to reach the log. It is far below the 6000 ms poll of a
        // payment under review, so a regular poll does not disturb the count.
        QTest::qWait(200);
        QCOMPARE(server_.log().size(), 0u);
        QCOMPARE(m.paymentKind(), QStringLiteral("review"));
        // Yes: its status read again, then cancelled.
        m.answerCancel(true);
        QTRY_COMPARE(m.body(), BuyModel::Body::Picker);
        // The order is the point: the status is read before the cancel goes out. Reversed, a
        // payment settled in the meantime would be cancelled unseen.
        QCOMPARE(server_.order({base, base + QStringLiteral("/cancel")}),
                 (QStringList{base, base + QStringLiteral("/cancel")}));

        // Paid while the question was open: shown paid, nothing cancelled.
        QVERIFY(runVoid(m.createTask()).value);
        QVERIFY(runVoid(m.claimTask()).value);
        const Json third = *m.payment();
        m.cancel();
        QCOMPARE(asked.size(), 2);
        // The model still shows "review" here. Only the fresh read in cancelTask(true) can find
        // out that the payment is paid.
        server_.control(QStringLiteral("/control/payment"), Json{{"id", third["id"]}, {"status", "paid"}});
        server_.clearLog();
        QVERIFY(runVoid(m.cancelTask(true)).value);
        QCOMPARE(m.paymentKind(), QStringLiteral("paid"));
        QCOMPARE(requests(QStringLiteral("/v1/payments/") + json::textForm(&third["id"]) + QStringLiteral("/cancel")),
                 0);

        // An online payment: no question; a refused cancel is said.
        m.backToPicker();
        m.selectMethod(QStringLiteral("bitlancer"));
        QVERIFY(runVoid(m.createTask()).value);
        const QString online =
            QStringLiteral("/v1/payments/") + json::textForm(&(*m.payment())["id"]) + QStringLiteral("/cancel");
        // The cancel itself fails with a plain text body. The screen returns to the picker all the
        // same, and one error toast tells of the refusal.
        server_.control(QStringLiteral("/control/override"),
                        Json{{"path", toStdString(online)},
                             {"status", 500},
                             {"body", "oops"},
                             {"content_type", "text/plain"},
                             {"times", 1}});
        QSignalSpy toasts(&m, &BuyModel::toast);
        QVERIFY(runVoid(m.cancelTask(false)).value);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(m.body(), BuyModel::Body::Picker);
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.at(0).at(1).toBool(), true);

        // An online payment under review is left to run its course: the
        // view goes back to the picker, nothing is cancelled, nothing asked.
        QVERIFY(runVoid(m.createTask()).value);
        const Json fourth = *m.payment();
        server_.control(QStringLiteral("/control/payment"), Json{{"id", fourth["id"]}, {"status", "review"}});
        QVERIFY(runVoid(m.refreshTask()).value);
        QCOMPARE(m.paymentKind(), QStringLiteral("review"));
        server_.clearLog();
        m.cancel();
        QCOMPARE(asked.size(), 2);
        QTRY_COMPARE(m.body(), BuyModel::Body::Picker);
        QCOMPARE(requests(QStringLiteral("/v1/payments/") + json::textForm(&fourth["id"]) + QStringLiteral("/cancel")),
                 0);
    }

    // The link needs three things together: status "review", a "claimed" member that is really
    // true, and the card method. The rows after the first each break one of the last two.
    void reviewCancelLinkOnlyForClaimedCards_data()
    {
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<bool>("link");
        QTest::newRow("card, claimed") << QByteArray("{\"status\":\"review\",\"claimed\":true}") << true;
        QTest::newRow("card, not claimed") << QByteArray("{\"status\":\"review\"}") << false;
        QTest::newRow("card, claimed \"yes\"") << QByteArray("{\"status\":\"review\",\"claimed\":\"yes\"}") << false;
        QTest::newRow("bitlancer, claimed")
            << QByteArray("{\"status\":\"review\",\"claimed\":true,\"method\":\"bitlancer\"}") << false;
    }

    void reviewCancelLinkOnlyForClaimedCards()
    {
        QFETCH(QByteArray, members);
        QFETCH(bool, link);
        auto first = shop();
        const Json p = order(*first, "u1-1", "card");
        Json patch = *json::parse(members);
        patch["id"] = p["id"];
        server_.control(QStringLiteral("/control/payment"), patch);
        auto s = shop();
        QCOMPARE(s->model->paymentKind(), QStringLiteral("review"));
        QCOMPARE(s->model->reviewCancellable(), link);
    }

    // An empty "text" column means that the test does not compare the status text in that row; it
    // is no claim that the text is empty. The error row is checked for its ending instead.
    void statusViews_data()
    {
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::newRow("rejected") << QByteArray("{\"status\":\"rejected\",\"reject_reason\":\"مبلغ نرسید\"}")
                                  << "rejected" << utf8("پرداخت تأیید نشد")
                                  << utf8("مبلغ نرسید\nاگر واریز کرده\u200cاید با پشتیبانی تماس بگیرید.") << "#F43F5E";
        // The line break in front of the support sentence stays when there is no reason, so the
        // text begins with an empty line.
        QTest::newRow("rejected without reason")
            << QByteArray("{\"status\":\"rejected\"}") << "rejected" << utf8("پرداخت تأیید نشد")
            << utf8("\nاگر واریز کرده\u200cاید با پشتیبانی تماس بگیرید.") << "#F43F5E";
        QTest::newRow("error") << QByteArray("{\"status\":\"error\"}") << "error"
                               << utf8("پرداخت ثبت شد ولی فعال\u200cسازی انجام نشد") << QString() << "#F43F5E";
        // The backend's status_text becomes part of the title. Without one, as in the next row,
        // the title falls back to a general "closed".
        QTest::newRow("expired") << QByteArray("{\"status\":\"expired\",\"status_text\":\"منقضی شد\"}") << "other"
                                 << utf8("این سفارش منقضی شد") << utf8("یک سفارش جدید ثبت کنید.") << "#8A97B8";
        QTest::newRow("closed, no text") << QByteArray("{\"status\":\"gone\"}") << "other" << utf8("این سفارش بسته شد")
                                         << utf8("یک سفارش جدید ثبت کنید.") << "#8A97B8";
        QTest::newRow("review, unclaimed") << QByteArray("{\"status\":\"review\"}") << "review"
                                           << utf8("پرداخت شما در حال بررسی است") << QString() << "#F59E0B";
    }

    void statusViews()
    {
        QFETCH(QByteArray, members);
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        auto s = shop();
        BuyModel &m = *s->model;
        QVERIFY(runVoid(m.createTask()).value);
        // Kept before the patch because the error text must end with this id as its tracking code,
        // written in Persian digits.
        const Json id = (*m.payment())["id"];
        Json patch = *json::parse(members);
        patch["id"] = id;
        server_.control(QStringLiteral("/control/payment"), patch);
        QVERIFY(runVoid(m.refreshTask()).value);
        QCOMPARE(m.paymentKind(), kind);
        QCOMPARE(m.statusTitle(), title);
        if (kind == u"error")
            QVERIFY(m.statusText().endsWith(utf8("کد پیگیری: ") + fa(json::textForm(&id))));
        else if (!text.isEmpty())
            QCOMPARE(m.statusText(), text);
        QCOMPARE(m.statusColor(), colour);
        // Of these states only "review" can still change, so it is the only one that goes on
        // polling.
        QCOMPARE(m.polling(), kind == u"review");
    }

    // A refresh whose status equals the one on screen is dropped as a whole, even if other members
    // differ. The amount is set to 1 on the backend and must neither show nor cause a signal.
    void sameStatusChangesNothing()
    {
        auto s = shop();
        BuyModel &m = *s->model;
        QVERIFY(runVoid(m.createTask()).value);
        const QString before = m.amountRial();
        server_.control(QStringLiteral("/control/payment"), Json{{"id", (*m.payment())["id"]}, {"amount", 1}});
        QSignalSpy changed(&m, &BuyModel::paymentChanged);
        QVERIFY(runVoid(m.refreshTask()).value);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(m.amountRial(), before);
    }

    // A plan of 7 days cannot be told in months, so the summary counts days where a longer one
    // says "3 months". The same payment is read once as unlimited and once as volume, which
    // changes the whole wording.
    void shortPlansAreCountedInDays()
    {
        server_.control(
            QStringLiteral("/control/plans"),
            Json{{"groups", Json::array()},
                 {"volume",
                  Json::array(
                      {Json{{"days", 7},
                            {"plans", Json::array({Json{{"id", "w"}, {"gb", 3}, {"days", 7}, {"price", 9000}}})}}})},
                 {"methods", Json{{"card", true}}}});
        auto first = shop();
        const Json p = order(*first, "w", "card");
        server_.control(QStringLiteral("/control/payment"), Json{{"id", p["id"]}, {"plan_type", "unlimited"}});
        auto s = shop();
        QCOMPARE(s->model->summary(), utf8("اشتراک ۷ روزه • ۳ کاربره • حجم نامحدود"));
        server_.control(QStringLiteral("/control/payment"), Json{{"id", p["id"]}, {"plan_type", "volume"}});
        // A new visit and not a refresh: the status is the same as before, so a refresh would drop
        // the changed plan_type.
        auto t = shop();
        QCOMPARE(t->model->summary(), utf8("اشتراک حجمی ۳ گیگ • ۷ روز • ۳ کاربره"));
    }

    // A slow answer about a payment that is no longer on screen, or no
    // longer in the state it was asked in, changes nothing.
    void staleRefreshesAreDropped()
    {
        auto s = shop();
        BuyModel &m = *s->model;
        QVERIFY(runVoid(m.createTask()).value);
        Json a = *m.payment();
        const std::string pathA = "/v1/payments/" + toStdString(json::textForm(&a["id"]));
        Json cancelled = a;
        cancelled["status"] = "cancelled";
        // The late answer claims that the first payment is cancelled. It arrives after 800 ms,
        // when the second payment is on screen, and must not close that one.
        server_.control(QStringLiteral("/control/override"),
                        Json{{"path", pathA},
                             {"body", Json{{"ok", true}, {"payment", cancelled}}},
                             {"delay_ms", 800},
                             {"times", 1}});
        m.refresh();
        // Lets the first request leave before the second call, so the second finds one on its way.
        QTest::qWait(100);
        m.refresh(); // skipped: one is on its way
        QVERIFY(runVoid(m.cancelTask(false)).value);
        QVERIFY(runVoid(m.createTask()).value);
        const Json b = *m.payment();
        QVERIFY(b["id"] != a["id"]);
        // Longer than the 800 ms delay, so the late answer has certainly arrived when the checks
        // below run.
        QTest::qWait(1000);
        QCOMPARE((*m.payment())["id"], b["id"]);
        QCOMPARE(m.paymentKind(), QStringLiteral("awaiting_receipt"));
        QCOMPARE(DevserverFixture::countOf(server_.log(), pathA.c_str()), 1);

        // "review" arriving after "paid" came through the claim.
        const std::string pathB = "/v1/payments/" + toStdString(json::textForm(&b["id"]));
        Json review = b;
        review["status"] = "review";
        server_.control(
            QStringLiteral("/control/override"),
            Json{{"path", pathB}, {"body", Json{{"ok", true}, {"payment", review}}}, {"delay_ms", 800}, {"times", 1}});
        m.refresh();
        QTest::qWait(100);
        server_.control(QStringLiteral("/control/payment"), Json{{"id", b["id"]}, {"status", "paid"}});
        // The claim's own answer carries "paid", as the backend was set just before. The refresh
        // sent earlier still holds "review" and comes in later.
        QVERIFY(runVoid(m.claimTask()).value);
        QCOMPARE(m.paymentKind(), QStringLiteral("paid"));
        QTest::qWait(1000);
        QCOMPARE(m.paymentKind(), QStringLiteral("paid"));

        // Asked again once closed (the window coming back to the front): a
        // lagging answer that says open again is not shown over it.
        server_.control(QStringLiteral("/control/override"),
                        Json{{"path", pathB}, {"body", Json{{"ok", true}, {"payment", review}}}, {"times", 1}});
        server_.clearLog();
        QVERIFY(runVoid(m.refreshTask()).value);
        // Shows that the question was really asked and answered. Without it the next check would
        // also pass if a closed payment were not refreshed at all.
        QCOMPARE(DevserverFixture::countOf(server_.log(), pathB.c_str()), 1);
        QCOMPARE(m.paymentKind(), QStringLiteral("paid"));
    }

    // An answer that comes late never takes the payment back: not the
    // claim's "under review" over paid or rejected, not the cancel's
    // picker over paid.
    void lateAnswersNeverMoveThePaymentBack_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("settled");
        QTest::newRow("claim, paid meanwhile") << "claim"
                                               << "paid";
        QTest::newRow("claim, rejected meanwhile") << "claim"
                                                   << "rejected";
        QTest::newRow("cancel, paid meanwhile") << "cancel"
                                                << "paid";
        QTest::newRow("cancel, paid but not activated meanwhile") << "cancel"
                                                                  << "error";
    }

    void lateAnswersNeverMoveThePaymentBack()
    {
        QFETCH(QString, action);
        QFETCH(QString, settled);
        auto s = shop();
        BuyModel &m = *s->model;
        // A claim belongs to a card transfer, so the claim rows keep the default method and only
        // the cancel rows switch to the online one.
        if (action == u"cancel")
            m.selectMethod(QStringLiteral("bitlancer"));
        QVERIFY(runVoid(m.createTask()).value);
        const Json p = *m.payment();
        const std::string base = "/v1/payments/" + toStdString(json::textForm(&p["id"]));
        // The claim is sent to ".../paid" and the cancel to ".../cancel". Slowing just that path
        // leaves the refresh on the plain path quick enough to overtake it.
        const std::string slow = base + (action == u"claim" ? "/paid" : "/cancel");
        server_.control(QStringLiteral("/control/override"),
                        Json{{"path", slow}, {"pass", true}, {"delay_ms", 1500}, {"times", 1}});
        // Notes what is on screen at each change, with "picker" when no payment is held. It
        // catches a wrong view that shows for a moment and is then corrected, which the final
        // state alone would hide.
        QStringList shown;
        connect(&m, &BuyModel::paymentChanged, &m,
                [&] { shown << (m.payment() ? m.paymentKind() : QStringLiteral("picker")); });
        bool done = false;
        // Everything comes in as parameters and nothing is captured: the lambda object is gone
        // after this statement while the coroutine is still suspended, and captures would go with
        // it. The parameters live in the coroutine's frame; the two references point to locals
        // that the test keeps until done is set.
        [](bool &done, BuyModel &m, bool claim) -> QCoro::Task<void> {
            if (claim)
                co_await m.claimTask();
            else
                co_await m.cancelTask(false);
            done = true;
        }(done, m, action == u"claim");
        // Waits until the backend has the slow request. Only then is the payment settled, so the
        // two really cross.
        QTRY_COMPARE(DevserverFixture::countOf(server_.log(), slow.c_str()), 1);
        // Settled on the backend while the request is on its way; a poll
        // shows it.
        server_.control(QStringLiteral("/control/payment"), Json{{"id", p["id"]}, {"status", toStdString(settled)}});
        QVERIFY(runVoid(m.refreshTask()).value);
        QCOMPARE(m.paymentKind(), settled);
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QCOMPARE(m.body(), BuyModel::Body::Payment);
        QCOMPARE(m.paymentKind(), settled);
        // Exactly one change, made by the refresh. The slow answer added none, neither the review
        // nor the picker.
        QCOMPARE(shown, QStringList{settled});
    }

    // The status check pressed while a poll hangs asks at once, shows that
    // it is asking, and the poll's late answer does not undo what it
    // brought.
    void aPressedCheckDoesNotWaitForAHangingPoll_data()
    {
        QTest::addColumn<QString>("now");
        QTest::newRow("paid") << "paid";
        QTest::newRow("under review") << "review"; // open, like the poll's old answer
    }

    // refreshTask() stands for a tick of the poll and refresh() for the pressed button. A tick
    // yields to a request already on its way; a press does not.
    void aPressedCheckDoesNotWaitForAHangingPoll()
    {
        QFETCH(QString, now);
        auto s = shop();
        BuyModel &m = *s->model;
        m.selectMethod(QStringLiteral("bitlancer"));
        QVERIFY(runVoid(m.createTask()).value);
        const Json p = *m.payment();
        QCOMPARE(m.paymentKind(), QStringLiteral("awaiting_payment"));
        const std::string path = "/v1/payments/" + toStdString(json::textForm(&p["id"]));
        // Only one request is slowed. The poll below uses it up, so the pressed check gets its
        // answer right away.
        server_.control(QStringLiteral("/control/override"),
                        Json{{"path", path}, {"pass", true}, {"delay_ms", 3000}, {"times", 1}});
        server_.clearLog();
        // The task starts running when called, and dropping the returned object does not stop it.
        m.refreshTask(); // a poll tick, left hanging
        QTRY_COMPARE(DevserverFixture::countOf(server_.log(), path.c_str()), 1);
        m.refreshTask(); // the next tick waits for it
        QTest::qWait(100);
        QCOMPARE(DevserverFixture::countOf(server_.log(), path.c_str()), 1);

        server_.control(QStringLiteral("/control/payment"), Json{{"id", p["id"]}, {"status", toStdString(now)}});
        QSignalSpy view(&m, &BuyModel::viewChanged);
        QElapsedTimer clock;
        clock.start();
        m.refresh();
        // True before any answer, so the button can show the check from the moment it is pressed.
        QVERIFY(m.checking());
        QVERIFY(view.size() >= 1);
        m.refresh(); // a second press while the first asks: the same check
        QTRY_COMPARE(m.paymentKind(), now);
        // The hanging poll needs 3000 ms. An answer within 2500 ms can therefore only have come
        // from the pressed check.
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!m.checking());
        // The hanging poll and one check; the second press added no request of its own.
        QCOMPARE(DevserverFixture::countOf(server_.log(), path.c_str()), 2);
        // The hanging poll's answer (the payment as it was) changes nothing.
        QTest::qWait(3200);
        QCOMPARE(m.paymentKind(), now);
    }

    // A pressed check that fails says so; a poll that fails is silent.
    void aFailedPressedCheckIsSaid()
    {
        auto s = shop();
        BuyModel &m = *s->model;
        m.selectMethod(QStringLiteral("bitlancer"));
        QVERIFY(runVoid(m.createTask()).value);
        const Json p = *m.payment();
        const std::string path = "/v1/payments/" + toStdString(json::textForm(&p["id"]));
        // Two failures are prepared, one for the silent poll and one for the pressed check, so
        // both meet the same answer and differ only in who asked.
        server_.control(
            QStringLiteral("/control/override"),
            Json{{"path", path}, {"status", 500}, {"body", "oops"}, {"content_type", "text/plain"}, {"times", 2}});
        QSignalSpy toasts(&m, &BuyModel::toast);
        QVERIFY(runVoid(m.refreshTask()).value);
        QCOMPARE(toasts.size(), 0);
        m.refresh();
        QTRY_VERIFY(!m.checking());
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.at(0).at(1).toBool(), true);
        QCOMPARE(m.paymentKind(), QStringLiteral("awaiting_payment"));
    }

    void pollingEnds()
    {
        auto s = shop();
        BuyModel &m = *s->model;
        // Set before a payment exists, so that its polling starts with the short interval and the
        // test need not wait for whole seconds.
        m.setPollIntervals(100ms, 100ms);
        QVERIFY(runVoid(m.createTask()).value);
        QCOMPARE(m.pollInterval(), 100);
        const std::string path = "/v1/payments/" + toStdString(json::textForm(&(*m.payment())["id"]));
        // At least two requests, since one alone would not show that the timer goes on repeating.
        QTRY_VERIFY(DevserverFixture::countOf(server_.log(), path.c_str()) >= 2);

        // Gone from the backend: no more polling.
        server_.control(QStringLiteral("/control/override"),
                        Json{{"path", path},
                             {"status", 404},
                             {"body", Json{{"ok", false}, {"code", "not_found"}, {"message", "x"}}}});
        // This override has no "times", so every later question would get a 404 as well; polling
        // must have ended by the model's own decision.
        QTRY_VERIFY(!m.polling());
        server_.clearLog();
        // Four intervals' worth of quiet. A timer still running would have left requests in the
        // log.
        QTest::qWait(400);
        QCOMPARE(DevserverFixture::countOf(server_.log(), path.c_str()), 0);

        // The screen closes while polling: nothing more is asked, and an
        // answer on its way is dropped.
        server_.control(QStringLiteral("/control/override/clear"));
        m.backToPicker();
        QVERIFY(runVoid(m.createTask()).value);
        const std::string next = "/v1/payments/" + toStdString(json::textForm(&(*m.payment())["id"]));
        server_.control(QStringLiteral("/control/override"), Json{{"path", next}, {"pass", true}, {"delay_ms", 300}});
        // Makes sure that a request is out when the model is destroyed on the next line; its
        // answer is held back for 300 ms.
        QTRY_VERIFY(DevserverFixture::countOf(server_.log(), next.c_str()) >= 1);
        // The reference taken above is dead from here on, so the rest of the test looks only at
        // the log.
        s->model.reset();
        // Outlasts the 300 ms delay, so the answer comes in with no model left to receive it. The
        // log is cleared only afterwards, and what follows counts new requests alone.
        QTest::qWait(500);
        server_.clearLog();
        QTest::qWait(400);
        QCOMPARE(DevserverFixture::countOf(server_.log(), next.c_str()), 0);
    }

    void refusedSignInEndsPolling()
    {
        auto s = shop();
        BuyModel &m = *s->model;
        m.setPollIntervals(100ms, 100ms);
        QVERIFY(runVoid(m.createTask()).value);
        const std::string path = "/v1/payments/" + toStdString(json::textForm(&(*m.payment())["id"]));
        // The payment and the account are both refused, with no limit on the number of times, so
        // no later request to either path can make the session look valid again.
        for (const std::string &p : {path, std::string("/v1/me")})
            server_.control(QStringLiteral("/control/override"),
                            Json{{"path", p},
                                 {"status", 401},
                                 {"body", Json{{"ok", false}, {"code", "unauthorized"}, {"message", "x"}}}});
        QTRY_VERIFY(!m.polling());
        QTRY_VERIFY(!s->state.state->signedIn());
        QTRY_VERIFY(!s->state.state->hasAccount()); // the sign-out has run to its end
    }

    void percentEncodedIds()
    {
        // An ordinary payment is made first only to serve as a pattern; the list below answers
        // with a copy of it that differs in the id.
        auto first = shop();
        const Json p = order(*first, "u1-1", "card");
        // An id that is text with characters a path must not take as they are.
        Json odd = p;
        odd["id"] = "7/../x y";
        server_.control(QStringLiteral("/control/override"),
                        Json{{"path", "/v1/payments"},
                             {"body", Json{{"ok", true}, {"payments", Json::array({odd})}}},
                             {"times", 1}});
        auto s = shop();
        QCOMPARE(s->model->paymentKind(), QStringLiteral("awaiting_receipt"));
        server_.clearLog();
        QVERIFY(runVoid(s->model->refreshTask()).value);
        // The slashes become %2F and the space %20, which keeps the id a single path segment. Left
        // as it is, "7/../x y" would be split up, and the ".." could lead to another resource.
        QCOMPARE(requests(QStringLiteral("/v1/payments/7%2F..%2Fx%20y")), 1);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included at its
// end; without it the slots and signals would have no meta-object code to link to.
QTEST_MAIN(TestBuyModel)
#include "tst_buy_model.moc"
