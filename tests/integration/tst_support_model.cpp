// The support chat's logic against the development backend.
#include "support/devserver_fixture.h"
#include "support/state_fixture.h"
#include "app_state/support_pictures.h"
#include "support_model.h"

#include <QSignalSpy>
#include <QTemporaryFile>
#include <QtTest>

#include <ctime>

using namespace zorvik;
using namespace std::chrono_literals;

namespace {

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// Ids in the order of the rows. Comparing this list therefore finds a wrong order, a message
// listed twice and a missing one alike.
QList<qint64> ids(const SupportModel &m)
{
    QList<qint64> out;
    for (const ChatRow &row : m.rows())
        out << row.id;
    return out;
}

// A small PNG of the given size.
QByteArray png(int width, int height)
{
    // A new QImage holds uninitialised memory, so it is filled before it is saved.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    // The buffer writes straight into the byte array, which therefore has to outlive it.
    // QImage::save() needs the device to be open for writing.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Each test opens its own chat and usually runs the model's tasks to their end, so it can look at
// the rows between two steps. Polling is slowed down to an hour for that reason. The backend and
// the picture cache outlive a single test, and init() puts both back to a known state.
class TestSupportModel : public QObject {
    Q_OBJECT

    DevserverFixture server_;

    // The model is built on the state, so it is declared after it and destroyed before it.
    struct Chat {
        StateFixture state;
        std::unique_ptr<SupportModel> model;
    };

    // With fetch set to false the model is returned before its first request, for tests that need
    // to see the state before that. The timeout limits a single exchange and is set before the
    // state starts.
    std::unique_ptr<Chat> chat(bool fetch = true, std::chrono::milliseconds timeout = 40s)
    {
        auto c = std::make_unique<Chat>();
        c->state.exchangeTimeout = timeout;
        c->state.start({server_.api()}, server_.caFile());
        [&] { QVERIFY(runVoid(c->state.state->login(QStringLiteral("demo"), QStringLiteral("demo1234"))).value); }();
        c->model = std::make_unique<SupportModel>(*c->state.state);
        c->model->setPollInterval(1h); // the tests fetch when they want
        // fetching() lets this first request fail with a 502 and carries on, so the check covers
        // the task coming to its end, not the success of the fetch. The lambda is there because
        // QVERIFY returns without a value.
        if (fetch)
            [&] { QVERIFY(runVoid(c->model->fetchTask()).value); }();
        return c;
    }

    // Counts what was sent, texts and pictures alike. Fetches use the same path, so the method has
    // to be checked too.
    int posts()
    {
        int n = 0;
        for (const auto &entry : server_.log())
            n += entry["path"] == "/v1/support" && entry["method"] == "POST";
        return n;
    }

    // The file belongs to the test object and is deleted with it, so the returned path stays valid
    // through the test. Closing it writes the bytes out before the model reads them.
    QString file(const QByteArray &bytes)
    {
        auto *f = new QTemporaryFile(this);
        f->open();
        f->write(bytes);
        f->close();
        return f->fileName();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A zone with clock changes, for the day labels.
        qputenv("TZ", "Europe/Berlin");
        // Makes the C library take up the new zone. It is done before the first date is built, so
        // all local times in this program follow the same rules.
        tzset();
        QVERIFY(server_.start(false));
    }
    void init()
    {
        server_.reset();
        server_.control(QStringLiteral("/control/timing"), Json{{"reply_seconds", 100000}}); // no automatic answers
        // The cache is one for the whole process and is keyed by message id. Ids start again at 1
        // in each test, so a picture kept from an earlier test would be taken for a new message's.
        SupportPictures::instance().clear();
    }

    void dayLabels_data()
    {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("label");
        // Builds local times, so the clock changes of the zone set in initTestCase() apply to
        // them.
        auto local = [](int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi)); };
        // 23 h 45 min apart and still today, while the next row is 2 minutes apart and already
        // yesterday: the calendar date decides, not the time between.
        QTest::newRow("same day") << local(2026, 5, 4, 0, 5) << local(2026, 5, 4, 23, 50) << utf8("امروز");
        QTest::newRow("yesterday late, today early")
            << local(2026, 5, 3, 23, 59) << local(2026, 5, 4, 0, 1) << utf8("دیروز");
        // 22 h 45 min apart across the spring change: still yesterday.
        QTest::newRow("23-hour day") << local(2026, 3, 28, 23, 45) << local(2026, 3, 29, 23, 30) << utf8("دیروز");
        // 48 h 45 min really pass here, as the night of the change has an extra hour. Dividing by
        // 24 hours would give two days, but the dates are neighbours.
        QTest::newRow("25-hour day") << local(2026, 10, 24, 0, 10) << local(2026, 10, 25, 23, 55) << utf8("دیروز");
        // Only 45 hours apart, which is less than two full days, but two dates on.
        QTest::newRow("two days") << local(2026, 5, 2, 12, 0) << local(2026, 5, 4, 9, 0) << utf8("۲ روز پیش");
        // 9 days and 21 hours, over the end of a month. It also shows a number of two digits in
        // Persian numerals.
        QTest::newRow("ten days") << local(2026, 4, 24, 12, 0) << local(2026, 5, 4, 9, 0) << utf8("۱۰ روز پیش");
        // A message may carry a later date than this device's clock. The label then says today,
        // not a negative number of days.
        QTest::newRow("in the future") << local(2026, 5, 6, 12, 0) << local(2026, 5, 4, 9, 0) << utf8("امروز");
    }

