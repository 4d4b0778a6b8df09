// Announcements, unread counters, promotion and feature switches, and the
// version rules of the app configuration.
#include "support/https_server.h"
#include "support/state_fixture.h"
#include "support/tls_fixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zorvik;

// Raw strings below never hold "//": moc would read it as a comment.
class TestNotices : public QObject {
    Q_OBJECT

    TlsFixture tls_;
    // Created in initTestCase rather than here, because it needs the certificate and key from
    // tls_, which are checked first.
    std::unique_ptr<HttpsServer> server_;
    // Replies by path without the query string. They outlive a single test, so a test sets its own
    // reply before it loads anything.
    QHash<QByteArray, HttpsServer::Response> answers_;

    // The fixture is pointed at the local server and given its CA file. Values written by prepare
    // are already in force when the state is used, as unreadAndSeen needs for its stored id.
    std::unique_ptr<StateFixture> started(const std::function<void(SettingsStore &)> &prepare = {})
    {
        auto f = std::make_unique<StateFixture>();
        f->start({server_->origin()}, tls_.caFile(), prepare);
        return f;
    }

    // Replaces any earlier reply for the path, so one test can let a load succeed and the next one
    // fail on the same running state.
    void answer(const QByteArray &path, int status, const QByteArray &body)
    {
        answers_[path] = HttpsServer::Response{HttpsServer::Action::Respond, status, body};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(tls_.ok());
        server_ = std::make_unique<HttpsServer>(tls_.serverCertificate(), tls_.serverKey());
        QVERIFY(server_->listen());
        // The lookup happens at each request, not when the handler is set, so a later answer()
        // takes effect at once.
        server_->setHandler([this](const HttpsServer::Request &request) {
            const QByteArray path = request.path();
            // A path without a prepared reply gets a 404, which makes a forgotten answer() show up
            // as a failed load. value() does not add an entry to the table.
            return answers_.value(path, HttpsServer::Response{HttpsServer::Action::Respond, 404, "{}"});
        });
    }

    void announcementFields()
    {
        // Fields in awkward types: the id 9.7 is cut to 9, the number 5 becomes the text "5", and
        // 1700000000.9 loses its fraction. The link is split between two adjacent literals, which
        // the compiler joins.
        const auto item =
            Announcement::fromJson(Json::parse("{\"id\": 9.7, \"title\": \"خبر\", \"body\": 5, \"link\": \"https:/"
                                               "/z.example/n\", \"pinned\": 1, \"created_at\": 1700000000.9}"));
        QVERIFY(item);
        QCOMPARE(item->id, 9);
        QCOMPARE(item->title, QStringLiteral("خبر"));
        QCOMPARE(item->body, QStringLiteral("5"));
        QCOMPARE(item->link, QStringLiteral("https://z.example/n"));
        QVERIFY(item->pinned);
        QCOMPARE(item->createdAt, 1700000000);

        // Missing fields fall back to 0 and empty text. An empty link counts as no link, and the
        // text "1" does not pin, although the number 1 does.
        const auto bare = Announcement::fromJson(Json::parse(R"({"link": "", "pinned": "1"})"));
        QCOMPARE(bare->id, 0);
        QCOMPARE(bare->title, QString());
        QVERIFY(!bare->link);
        QVERIFY(!bare->pinned);
        QVERIFY(Announcement::fromJson(Json::parse(R"({"pinned": true})"))->pinned);
        // Only true and the number 1 pin an item; other numbers do not.
        QVERIFY(!Announcement::fromJson(Json::parse(R"({"pinned": 2})"))->pinned);
        // Unlike the body, a link given as a number is dropped, not turned into text.
        QVERIFY(!Announcement::fromJson(Json::parse(R"({"link": 7})"))->link);
        QVERIFY(!Announcement::fromJson(Json::parse("[]")));
    }

