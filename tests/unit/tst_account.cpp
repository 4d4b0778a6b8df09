/*
 * Parses small JSON objects into Account values and compares the texts and numbers that the
 * getters return. The rows concentrate on the edges: missing or wrongly typed members, numbers
 * beyond 64 bits, and the points where a text changes its unit or its number of decimals. Each
 * slot ending in _data fills a table, and Qt Test then runs the slot of the same name once for
 * each row with a fresh Account, so the tests share no state. The nesting test stands apart: it
 * checks json::parse, which returns an optional, where the account() helper uses Json::parse and
 * takes its result directly.
 */
#include "app_state/account.h"

#include <QtTest>

#include <limits>

using namespace zorvik;

namespace {
Account account(const char *text)
{
    return Account(Json::parse(text));
}
} // namespace

class TestAccount : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A full day or more is told in days and anything less in hours, rounded up so that a running
    // account shows at least one hour while a second is left. Whether the account has expired is
    // decided by the active member and not by the time.
    void remainingText_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one day exactly") << R"({"active":true,"seconds_left":86400,"days_left":1})"
                                         << QStringLiteral("۱ روز دیگر");
        // 86399 seconds are 23.9997 hours, which round up to 24 hours. The text does not move to
        // one day before the 86400th second.
        QTest::newRow("one second short of a day")
            << R"({"active":true,"seconds_left":86399,"days_left":0})" << QStringLiteral("۲۴ ساعت دیگر");
        QTest::newRow("one second") << R"({"active":true,"seconds_left":1})" << QStringLiteral("۱ ساعت دیگر");
        // 3601 seconds are one second into the second hour, so they count as 2 hours.
        QTest::newRow("hour and a second") << R"({"active":true,"seconds_left":3601})" << QStringLiteral("۲ ساعت دیگر");
        QTest::newRow("no seconds_left") << R"({"active":true})" << QStringLiteral("۰ ساعت دیگر");
        // Only the JSON value true counts as active. The number 1 here and the text "true" in the
        // next row both read as expired, although 90000 seconds are left.
        QTest::newRow("active as 1") << R"({"active":1,"seconds_left":90000,"days_left":1})"
                                     << QStringLiteral("منقضی شده");
        QTest::newRow("active as text") << R"({"active":"true","seconds_left":90000})" << QStringLiteral("منقضی شده");
        // A negative time is held at zero but does not make the account expired, because active is
        // still true.
        QTest::newRow("time already past")
            << R"({"active":true,"seconds_left":-3600})" << QStringLiteral("۰ ساعت دیگر");
        // Found by fuzzing: negative days beside plenty of seconds.
        QTest::newRow("negative days") << R"({"active":true,"seconds_left":1036800,"days_left":-2})"
                                       << QStringLiteral("۰ روز دیگر");
        QTest::newRow("far past") << R"({"active":true,"seconds_left":-1e300})" << QStringLiteral("۰ ساعت دیگر");
        // The whole days follow from the seconds when only they are given.
        QTest::newRow("seconds without days")
            << R"({"active":true,"seconds_left":90000})" << QStringLiteral("۱ روز دیگر");
        // A null days_left is treated like a missing one and the days come from the seconds:
        // 1036800 / 86400 = 12. In the negative row above, a days_left that is a number is used
        // instead and held at zero.
        QTest::newRow("seconds with null days")
            << R"({"active":true,"seconds_left":1036800,"days_left":null})" << QStringLiteral("۱۲ روز دیگر");
        // Fractions are cut and not rounded: 30.7 days show as 30.
        QTest::newRow("many days, decimal")
            << R"({"active":true,"seconds_left":2592000.9,"days_left":30.7})" << QStringLiteral("۳۰ روز دیگر");
    }
    // Numbers out of the 64-bit range are held at its ends, never wrapped.
    void outOfRange_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<qint64>("days");
        QTest::addColumn<qint64>("devices");
        QTest::addColumn<qint64>("used");
        const qint64 max = std::numeric_limits<qint64>::max(), min = std::numeric_limits<qint64>::min();
        // The columns that a row leaves out of its object hold the defaults: one device, zero days
        // and zero bytes used.
        QTest::newRow("1e19 days") << R"({"days_left":1e19})" << max << qint64(1) << qint64(0);
        // This value fits an unsigned 64-bit integer, so a plain cast to qint64 would turn it into
        // -1 devices.
        QTest::newRow("2^64-1 devices") << R"({"max_devices":18446744073709551615})" << qint64(0) << max << qint64(0);
        QTest::newRow("1e300 used") << R"({"usage":{"used":1e300}})" << qint64(0) << qint64(1) << max;
        QTest::newRow("-1e300 days") << R"({"days_left":-1e300})" << min << qint64(1) << qint64(0);
        // 2^63 is one more than the largest qint64. As a double that largest value rounds up to
        // 2^63 as well, so a range check done in doubles must treat equality as out of range.
        QTest::newRow("2^63 exactly") << R"({"days_left":9223372036854775808})" << max << qint64(1) << qint64(0);
        QTest::newRow("-2^63 exactly") << R"({"days_left":-9223372036854775808})" << min << qint64(1) << qint64(0);
    }
    void outOfRange()
    {
        QFETCH(QString, object);
        QFETCH(qint64, days);
        QFETCH(qint64, devices);
        QFETCH(qint64, used);
        const Account a = account(object.toUtf8().constData());
        QCOMPARE(a.daysLeft(), days);
        QCOMPARE(a.maxDevices(), devices);
        QCOMPARE(a.usedBytes(), used);
        // A minus sign in the text would show that a huge count had wrapped while being scaled or
        // rounded.
        QVERIFY(!a.usageText().contains(u'-'));
    }

    void nestingDepth_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("parsed");
        // The object inside counts as a level too: 199 arrays and one object make the 200 that are
        // still accepted.
        QTest::newRow("200 levels") << QByteArray(199, '[') + "{}" + QByteArray(199, ']') << true;
        QTest::newRow("201 levels") << QByteArray(200, '[') + "{}" + QByteArray(200, ']') << false;
        QTest::newRow("brackets inside a string") << QByteArray("{\"a\":\"") + QByteArray(5000, '[') + "\"}" << true;
        // The escaped quote does not end the string. A depth count that took it for the end would
        // read the 5000 brackets after it as levels and refuse a flat object.
        QTest::newRow("escaped quote in a string")
            << QByteArray("{\"a\":\"\\\"") + QByteArray(5000, '[') + "\"}" << true;
        // Input this deep must come back as an empty optional; a parser that recursed once for
        // each level could run out of stack first.
        QTest::newRow("100000 levels inside an object")
            << QByteArray("{\"a\":") + QByteArray(100000, '[') + QByteArray(100000, ']') + "}" << false;
    }
    void nestingDepth()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, parsed);
        QCOMPARE(json::parse(text).has_value(), parsed);
    }

    void remainingText()
    {
        QFETCH(QString, object);
        QFETCH(QString, expected);
        QCOMPARE(account(object.toUtf8().constData()).remainingText(), expected);
    }

    void usageText_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("expected");
        const qint64 mib = 1048576, gib = 1073741824;
        auto usage = [](qint64 used, qint64 limit) {
            return QStringLiteral(R"({"usage":{"used":%1,"limit":%2}})").arg(used).arg(limit);
        };
        QTest::newRow("MiB form") << usage(512 * mib, 800 * mib) << QStringLiteral("۵۱۲ / ۸۰۰ مگ");
        // The limit picks the unit for both numbers. One byte short of 1 GiB is still told in MiB,
        // and its 1023.999999 rounds to 1024.
        QTest::newRow("limit just under 1 GiB") << usage(0, gib - 1) << QStringLiteral("۰ / ۱۰۲۴ مگ");
        QTest::newRow("limit exactly 1 GiB") << usage(0, gib) << QStringLiteral("۰.۰ / ۱.۰ گیگ");
        // A limit of zero or below means unlimited, so only the used amount is shown.
        QTest::newRow("unlimited, 12.34 GiB") << usage(qint64(12.34 * gib), 0) << QStringLiteral("۱۲ گیگ");
        QTest::newRow("unlimited, 1.25 GiB rounds up") << usage(qint64(1.25 * gib), -1) << QStringLiteral("۱.۳ گیگ");
        QTest::newRow("unlimited, nothing used") << usage(0, 0) << QStringLiteral("۰.۰ گیگ");
        // 0.05 GiB is 53687091.2 bytes. The conversion to qint64 cuts the fraction, and the added
        // byte brings the count to 53687092, just above 0.05 and not just below it.
        QTest::newRow("unlimited, 0.05 GiB") << usage(qint64(0.05 * gib) + 1, 0) << QStringLiteral("۰.۰۵ گیگ");
        QTest::newRow("limited GiB") << usage(qint64(2.5 * gib), 50 * gib) << QStringLiteral("۲.۵ / ۵۰ گیگ");
        // The number of decimals is chosen from the value before rounding: 9.96 is below 10, so it
        // keeps one decimal and becomes 10.0.
        QTest::newRow("9.96 GiB rounds to 10.0") << usage(qint64(9.96 * gib), 0) << QStringLiteral("۱۰.۰ گیگ");
        QTest::newRow("usage not an object") << R"({"usage":[1,2]})" << QStringLiteral("۰.۰ گیگ");
        QTest::newRow("no usage") << "{}" << QStringLiteral("۰.۰ گیگ");
    }
    void usageText()
    {
        QFETCH(QString, object);
        QFETCH(QString, expected);
        QCOMPARE(account(object.toUtf8().constData()).usageText(), expected);
    }

    void getters()
    {
        const Account empty = account("{}");
        QCOMPARE(empty.username(), QString());
        QCOMPARE(empty.maxDevices(), 1);
        QCOMPARE(empty.expireAt(), 0);
        QVERIFY(!empty.active());
        QVERIFY(!empty.hasUsage());
        QVERIFY(!empty.telegramLinked());

        // A trial is never counted as a volume plan, even when plan_type says so.
        const Account trialVolume = account(R"({"plan_type":"volume","is_trial":true})");
        QVERIFY(!trialVolume.isVolume());
        QVERIFY(trialVolume.isTrial());
        QVERIFY(account(R"({"plan_type":"volume"})").isVolume());
        QVERIFY(!account(R"({"plan_type":"time"})").isVolume());

        // Decimal numbers are accepted for whole-number members and cut toward zero: 3.9 devices
        // become 3, and 10.7 bytes become 10.
        const Account full = account(R"({"username":"ali","max_devices":3.9,"expire_at":1700000000.5,
            "days_left":-1.5,"telegram_linked":true,"usage":{"used":10.7,"limit":20,"limited":true}})");
        QCOMPARE(full.username(), QStringLiteral("ali"));
        QCOMPARE(full.maxDevices(), 3);
        QCOMPARE(full.expireAt(), 1700000000);
        QCOMPARE(full.daysLeft(), -1); // cut toward zero
        QVERIFY(full.telegramLinked());
        QVERIFY(full.hasUsage());
        QCOMPARE(full.usedBytes(), 10);
        QCOMPARE(full.limitBytes(), 20);
        QVERIFY(full.limited());

        // As with active, only the JSON value true sets limited; the number 1 does not.
        QVERIFY(!account(R"({"usage":{"limited":1}})").limited());
        QVERIFY(!account(R"({"usage":"lots"})").hasUsage());
        // A name sent as a number is turned into text and not dropped.
        QCOMPARE(account(R"({"username":12})").username(), QStringLiteral("12"));
        QCOMPARE(account(R"({"username":null,"max_devices":null})").maxDevices(), 1);
        // A value that is not an object reads as an empty account.
        QVERIFY(!Account(Json::array()).active());
    }

    // Zero shows one decimal, small amounts such as 0.05 show two, other amounts below 10 show
    // one, and from 10 up there are none.
    void gibRule_data()
    {
        QTest::addColumn<double>("gib");
        QTest::addColumn<QString>("text");
        QTest::newRow("12.34") << 12.34 << QStringLiteral("۱۲");
        QTest::newRow("1.25") << 1.25 << QStringLiteral("۱.۳");
        QTest::newRow("0") << 0.0 << QStringLiteral("۰.۰");
        QTest::newRow("0.05") << 0.05 << QStringLiteral("۰.۰۵");
        QTest::newRow("0.1") << 0.1 << QStringLiteral("۰.۱");
        QTest::newRow("10.5") << 10.5 << QStringLiteral("۱۱");
        QTest::newRow("0.005") << 0.005 << QStringLiteral("۰.۰۱");
        // Exact halves (a byte count over 2^30 is exact in binary): away
        // from zero, never to the even neighbour.
        QTest::newRow("12.5") << 12.5 << QStringLiteral("۱۳");
        QTest::newRow("10.5 is 11, 11.5 is 12") << 11.5 << QStringLiteral("۱۲");
        // Rounding to the even neighbour would give 0.2 here and 12 for 12.5. The 0.75 row cannot
        // tell the two rules apart, since both give 0.8.
        QTest::newRow("0.25") << 0.25 << QStringLiteral("۰.۳");
        QTest::newRow("0.75") << 0.75 << QStringLiteral("۰.۸");
        QTest::newRow("10 exactly") << 10.0 << QStringLiteral("۱۰");
        QTest::newRow("just under 10") << 9.96 << QStringLiteral("۱۰.۰");
    }
    void gibRule()
    {
        QFETCH(double, gib);
        QFETCH(QString, text);
        QCOMPARE(Account::formatGiB(gib), text);
    }
};

QTEST_APPLESS_MAIN(TestAccount)
#include "tst_account.moc"