    void dayLabels()
    {
        QFETCH(QDateTime, at);
        QFETCH(QDateTime, now);
        QFETCH(QString, label);
        QCOMPARE(SupportModel::dayLabel(at, now), label);
    }

    void timeText()
    {
        // Hours and minutes are filled up to two digits, in Persian numerals; the second case
        // shows the 24-hour clock.
        QCOMPARE(SupportModel::timeText(QDateTime(QDate(2026, 5, 4), QTime(9, 5))), utf8("۰۹:۰۵"));
        QCOMPARE(SupportModel::timeText(QDateTime(QDate(2026, 5, 4), QTime(21, 40))), utf8("۲۱:۴۰"));
    }

    void labelsOverTheList()
    {
        // Two messages at noon, two calendar days before the model's clock,
        // which is held: a run just after midnight is two days on, too.
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime noon(now.date().addDays(-2), QTime(12, 0));
        // Stored before the chat is opened, so its first fetch brings them together with the
        // greeting.
        for (qint64 at : {noon.toSecsSinceEpoch(), noon.toSecsSinceEpoch() + 60})
            server_.control(QStringLiteral("/control/support-reply"), Json{{"text", "old"}, {"at", at}});
        auto c = chat();
        // The labels are worked out against this clock when the rows are read, so it can be set
        // after the fetch but has to be set before rows().
        c->model->setClock([now] { return now; });
        const QList<ChatRow> rows = c->model->rows();
        QCOMPARE(rows.size(), 3); // the greeting (an hour ago) and the two
        // Ordered by id, each day labelled once.
        QCOMPARE(ids(*c->model), (QList<qint64>{1, 2, 3}));
        QVERIFY(!rows.at(0).day.isEmpty()); // today or (past midnight) yesterday
        QCOMPARE(rows.at(1).day, utf8("۲ روز پیش"));
        // Sent a minute after the one before, on the same day, so it has no label of its own.
        QCOMPARE(rows.at(2).day, QString());
        QCOMPARE(rows.at(0).fromUser, false);
    }

