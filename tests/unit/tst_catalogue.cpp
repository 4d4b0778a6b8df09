// The server catalogue: parsing, selection correction and favourites, with
// the catalogue served by a real local HTTPS server.
#include "support/https_server.h"
#include "support/state_fixture.h"
#include "support/tls_fixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zorvik;

namespace {
// Builds the one body that the tests vary. By default de-1 is open, while de-2, f12 and f13 are
// locked, and nl has no "servers" key. fanousOpen unlocks f13 alone, so f12 stays locked in every
// variant. regularLocked locks de-1, which leaves no open regular server.
QByteArray catalogue(bool fanousOpen, bool regularLocked = false)
{
    Json body = Json::parse(R"({
      "groups": [
        {"country": "de", "country_name": "آلمان", "servers": [
          {"id": "de-1", "name": "فرانکفورت", "desc": "سریع", "ping": {"host": "de1.example", "port": 443}},
          {"id": "de-2", "name": "برلین", "locked": true, "ping": {"host": "de2.example"}}
        ]},
        {"country": "nl", "country_name": "هلند"}
      ],
      "fanous": {"groups": [
        {"country": "tr", "country_name": "ترکیه", "servers": [
          {"id": "f12", "name": "استانبول", "locked": true},
          {"id": "f13", "name": "آنکارا", "locked": true}
        ]}
      ]}
    })");
    // The edits address servers by position: index 1 of the fanous group is f13. Reordering the
    // literal above would unlock another server and change what the selection rows mean.
    if (fanousOpen)
        body["fanous"]["groups"][0]["servers"][1]["locked"] = false;
    if (regularLocked)
        body["groups"][0]["servers"][0]["locked"] = true;
    return QByteArray::fromStdString(body.dump());
}
} // namespace

// All tests share one server, so a test must set response_ before it calls loadServers() and must
// put back any handler it replaces. Each test gets its own StateFixture from started().
class TestCatalogue : public QObject {
    Q_OBJECT

    TlsFixture tls_;
    std::unique_ptr<HttpsServer> server_;
    // Read by the handler at each request, not copied when the handler is installed. Assigning it
    // between two loads is therefore enough to change the second answer.
    QByteArray response_;

    // Starts a state whose stored selection is already storedServer, as if it came from an earlier
    // run, so that loadServers() has something to correct. auto_fanous is on in every test, and
    // the expected "fsmart" results are for that setting.
    std::unique_ptr<StateFixture> started(const QString &storedServer)
    {
        auto fixture = std::make_unique<StateFixture>();
        fixture->start({server_->origin()}, tls_.caFile(), [&](SettingsStore &s) {
            s.setBool("auto_fanous", true);
            s.setString("server", storedServer);
        });
        return fixture;
    }

private Q_SLOTS:
    // Runs once before the tests; if a check fails here, Qt Test runs none of them. The
    // certificate is checked first because the server is built from it.
    void initTestCase()
    {
        QVERIFY(tls_.ok());
        server_ = std::make_unique<HttpsServer>(tls_.serverCertificate(), tls_.serverKey());
        QVERIFY(server_->listen());
        server_->setHandler([this](const HttpsServer::Request &) {
            return HttpsServer::Response{HttpsServer::Action::Respond, 200, response_};
        });
    }

