// The news screen's logic against the development backend.
#include "support/devserver_fixture.h"
#include "support/state_fixture.h"
#include "announcements_model.h"

#include <QtTest>

using namespace zorvik;

namespace {
QList<qint64> newIds(const AnnouncementsModel &model)
{
    QList<qint64> out;
    for (const NewsCard &card : model.cards())
        if (card.isNew)
            out << card.id;
    return out;
}
} // namespace

class TestAnnouncementsModel : public QObject {
    Q_OBJECT

    DevserverFixture server_;

private Q_SLOTS:
    void initTestCase() { QVERIFY(server_.start(false)); }

    void newOnesKeepTheirTagsForTheVisit()
    {
        StateFixture f;
        f.start({server_.api()}, server_.caFile());
        QVERIFY(runVoid(f.state->loadAnnouncements()).value);
        QCOMPARE(f.state->unreadAnnouncements(), 3);

        AnnouncementsModel visit(*f.state);
        QVERIFY(runVoid(visit.reload()).value);
        QCOMPARE(newIds(visit), (QList<qint64>{1, 2, 3}));
        // Seen at once: the badge is down while the tags stay.
        QCOMPARE(f.state->unreadAnnouncements(), 0);
        QVERIFY(runVoid(visit.reload()).value); // pull to refresh
        QCOMPARE(newIds(visit), (QList<qint64>{1, 2, 3}));

        // One arrives during the visit: new as well, and the only card the
        // view is told of (the others keep their items).
        server_.control("/control/announcement", Json{{"title", "تازه"}, {"body", "<b>متن</b>\nخط دوم"}});
        QAbstractItemModel *cards = visit.cardsModel();
        int inserted = 0, changedRows = 0, removed = 0, resets = 0;
        connect(cards, &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex &, int a, int b) { inserted += b - a + 1; });
        connect(cards, &QAbstractItemModel::rowsRemoved, this,
                [&](const QModelIndex &, int a, int b) { removed += b - a + 1; });
        connect(cards, &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex &a, const QModelIndex &b) { changedRows += b.row() - a.row() + 1; });
        connect(cards, &QAbstractItemModel::modelReset, this, [&] { ++resets; });
        QVERIFY(runVoid(visit.reload()).value);
        QCOMPARE(visit.cards().size(), 4);
        QCOMPARE(inserted, 1);
        QCOMPARE(removed + resets, 0);
        QVERIFY2(changedRows <= 3, qPrintable(QString::number(changedRows))); // at most their "ago" texts
        QCOMPARE(cards->rowCount(), 4);
        QCOMPARE(cards->data(cards->index(0, 0), NewsCard::TitleRole).isValid(), true);
        QCOMPARE(newIds(visit).size(), 4);
        QCOMPARE(f.state->unreadAnnouncements(), 0);

        // Its text never becomes markup.
        QString html;
        for (const NewsCard &card : visit.cards())
            if (card.title == u"تازه")
                html = card.bodyHtml;
        QVERIFY2(html.contains(QStringLiteral("&lt;b&gt;متن&lt;/b&gt;<br>خط دوم")), qPrintable(html));

        // The next visit: nothing new; the seen pinned one is pinned, not new.
        AnnouncementsModel next(*f.state);
        QVERIFY(runVoid(next.reload()).value);
        QVERIFY(newIds(next).isEmpty());
        bool pinnedSeen = false;
        for (const NewsCard &card : next.cards())
            pinnedSeen = pinnedSeen || (card.pinned && !card.isNew);
        QVERIFY(pinnedSeen);
    }

    void emptyAndLoading()
    {
        server_.control("/control/override",
                        Json{{"path", "/v1/announcements"},
                             {"delay_ms", 300},
                             {"times", 1},
                             {"body", Json{{"ok", true}, {"items", Json::array()}}}});
        StateFixture f;
        f.start({server_.api()}, server_.caFile());
        AnnouncementsModel model(*f.state);
        auto task = model.reload();
        QVERIFY(model.loading()); // nothing held yet
        QVERIFY(runVoid(std::move(task)).value);
        QVERIFY(!model.loading());
        QVERIFY(model.empty());

        // A list already held stays while it reloads: no loading state.
        QVERIFY(runVoid(f.state->loadAnnouncements()).value);
        QVERIFY(!model.empty());
        server_.control("/control/override", Json{{"path", "/v1/announcements"}, {"status", 503}, {"times", 1}});
        auto again = model.reload();
        QVERIFY(!model.loading());
        QVERIFY(runVoid(std::move(again)).value);
        QVERIFY(!model.empty()); // a failed load keeps the list
        server_.control("/control/override/clear");
    }
};

QTEST_MAIN(TestAnnouncementsModel)
#include "tst_announcements_model.moc"