    void sendingText()
    {
        auto c = chat();
        SupportModel &m = *c->model;
        QSignalSpy sent(&m, &SupportModel::composerSent);
        server_.clearLog();
        // Nothing but white space counts as empty: there is no request, and the composer is not
        // told that something was sent. The short wait gives a wrong request time to reach the
        // log.
        m.send(QStringLiteral("   \n  "));
        QTest::qWait(100);
        QCOMPARE(posts(), 0);
        QCOMPARE(sent.size(), 0);
        QVERIFY(runVoid(m.sendTask(QStringLiteral("  سلام  "))).value);
        QCOMPARE(sent.size(), 1);
        // The spaces around the text are cut off before it is sent; the row shows what was stored.
        QCOMPARE(m.rows().last().text, utf8("سلام"));
        QVERIFY(m.rows().last().fromUser);
        QCOMPARE(m.rows().last().textHtml, utf8("<div style=\"line-height:24px\">سلام</div>"));
        // Its reply is not a fetch: the cursor stays.
        QCOMPARE(m.cursor(), 1);
        QVERIFY(runVoid(m.fetchTask()).value);
        QCOMPARE(ids(m), (QList<qint64>{1, 2})); // listed once
        // The fetch moves the cursor to the highest id it brought, which is the user's own
        // message.
        QCOMPARE(m.cursor(), 2);

        // A refusal: said, and the composer keeps its text.
        server_.control(QStringLiteral("/control/override"),
                        Json{{"path", "/v1/support"},
                             {"status", 400},
                             {"body", Json{{"ok", false}, {"code", "x"}, {"message", "نشد"}}},
                             {"times", 1}});
        QSignalSpy toasts(&m, &SupportModel::toast);
        QVERIFY(runVoid(m.sendTask(QStringLiteral("دوباره"))).value);
        QCOMPARE(toasts.size(), 1);
        // Still the one from the first message. The composer empties on this signal, so a refused
        // text must not raise it.
        QCOMPARE(sent.size(), 1);
        QVERIFY(!m.sending());
    }

    // A support answer stored between two messages of the user has a lower
    // id than the second one's reply: it must still be fetched.
    void noMessageIsLost()
    {
        auto c = chat();
        SupportModel &m = *c->model;
        QVERIFY(runVoid(m.sendTask(QStringLiteral("اول"))).value);
        server_.control(QStringLiteral("/control/support-reply"), Json{{"text", "پاسخ"}});
        QVERIFY(runVoid(m.sendTask(QStringLiteral("دوم"))).value);
        // The support answer took id 3, between the two messages, and nothing has fetched it yet.
        // If the second reply had moved the cursor to 4, the next fetch would ask for what comes
        // after 4 and never see it.
        QCOMPARE(ids(m), (QList<qint64>{1, 2, 4}));
        QVERIFY(runVoid(m.fetchTask()).value);
        // The late message goes to its place by id and is not added at the end.
        QCOMPARE(ids(m), (QList<qint64>{1, 2, 3, 4}));
        QCOMPARE(m.rows().at(2).text, utf8("پاسخ"));
    }

    // The user's own message comes back twice: as the send's reply and in
    // a fetch. Whichever is first, it is listed once.
    void ownMessageOnceInBothOrders()
    {
        auto c = chat();
        SupportModel &m = *c->model;
        // The request is handled at once, but its reply is held back for 700 ms. The override
        // works once, so the fetch below is not delayed.
        server_.control(QStringLiteral("/control/override"),
                        Json{{"path", "/v1/support"}, {"pass", true}, {"delay_ms", 700}, {"times", 1}});
        m.send(QStringLiteral("کند"));
        QTest::qWait(250); // stored; its reply is on its way
        // Runs about 250 ms into the 700, while the send is still open, so here the fetch is the
        // first to bring the message.
        QVERIFY(runVoid(m.fetchTask()).value);
        QCOMPARE(ids(m), (QList<qint64>{1, 2}));
        QTRY_VERIFY(!m.sending());
        // The send's reply has arrived by now and must recognise the row that is already there.
        QCOMPARE(ids(m), (QList<qint64>{1, 2}));
    }

