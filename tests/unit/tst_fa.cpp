/*
 * Checks that fa turns ASCII digits into Persian ones and leaves other characters as they are,
 * first on a table of strings and then on whole and fractional numbers.
 */
#include "common/fa.h"

#include <QtTest>

using zorvik::fa;

class TestFa : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void text_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("digits") << "0123456789" << QStringLiteral("۰۱۲۳۴۵۶۷۸۹");
        QTest::newRow("mixed") << "ab-12-Z9" << QStringLiteral("ab-۱۲-Z۹");
        QTest::newRow("persian kept") << QStringLiteral("نسخه 1.0.20") << QStringLiteral("نسخه ۱.۰.۲۰");
        QTest::newRow("empty") << ""
                               << "";
        // This is the Arabic-Indic three, a different character from the Persian one, and it is
        // not converted.
        QTest::newRow("arabic-indic untouched") << QStringLiteral("٣") << QStringLiteral("٣");
    }
    void text()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(fa(in), out);
    }
    void numbers()
    {
        QCOMPARE(fa(12.5), QStringLiteral("۱۲.۵"));
        QCOMPARE(fa(qint64(-42)), QStringLiteral("-۴۲"));
        QCOMPARE(fa(qint64(0)), QStringLiteral("۰"));
        // A whole double prints without a fraction: 3.0 gives one digit.
        QCOMPARE(fa(3.0), QStringLiteral("۳"));
    }
};

QTEST_APPLESS_MAIN(TestFa)
#include "tst_fa.moc"