    void parsing()
    {
        response_ = catalogue(true);
        auto f = started("smart");
        QVERIFY(runVoid(f->state->loadServers()).value);
        // The target is compared together with its query, so losing v=2 fails just as a wrong path
        // does.
        QCOMPARE(server_->requests().last().target, QByteArray("/v1/servers?v=2"));
        const auto &groups = f->state->groups();
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups[0].country, QStringLiteral("de"));
        QCOMPARE(groups[0].countryName, QStringLiteral("آلمان"));
        const Server &first = groups[0].servers[0];
        QCOMPARE(first.id, QStringLiteral("de-1"));
        QCOMPARE(first.desc, QStringLiteral("سریع"));
        QCOMPARE(first.host, QStringLiteral("de1.example"));
        QCOMPARE(first.port, 443);
        // The JSON gives country and country_name on the group only, so these two checks show that
        // parsing hands them down to each server.
        QCOMPARE(first.country, QStringLiteral("de"));
        QCOMPARE(first.countryName, QStringLiteral("آلمان"));
        const Server &second = groups[0].servers[1];
        QVERIFY(second.locked);
        QCOMPARE(second.host, QStringLiteral("de2.example")); // "ping" without "port"
        // A missing port stays unset instead of falling back to a number such as 443.
        QVERIFY(!second.port);
        QCOMPARE(second.desc, QString());
        QVERIFY(groups[1].servers.isEmpty()); // a group without "servers"
        QCOMPARE(f->state->fanousGroups().size(), 1);
        QCOMPARE(f->state->fanousGroups()[0].servers[1].id, QStringLiteral("f13"));
    }

    void conversions()
    {
        // Calls parseGroups directly, without a server, to pin how odd scalars convert. Numbers
        // become text (49 gives "49"), a missing or null id or name becomes the text "null", a
        // null desc becomes empty, and port 80.9 is cut to 80.
        const Json groups = Json::parse(R"([{"country": 49, "servers": [
            {"id": 7, "locked": "true", "ping": "x"}, {"name": null, "desc": null, "ping": {"port": 80.9}}]}])");
        const QList<CountryGroup> parsed = parseGroups(&groups);
        QCOMPARE(parsed[0].country, QStringLiteral("49"));
        QCOMPARE(parsed[0].countryName, QStringLiteral("null"));
        const Server &a = parsed[0].servers[0];
        QCOMPARE(a.id, QStringLiteral("7"));
        QCOMPARE(a.name, QStringLiteral("null"));
        // The text "true" is not the boolean true, so the server counts as open.
        QVERIFY(!a.locked);
        // A "ping" that is not an object gives no host at all. The second server has an object
        // without "host", and there the host becomes the text "null".
        QVERIFY(!a.host);
        const Server &b = parsed[0].servers[1];
        QCOMPARE(b.id, QStringLiteral("null"));
        QCOMPARE(b.desc, QString());
        QCOMPARE(b.host, QStringLiteral("null"));
        QCOMPARE(b.port, 80);
    }

    void selectionCorrection_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("fanousOpen");
        QTest::addColumn<bool>("regularLocked");
        QTest::addColumn<QString>("expected");
        // A smart choice is corrected too: with f12 and f13 both locked, "fsmart" has nothing to
        // choose from and falls back to "smart".
        QTest::newRow("fsmart, fanous all locked") << "fsmart" << false << false << "smart";
        QTest::newRow("fsmart, fanous open") << "fsmart" << true << false << "fsmart";
        QTest::newRow("smart kept with open fanous") << "smart" << true << false << "smart";
        // us-9 is in neither list. The replacement depends on whether a fanous server is open: f13
        // is open here, giving "fsmart", and locked in the next row, giving "smart".
        QTest::newRow("vanished server, fanous open") << "us-9" << true << false << "fsmart";
        QTest::newRow("vanished server, fanous locked") << "us-9" << false << false << "smart";
        QTest::newRow("locked server, fanous open") << "de-2" << true << false << "fsmart";
        QTest::newRow("locked server, fanous locked") << "de-2" << false << false << "smart";
        QTest::newRow("open regular server kept") << "de-1" << false << false << "de-1";
        // de-1 was a valid choice when stored, but this catalogue locks it. With f13 open the
        // selection moves to "fsmart".
        QTest::newRow("server locked since") << "de-1" << true << true << "fsmart";
        QTest::newRow("open fanous server kept") << "f13" << true << false << "f13";
        QTest::newRow("locked fanous server") << "f12" << true << false << "fsmart";
    }
    void selectionCorrection()
    {
        QFETCH(QString, stored);
        QFETCH(bool, fanousOpen);
        QFETCH(bool, regularLocked);
        QFETCH(QString, expected);
        response_ = catalogue(fanousOpen, regularLocked);
        auto f = started(stored);
        // Attached after started(), so signals from the start-up are not counted.
        QSignalSpy changes(f->state.get(), &AppState::changed);
        QVERIFY(runVoid(f->state->loadServers()).value);
        QCOMPARE(f->state->serverId(), expected);
        QVERIFY(changes.count() >= 1); // notified even when nothing changed
        // Flushed before the settings are reopened, so the comparison covers the stored selection
        // and not just the value in memory.
        f->state->settings().flush();
        QCOMPARE(f->reopenSettings()->getString("server"), expected);
    }

    void wrongShapesLeaveTheCatalogueAlone_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("groups not an array") << QByteArray(R"({"groups":{"a":1}})");
        // The regular groups are valid but empty here and only the later part is wrong. The old
        // two groups must still survive, so nothing may be applied until the whole body has been
        // parsed.
        QTest::newRow("fanous not an object") << QByteArray(R"({"groups":[],"fanous":[1]})");
        QTest::newRow("servers not an array") << QByteArray(R"({"groups":[{"country":"de","servers":"x"}]})");
        // A port given as text is an error, while the fractional number in conversions() is
        // accepted and cut.
        QTest::newRow("port as text") << QByteArray(R"({"groups":[{"servers":[{"id":"a","ping":{"port":"80"}}]}]})");
        QTest::newRow("server not an object") << QByteArray(R"({"groups":[{"servers":[3]}]})");
    }
    void wrongShapesLeaveTheCatalogueAlone()
    {
        QFETCH(QByteArray, body);
        response_ = catalogue(true);
        // The first load must succeed, since it provides the two groups and the selection that the
        // bad body must leave untouched.
        auto f = started("de-1");
        QVERIFY(runVoid(f->state->loadServers()).value);
        response_ = body;
        const auto out = runVoid(f->state->loadServers());
        QVERIFY(out.error);
        QCOMPARE(out.error->code, QStringLiteral("bad_response"));
        QCOMPARE(f->state->groups().size(), 2);
        QCOMPARE(f->state->serverId(), QStringLiteral("de-1"));
    }

    void requestFailurePropagates()
    {
        response_ = catalogue(true);
        auto f = started("de-1");
        QVERIFY(runVoid(f->state->loadServers()).value);
        server_->setHandler([](const HttpsServer::Request &) {
            return HttpsServer::Response{HttpsServer::Action::Respond, 503, R"({"message":"نگهداری"})"};
        });
        const auto out = runVoid(f->state->loadServers());
        // The usual handler goes back before the checks below, because a failing QVERIFY returns
        // at once and would leave later tests with the 503 answer.
        server_->setHandler([this](const HttpsServer::Request &) {
            return HttpsServer::Response{HttpsServer::Action::Respond, 200, response_};
        });
        QVERIFY(out.error);
        QCOMPARE(out.error->status, 503);
        QCOMPARE(f->state->groups().size(), 2);
    }

    // A fanous id is either "fsmart" or a lowercase f followed by at least one ASCII digit, with
    // nothing before or after. "smart" and "fsmart" are the two smart ids.
    void ids_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("fanous");
        QTest::addColumn<bool>("smart");
        QTest::newRow("f12") << "f12" << true << false;
        QTest::newRow("fsmart") << "fsmart" << true << true;
        QTest::newRow("smart") << "smart" << false << true;
        QTest::newRow("fx") << "fx" << false << false;
        QTest::newRow("f") << "f" << false << false;
        QTest::newRow("F12") << "F12" << false << false;
        // In many pattern syntaxes $ also matches just before a final newline, so this row demands
        // a match of the whole text.
        QTest::newRow("f12 with newline") << "f12\n" << false << false;
        QTest::newRow("af12") << "af12" << false << false;
        QTest::newRow("persian digits") << QStringLiteral("f۱۲") << false << false;
    }
    void ids()
    {
        QFETCH(QString, id);
        QFETCH(bool, fanous);
        QFETCH(bool, smart);
        QCOMPARE(AppState::isFanous(id), fanous);
        QCOMPARE(AppState::isSmart(id), smart);
    }

    void selectedServerAndFavourites()
    {
        response_ = catalogue(true);
        auto f = started("f13");
        QVERIFY(runVoid(f->state->loadServers()).value);
        QCOMPARE(f->state->selectedServer()->name, QStringLiteral("آنکارا"));
        f->state->selectServer("smart");
        // "smart" names no entry in the catalogue, so there is no server to return.
        QVERIFY(!f->state->selectedServer());

        QSignalSpy changes(f->state.get(), &AppState::changed);
        // The second de-1 removes the first: nl-3, de-1, f13 becomes nl-3, f13, and us-1 then goes
        // to the end. nl-3 and us-1 are not in the catalogue, so toggling does not require a known
        // server.
        for (const char *id : {"nl-3", "de-1", "f13", "de-1", "us-1"})
            f->state->toggleFavorite(QString::fromLatin1(id));
        QCOMPARE(changes.count(), 5);
        QCOMPARE(f->state->favorites(), (QStringList{"nl-3", "f13", "us-1"}));
        f->state->settings().flush();
        QCOMPARE(f->reopenSettings()->getStringList("favorites"), (QStringList{"nl-3", "f13", "us-1"}));
    }
};

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