    void pictures()
    {
        auto c = chat();
        SupportModel &m = *c->model;
        QSignalSpy sent(&m, &SupportModel::composerSent);
        QSignalSpy toasts(&m, &SupportModel::toast);
        // Exactly the limit goes, unchanged; one byte more is refused.
        QByteArray limit = png(64, 48);
        // Zero bytes after the end of a PNG do not stop it from being read, so this is still a
        // valid picture, of exactly the size that is allowed.
        limit.append(QByteArray(SupportModel::kMaxPicture - limit.size(), '\0'));
        QVERIFY(runVoid(m.sendPictureFileTask(file(limit))).value);
        QCOMPARE(toasts.size(), 0);
        QCOMPARE(sent.size(), 0); // the composer is left as it was
        const ChatRow sentRow = m.rows().last();
        QVERIFY(sentRow.hasImage && sentRow.fromUser);
        QCOMPARE(sentRow.text, QString());
        // Read back from the backend to compare the bytes themselves: the picture must be sent as
        // it was chosen, without being encoded again.
        const Outcome<QByteArray> stored =
            runTask(c->state.state->api().getBytes(QStringLiteral("/v1/support/image/") + QString::number(sentRow.id)));
        QCOMPARE(stored.value->size(), SupportModel::kMaxPicture);
        QCOMPARE(*stored.value, limit);
        server_.clearLog();
        QVERIFY(runVoid(m.sendPictureFileTask(file(limit + "x"))).value);
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.at(0).at(0).toString(), SupportModel::kTooLarge);
        // The size is checked before anything is sent, so a picture that is too large costs no
        // upload.
        QCOMPARE(posts(), 0);
        QVERIFY(runVoid(m.sendPictureFileTask(QStringLiteral("/nonexistent/picture.png"))).value);
        QCOMPARE(toasts.at(1).at(0).toString(), SupportModel::kPickFailed);

        // Support's picture and one that is no picture at all.
        server_.control(QStringLiteral("/control/support-reply"),
                        Json{{"image", png(300, 150).toBase64().toStdString()}});
        server_.control(QStringLiteral("/control/support-reply"),
                        Json{{"image", QByteArray("not a picture").toBase64().toStdString()}});
        QVERIFY(runVoid(m.fetchTask()).value);
        // The rows are in id order, so the two pictures stored last are the last two rows: the
        // real one first, the broken one after it.
        const qint64 good = m.rows().at(m.rows().size() - 2).id;
        const qint64 bad = m.rows().last().id;
        // Only starts the download; the row changes its state when the bytes have come and been
        // decoded.
        m.showPicture(good);
        m.showPicture(bad);
        QTRY_VERIFY(m.rows().last().picture == ChatRow::PictureBroken);
        QTRY_VERIFY(m.rows().at(m.rows().size() - 2).picture == ChatRow::PictureShown);
        // The height follows from the width: 150 * 220 / 300 = 110.
        QCOMPARE(m.rows().at(m.rows().size() - 2).pictureHeight, 110); // 300 × 150 at 220 wide
        QVERIFY(m.rows().at(m.rows().size() - 2).pictureSource.endsWith(u'/' + QString::number(good)));
        m.showPicture(bad); // not tried again
        QTest::qWait(200);
        const std::string badPath = "/v1/support/image/" + std::to_string(bad);
        // Asked for twice and requested once: a broken picture is remembered as such, so scrolling
        // past it does not load it again.
        QCOMPARE(server_.count(badPath.c_str()), 1);

        // Opened again: shown from this run's pictures, without a request.
        const std::string goodPath = "/v1/support/image/" + std::to_string(good);
        // A second model on the same state stands for leaving the chat and coming back. It has no
        // rows of its own yet, so it fetches the list first.
        auto again = std::make_unique<SupportModel>(*c->state.state);
        QVERIFY(runVoid(again->fetchTask()).value);
        again->showPicture(good);
        QTRY_VERIFY(again->rows().at(again->rows().size() - 2).picture == ChatRow::PictureShown);
        QCOMPARE(server_.count(goodPath.c_str()), 1);