    void ago_data()
    {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<QString>("text");
        QTest::newRow("future") << qint64(-50) << QStringLiteral("همین الان");
        // Everything below two minutes, future times included, reads as "just now", so a text for
        // one minute never appears.
        QTest::newRow("119 s") << qint64(119) << QStringLiteral("همین الان");
        QTest::newRow("120 s") << qint64(120) << QStringLiteral("۲ دقیقه پیش");
        // Units are cut, not rounded: 3599 / 60 is 59.98 and shows 59.
        QTest::newRow("3599 s") << qint64(3599) << QStringLiteral("۵۹ دقیقه پیش");
        QTest::newRow("3600 s") << qint64(3600) << QStringLiteral("۱ ساعت پیش");
        QTest::newRow("86399 s") << qint64(86399) << QStringLiteral("۲۳ ساعت پیش");
        QTest::newRow("86400 s") << qint64(86400) << QStringLiteral("۱ روز پیش");
        QTest::newRow("2591999 s") << qint64(2591999) << QStringLiteral("۲۹ روز پیش");
        // A month is 30 days, 2592000 seconds. There is no larger unit at a year: 31536000 /
        // 2592000 is 12.17 and shows 12 months.
        QTest::newRow("2592000 s") << qint64(2592000) << QStringLiteral("۱ ماه پیش");
        QTest::newRow("a year") << qint64(31536000) << QStringLiteral("۱۲ ماه پیش");
    }
    void ago()
    {
        QFETCH(qint64, age);
        QFETCH(QString, text);
        Announcement item;
        // The current time is passed to ago(), so the rows don't depend on the clock.
        item.createdAt = 1000000000;
        QCOMPARE(item.ago(item.createdAt + age), text);
    }

    void unreadAndSeen()
    {
        // The ids are out of order and 9 comes twice, so that neither sorting nor unique ids can
        // be taken for granted.
        answer("/v1/announcements", 200,
               R"({"items":[{"id":5},{"id":9,"title":"first nine"},{"id":7},{"id":9,"title":"second nine"}]})");
        // With 7 already seen, the items 5 and 7 are read and both items with id 9 are unread.
        auto f = started([](SettingsStore &s) { s.setInt("seen_ann", 7); });
        // Attached after the start, so that only changes from here on are counted.
        QSignalSpy changes(f->state.get(), &AppState::changed);
        QCoro::waitFor(f->state->loadAnnouncements());
        QCOMPARE(changes.count(), 1);
        QCOMPARE(f->state->announcements().size(), 4);
        // Ids are listed once each, while the count below is of items: one id, two unread
        // announcements.
        QCOMPARE(f->state->unreadIds(), QList<qint64>{9});
        QCOMPARE(f->state->unreadAnnouncements(), 2);
        // When several items share the highest id, the first in the list wins.
        QCOMPARE(f->state->latestUnread()->title, QStringLiteral("first nine"));

        f->state->markAnnouncementsSeen();
        QCOMPARE(f->state->seenAnnouncementId(), 9);
        QCOMPARE(f->state->unreadAnnouncements(), 0);
        QVERIFY(!f->state->latestUnread());
        QCOMPARE(changes.count(), 2);
        f->state->markAnnouncementsSeen(); // nothing new: no change
        QCOMPARE(changes.count(), 2);
        // Writes out what is pending, so that the store reopened from disk on the next line can
        // see the new value.
        f->state->settings().flush();
        QCOMPARE(f->reopenSettings()->getInt("seen_ann"), 9);

        // A later list with lower ids never lowers what was seen.
        answer("/v1/announcements", 200, R"({"items":[{"id":3}]})");
        QCoro::waitFor(f->state->loadAnnouncements());
        f->state->markAnnouncementsSeen();
        QCOMPARE(f->state->seenAnnouncementId(), 9);
    }

    void emptyListChangesNothing()
    {
        answer("/v1/announcements", 200, R"({})");
        auto f = started();
        QCoro::waitFor(f->state->loadAnnouncements());
        QSignalSpy changes(f->state.get(), &AppState::changed);
        // Without items there is no highest id to move to, so the seen id stays at 0 and no signal
        // is sent.
        f->state->markAnnouncementsSeen();
        QCOMPARE(f->state->seenAnnouncementId(), 0);
        QCOMPARE(changes.count(), 0);
    }

