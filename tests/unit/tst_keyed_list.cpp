// The views' list: a rebuilt list is told as the smallest change, so rows
// that stay keep their items.
#include "keyed_list.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zorvik;

namespace {
// The smallest row the list can hold in these tests: a key that says which row it is, equality,
// and a value for each role. Equality covers n as well, so the same key with another n is a
// changed value, not a new row.
struct Row {
    QString key;
    int n = 0;
    bool operator==(const Row &) const = default;
    QVariant value(int role) const { return role == Qt::UserRole ? QVariant(key) : QVariant(n); }
    static QHash<int, QByteArray> roleNames() { return {{Qt::UserRole, "key"}, {Qt::UserRole + 1, "value"}}; }
};

// "a b c" or "a=1 b c=2": keys with optional values.
QList<Row> rows(const QString &text)
{
    QList<Row> out;
    // Empty parts are skipped so that "" gives no rows at all, instead of one row with an empty
    // key.
    for (const QString &part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList kv = part.split(QLatin1Char('='));
        out.append({kv.at(0), kv.size() > 1 ? kv.at(1).toInt() : 0});
    }
    return out;
}

// The reverse of rows(), for readable failures. A zero is left out, so "a=0" comes back as "a".
QString text(const QList<Row> &list)
{
    QStringList out;
    for (const Row &r : list)
        out << (r.n ? r.key + QLatin1Char('=') + QString::number(r.n) : r.key);
    return out.join(QLatin1Char(' '));
}
} // namespace

class TestKeyedList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void smallestChange_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // What the views hear: "-at,count" removed, "+at,count" inserted,
        // "~from,to" changed values.
        QTest::addColumn<QString>("heard");
        QTest::newRow("nothing changed") << "a b c"
                                         << "a b c"
                                         << "";
        QTest::newRow("one value") << "a b c"
                                   << "a b=1 c"
                                   << "~1,1";
        // Unchanged rows split the report: b and c lie between the two changes, so there are two
        // signals and not one from 0 to 3.
        QTest::newRow("two separate values") << "a b c d"
                                             << "a=1 b c d=1"
                                             << "~0,0 ~3,3";
        QTest::newRow("a run of values") << "a b c d"
                                         << "a b=1 c=1 d"
                                         << "~1,2";
        // The second number is a count here, so "+1,2" means two rows inserted at 1, whereas
        // "~1,2" above means rows 1 to 2.
        QTest::newRow("rows opened in the middle") << "a d"
                                                   << "a b c d"
                                                   << "+1,2";
        QTest::newRow("rows closed in the middle") << "a b c d"
                                                   << "a d"
                                                   << "-1,2";
        QTest::newRow("appended") << "a"
                                  << "a b"
                                  << "+1,1";
        QTest::newRow("from nothing") << ""
                                      << "a b"
                                      << "+0,2";
        QTest::newRow("to nothing") << "a b"
                                    << ""
                                    << "-0,2";
        // a and c match at the two ends, leaving b to be replaced by x y. One row goes at 1, two
        // come in at 1, and c is then reported at its new index 3.
        QTest::newRow("replaced middle, values at both ends") << "a b c"
                                                              << "a=1 x y c=1"
                                                              << "~0,0 -1,1 +1,2 ~3,3";
        // Both old rows match from the front, so they must not be matched again from the back.
        // What is left is one row inserted at 2.
        QTest::newRow("repeated key at the edge") << "a a"
                                                  << "a a a"
                                                  << "+2,1";
    }
    void smallestChange()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, heard);
        KeyedList<Row> list;
        // Filled before anything is connected, so only the second assign() is recorded.
        list.assign(rows(before));
        QStringList events;
        // Qt passes the first and last row, both included, hence the + 1 to get a count.
        connect(&list, &QAbstractItemModel::rowsRemoved, this,
                [&](const QModelIndex &, int a, int b) { events << QStringLiteral("-%1,%2").arg(a).arg(b - a + 1); });
        connect(&list, &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex &, int a, int b) { events << QStringLiteral("+%1,%2").arg(a).arg(b - a + 1); });
        // Looks the row up in the final list, so a value change must be sent while its index is
        // already the final one, as with c at 3 in the replaced middle.
        connect(&list, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex &a, const QModelIndex &b) {
            // The new value is readable when the view hears of it.
            QCOMPARE(list.data(a, Qt::UserRole + 1).toInt(), rows(after).at(a.row()).n);
            events << QStringLiteral("~%1,%2").arg(a.row()).arg(b.row());
        });
        // A reset would end with the right rows too, but it would make views drop their items, so
        // its absence is checked separately.
        QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
        list.assign(rows(after));
        QCOMPARE(events.join(QLatin1Char(' ')), heard);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(text(list.rows()), text(rows(after)));
        QCOMPARE(list.rowCount(), int(rows(after).size()));
        QCOMPARE(list.roleNames().value(Qt::UserRole), QByteArray("key"));
    }
};

QTEST_GUILESS_MAIN(TestKeyedList)
#include "tst_keyed_list.moc"