        // Signed out: the pictures go with the user.
        QVERIFY(SupportPictures::instance().find(good).has_value());
        // The check just before shows that the picture was there, so its absence afterwards is the
        // work of the sign-out.
        QVERIFY(runVoid(c->state.state->logout()).value);
        QVERIFY(!SupportPictures::instance().find(good).has_value());
    }

    void oversizedDownloadsAreAbandoned()
    {
        QByteArray huge = png(20, 20);
        // The padding alone is as long as the limit, so the whole is over it by the size of the
        // PNG. The start is a real picture, so it is the length that makes it fail.
        huge.append(QByteArray(Api::kDownloadLimit, '\0'));
        server_.control(QStringLiteral("/control/support-reply"), Json{{"image", huge.toBase64().toStdString()}});
        auto c = chat();
        SupportModel &m = *c->model;
        m.showPicture(m.rows().last().id);
        QTRY_COMPARE(m.rows().last().picture, int(ChatRow::PictureBroken));
        // Nothing of the abandoned download may stay in the cache.
        QCOMPARE(SupportPictures::instance().held(), 0);
    }

    void theCacheIsBounded()
    {
        SupportPictures &cache = SupportPictures::instance();
        // The cache is shared by the process, so its budget is kept and put back below for the
        // tests that follow.
        const qint64 budget = cache.budget();
        cache.setBudget(1000);
        // Five entries of 300 bytes make 1500, over the budget of 1000, in which at most three fit
        // (900). The oldest has to go and the newest has to stay.
        for (qint64 id = 1; id <= 5; ++id)
            cache.insert(id, QByteArray(300, 'x'));
        QVERIFY(cache.held() <= 1000);
        QVERIFY(!cache.find(1).has_value());
        QVERIFY(cache.find(5).has_value());
        cache.setBudget(budget);
        // The full budget is back by now, so the entry disappears because of the new owner and not
        // for lack of room.
        cache.setOwner(QStringLiteral("someone-else"));
        QVERIFY(!cache.find(5).has_value());
    }

    void fetching()
    {
        // The first fetch fails: its message; the next one brings the list.
        server_.control(QStringLiteral("/control/override"),
                        Json{{"path", "/v1/support"},
                             {"status", 502},
                             {"body", "<html>"},
                             {"content_type", "text/html"},
                             {"times", 1}});
        // The fetch inside chat() is the one that meets the 502. The override is used up by it, so
        // the next fetch gets a real answer.
        auto c = chat();
        SupportModel &m = *c->model;
        QVERIFY(!m.loaded());
        QVERIFY(!m.loadError().isEmpty());
        QVERIFY(runVoid(m.fetchTask()).value);
        QVERIFY(m.loaded());
        QCOMPARE(m.loadError(), QString());
        // Lost later: the list stays, no error.
        server_.control(QStringLiteral("/control/override"),
                        Json{{"path", "/v1/support"},
                             {"status", 502},
                             {"body", "<html>"},
                             {"content_type", "text/html"},
                             {"times", 1}});
        // The same failure as above, but with a list already loaded: the chat keeps what it shows
        // and stays quiet.
        QVERIFY(runVoid(m.fetchTask()).value);
        QVERIFY(m.loaded());
        QCOMPARE(m.loadError(), QString());
        QCOMPARE(m.rows().size(), 1);

        // A malformed entry is skipped, the rest taken.
        server_.control(QStringLiteral("/control/override"),
                        Json{{"path", "/v1/support"},
                             {"body",
                              Json{{"ok", true},
                                   {"messages",
                                    Json::array({Json{{"id", "x"}}, 7,
                                                 Json{{"id", 50}, {"text", "ok"}, {"from", "support"}, {"at", 1}}})}}},
                             {"times", 1}});
        QVERIFY(runVoid(m.fetchTask()).value);
        // The greeting was not in this answer and is still listed: a fetch adds to the rows and
        // does not replace them. The entry whose id is text and the bare number are left out.
        QCOMPARE(ids(m), (QList<qint64>{1, 50}));
        QCOMPARE(m.cursor(), 50);

        // One at a time.
        server_.control(QStringLiteral("/control/override"),
                        Json{{"path", "/v1/support"}, {"pass", true}, {"delay_ms", 500}, {"times", 1}});
        server_.clearLog();
        m.fetch();
        // The first fetch is held for 500 ms, so this call comes while it is running. It is
        // dropped, not queued: the wait of 800 ms would have let a second request show.
        m.fetch();
        QTest::qWait(800);
        QCOMPARE(server_.count("/v1/support"), 1);
    }

    void newMessagesClearTheBadge()
    {
        // Opened without a fetch, because the first one would clear the unread count before it
        // could be read.
        auto c = chat(false);
        QVERIFY(runVoid(c->state.state->loadSupportUnread()).value);
        QCOMPARE(c->state.state->supportUnread(), 1);
        QSignalSpy toEnd(c->model.get(), &SupportModel::scrollToEnd);
        QVERIFY(runVoid(c->model->fetchTask()).value);
        QCOMPARE(c->state.state->supportUnread(), 0);
        QCOMPARE(toEnd.size(), 1);
        // Read on the backend too.
        QVERIFY(runVoid(c->state.state->loadSupportUnread()).value);
        QCOMPARE(c->state.state->supportUnread(), 0);
        QVERIFY(runVoid(c->model->fetchTask()).value);
        QCOMPARE(toEnd.size(), 1); // nothing new, no scroll
    }

    void pollsEveryFewSeconds()
    {
        auto c = chat(false);
        // Replaces the hour set by chat(), on a model that is already polling; the new interval
        // must take effect on its own.
        c->model->setPollInterval(150ms);
        QVERIFY(c->model->polling());
        server_.control(QStringLiteral("/control/support-reply"), Json{{"text", "تازه"}});
        // No fetch is called in this test: the greeting and the new answer can only come from the
        // timer.
        QTRY_COMPARE(c->model->rows().size(), 2);
        // Destroying the model must end its polling. The 500 ms below would hold three rounds of
        // 150 ms.
        c->model.reset();
        server_.clearLog();
        QTest::qWait(500);
        QCOMPARE(server_.count("/v1/support"), 0);
    }

    // A picture whose upload ran past the time limit may have been stored:
    // the chat looks before it says the send failed.
    void aSlowUploadThatWasStoredIsNoFailure()
    {
        auto c = chat(true, 800ms);
        SupportModel &m = *c->model;
        // The backend stores the picture but answers after 1500 ms, beyond the 800 ms this chat
        // allows, so the model sees a timeout for an upload that succeeded.
        server_.control(QStringLiteral("/control/override"),
                        Json{{"path", "/v1/support"}, {"pass", true}, {"delay_ms", 1500}, {"times", 1}});
        QSignalSpy toasts(&m, &SupportModel::toast);
        QVERIFY(runVoid(m.sendPictureFileTask(file(png(40, 40)))).value);
        QCOMPARE(toasts.size(), 0);
        QVERIFY(m.rows().last().hasImage && m.rows().last().fromUser);
        // The greeting and the picture: finding the stored message must not add it twice, nor send
        // it again.
        QCOMPARE(m.rows().size(), 2);
    }
};

// The private slots run in the order they are declared. A slot with the suffix _data supplies the
// rows for the test of the same name, and initTestCase() and init() are called by the framework,
// not run as tests.
QTEST_MAIN(TestSupportModel)
#include "tst_support_model.moc"