    void failedLoadsKeepTheOldList_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray("{}");
        // One bad item rejects the whole list; the good item beside it is not taken over.
        QTest::newRow("item not an object") << 200 << QByteArray(R"({"items":[{"id":1},"x"]})");
        QTest::newRow("items not a list") << 200 << QByteArray(R"({"items":{"id":1}})");
        QTest::newRow("html") << 502 << QByteArray("<html/>");
    }
    void failedLoadsKeepTheOldList()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        answer("/v1/announcements", 200, R"({"items":[{"id":1,"title":"old"}]})");
        auto f = started();
        QCoro::waitFor(f->state->loadAnnouncements());
        answer("/v1/announcements", status, body);
        QSignalSpy changes(f->state.get(), &AppState::changed);
        QCoro::waitFor(f->state->loadAnnouncements());
        QCOMPARE(changes.count(), 0);
        QCOMPARE(f->state->announcements().size(), 1);
        // The title is what proves the old list was kept: the mixed reply also holds one valid
        // item with id 1, so the size alone could not tell them apart.
        QCOMPARE(f->state->announcements()[0].title, QStringLiteral("old"));
    }

    void supportUnread()
    {
        answer("/v1/support/unread", 200, R"({"unread":3.6})");
        auto f = started();
        // Drops whatever the start may have sent, so the check below judges only the signed-out
        // load.
        server_->clearRequests();
        QCoro::waitFor(f->state->loadSupportUnread()); // signed out: nothing is sent
        QVERIFY(server_->requests().isEmpty());

        // An account with a username is enough to count as signed in. The spy comes after it, so
        // that this change is not counted.
        f->state->updateAccount(Json::parse(R"({"username":"ali"})"));
        QSignalSpy changes(f->state.get(), &AppState::changed);
        QCoro::waitFor(f->state->loadSupportUnread());
        QCOMPARE(f->state->supportUnread(), 3);
        QCOMPARE(changes.count(), 1);
        QCoro::waitFor(f->state->loadSupportUnread()); // same count: no notification
        QCOMPARE(changes.count(), 1);
        // A failed load leaves the last count, 3, in place instead of resetting it to 0.
        answer("/v1/support/unread", 500, "{}");
        QCoro::waitFor(f->state->loadSupportUnread());
        QCOMPARE(f->state->supportUnread(), 3);
        f->state->clearSupportUnread();
        QCOMPARE(f->state->supportUnread(), 0);
        QCOMPARE(changes.count(), 2);
        // The count is already 0, so clearing again sends no signal.
        f->state->clearSupportUnread();
        QCOMPARE(changes.count(), 2);
    }

    void switchesFromTheAppConfig()
    {
        const qint64 now = 1800000000;
        // The promotion ends 100 seconds after now. The badge has spaces around it that must be
        // trimmed, and the count 2.8 is cut to 2.
        answer("/v1/app-config", 200, R"({"promo":{"enabled":true,"until":1800000100,"badge":"  ۳۰٪ تخفیف "},
            "referral":{"enabled":true,"days":7},"campaigns":{"enabled":true,"count":2.8}})");
        auto f = started();
        QCoro::waitFor(f->state->loadAppConfig());
        // The query tells the server the platform and version; the handler above ignores it when
        // it picks the reply.
        QCOMPARE(server_->requests().last().target, QByteArray("/v1/app-config?platform=windows&version=1.0.20"));
        QCOMPARE(f->state->promoBadge(now), QStringLiteral("۳۰٪ تخفیف"));
        QVERIFY(f->state->promoBadge(now + 100));  // its last second still counts
        QVERIFY(!f->state->promoBadge(now + 101)); // the promotion has ended
        QVERIFY(f->state->referralEnabled());
        QVERIFY(f->state->campaignsEnabled());
        QCOMPARE(f->state->campaignsCount(), 2);

        // Here 1 is not accepted for true, unlike in an announcement's pinned field, and a list in
        // place of the campaigns object counts as switched off.
        answer("/v1/app-config", 200,
               R"({"promo":{"enabled":true,"badge":"x"},"referral":{"enabled":1},"campaigns":[1]})");
        QCoro::waitFor(f->state->loadAppConfig());
        QCOMPARE(f->state->promoBadge(now), QStringLiteral("x")); // no end time
        QVERIFY(!f->state->referralEnabled());
        QVERIFY(!f->state->campaignsEnabled());
        // A successful load replaces the whole configuration, so the earlier count of 2 does not
        // linger.
        QCOMPARE(f->state->campaignsCount(), 0);

        // A badge of spaces only is empty once trimmed and so is not shown.
        answer("/v1/app-config", 200, R"({"promo":{"enabled":true,"badge":"   "}})");
        QCoro::waitFor(f->state->loadAppConfig());
        QVERIFY(!f->state->promoBadge(now));
        answer("/v1/app-config", 200, R"({"promo":{"enabled":false,"badge":"x"}})");
        QCoro::waitFor(f->state->loadAppConfig());
        QVERIFY(!f->state->promoBadge(now));

        // A failed load keeps the previous configuration.
        answer("/v1/app-config", 500, "{}");
        QCoro::waitFor(f->state->loadAppConfig());
        QCOMPARE(f->state->appConfig(), Json::parse(R"({"promo":{"enabled":false,"badge":"x"}})"));
    }

    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("patch") << "1.0.20"
                               << "1.0.21" << -1;
        // The first differing part decides: 0 against 1 in second place, whatever the 21 after it
        // says.
        QTest::newRow("minor") << "1.0.21"
                               << "1.1" << -1;
        QTest::newRow("short equals long") << "1.0"
                                           << "1.0.0" << 0;
        // A part that is not a number counts as 0, as does a missing part.
        QTest::newRow("non-number part") << "1.0.x"
                                         << "1.0.0" << 0;
        QTest::newRow("major") << "2"
                               << "1.0.20" << 1;
        // As text "9" would sort after "10"; compared as numbers it comes first.
        QTest::newRow("numeric not textual") << "1.0.9"
                                             << "1.0.10" << -1;
        QTest::newRow("equal") << "1.0.20"
                               << "1.0.20" << 0;
        QTest::newRow("longer list") << "1.0"
                                     << "1.0.1" << -1;
    }
    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(AppState::compareVersions(a, b), order);
        // Swapping the arguments must flip the sign, which also holds the result to exactly -1, 0
        // or 1.
        QCOMPARE(AppState::compareVersions(b, a), -order);
    }

    void updateRules_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("must");
        QTest::addColumn<bool>("can");
        QTest::addColumn<QString>("download");
        QTest::newRow("min above") << QByteArray(R"({"min_version":"1.0.21","latest_version":"1.0.22"})") << true
                                   << true << "";
        // Both limits are strict: a version equal to the minimum or the latest needs no update.
        QTest::newRow("min equal") << QByteArray(R"({"min_version":"1.0.20","latest_version":"1.0.20"})") << false
                                   << false << "";
        // The number 2 is read as version "2", which is above 1.0.20. Without a latest version
        // canUpdate stays false, so the two answers are independent.
        QTest::newRow("min as number 2") << QByteArray(R"({"min_version":2})") << true << false << "";
        QTest::newRow("nothing") << QByteArray("{}") << false << false << "";
        QTest::newRow("download") << QByteArray("{\"latest_version\":\"1.1\",\"download\":{\"windows\":\"https:/"
                                                "/z.example/setup.exe\"}}")
                                  << false << true << "https://z.example/setup.exe";
        QTest::newRow("empty download") << QByteArray(R"({"download":{"windows":""}})") << false << false << "";
        QTest::newRow("download not an object") << QByteArray("{\"download\":\"https:/"
                                                              "/x\"}")
                                                << false << false << "";
    }
    void updateRules()
    {
        QFETCH(QByteArray, config);
        QFETCH(bool, must);
        QFETCH(bool, can);
        QFETCH(QString, download);
        answer("/v1/app-config", 200, config);
        auto f = started();
        QCoro::waitFor(f->state->loadAppConfig());
        // The rows are worked out against this version; when it changes, they must be revised with
        // it.
        QCOMPARE(f->state->version(), QStringLiteral("1.0.20"));
        QCOMPARE(f->state->mustUpdate(), must);
        QCOMPARE(f->state->canUpdate(), can);
        // An absent address and an empty one compare equal here.
        QCOMPARE(f->state->downloadUrl().value_or(QString()), download);
    }
};

// The network code needs an event loop but no display, so a core application is enough.
QTEST_GUILESS_MAIN(TestNotices)
#include "tst_notices.moc"
