// Gradient boxes painted once: the colours where the gradient says, the
// rounded corners cut, the requested size honoured, and bad requests
// refused without a picture.
#include "gradient_provider.h"

#include <QGuiApplication>
#include <QImage>
#include <QtTest>

using namespace zorvik;

namespace {

// Colour distance, channel by channel, of two premultiplied pixels.
int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

QRgb premultiplied(const QColor &c)
{
    return qPremultiply(c.rgba());
}

} // namespace

class TestGradientProvider : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void colours_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("middle");
        QTest::addColumn<QString>("to");
        QTest::newRow("two colours") << "#2f6bff"
                                     << "#299ff7"
                                     << "#22d3ee";
        QTest::newRow("three colours") << "#ff7a18"
                                       << "#ffffff"
                                       << "#7c3aed";
        QTest::newRow("translucent") << "#802f6bff"
                                     << "#80299ff7"
                                     << "#8022d3ee";
    }
    // Bottom-left corner region the first colour, top-right the last, the
    // middle halfway along; outside the rounded corners nothing.
    void colours()
    {
        QFETCH(QString, from);
        QFETCH(QString, middle);
        QFETCH(QString, to);
        const QImage box = GradientProvider::render(QSizeF(200, 100), 20, QColor(from), QColor(middle), QColor(to), 1);
        QCOMPARE(box.size(), QSize(200, 100));
        // Near the bottom-left corner but inside the rounding (5 % along
        // the gradient), near the top-right one (95 %), and halfway.
        QVERIFY(distance(box.pixel(8, 91), premultiplied(QColor(from))) <= 32);
        QVERIFY(distance(box.pixel(8, 91), premultiplied(QColor(from)))
                < distance(box.pixel(8, 91), premultiplied(QColor(to))));
        QVERIFY(distance(box.pixel(191, 8), premultiplied(QColor(to))) <= 32);
        QVERIFY(distance(box.pixel(100, 50), premultiplied(QColor(middle))) <= 4);
        // The axis runs corner to corner: across it, on the middle's line,
        // the same colour.
        QVERIFY(distance(box.pixel(90, 30), box.pixel(110, 70)) <= 4);
        QVERIFY(distance(box.pixel(90, 30), box.pixel(100, 50)) <= 4);
        for (const QPoint corner : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 99), QPoint(199, 99)})
            QCOMPARE(qAlpha(box.pixel(corner)), 0);
        // The edges between the corners are filled.
        QVERIFY(qAlpha(box.pixel(100, 0)) > 100);
        QVERIFY(qAlpha(box.pixel(0, 50)) > 100);
    }

    void requests_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("size");
        QTest::newRow("own size") << "120x40/14/2f6bff/299ff7/22d3ee" << QSize() << QSize(120, 40);
        QTest::newRow("device pixels") << "120x40/14/2f6bff/299ff7/22d3ee" << QSize(240, 80) << QSize(240, 80);
        QTest::newRow("fractional size") << "120.5x40.25/14/2f6bff/299ff7/22d3ee" << QSize() << QSize(121, 41);
        QTest::newRow("with alpha") << "24x24/12/802f6bff/00000000/22d3ee" << QSize() << QSize(24, 24);
        QTest::newRow("no corner") << "24x24/0/2f6bff/299ff7/22d3ee" << QSize() << QSize(24, 24);
        QTest::newRow("corner too large: clamped") << "24x24/40/2f6bff/299ff7/22d3ee" << QSize() << QSize(24, 24);
        QTest::newRow("negative corner") << "24x24/-12/2f6bff/299ff7/22d3ee" << QSize() << QSize(0, 0);
        QTest::newRow("no size") << "0x40/14/2f6bff/299ff7/22d3ee" << QSize() << QSize(0, 0);
        QTest::newRow("negative size") << "-20x40/14/2f6bff/299ff7/22d3ee" << QSize() << QSize(0, 0);
        QTest::newRow("huge") << "90000x40/14/2f6bff/299ff7/22d3ee" << QSize() << QSize(0, 0);
        QTest::newRow("a colour name") << "24x24/12/red/299ff7/22d3ee" << QSize() << QSize(0, 0);
        QTest::newRow("short digits") << "24x24/12/fff/299ff7/22d3ee" << QSize() << QSize(0, 0);
        QTest::newRow("bad digits") << "24x24/12/zzzzzz/299ff7/22d3ee" << QSize() << QSize(0, 0);
        QTest::newRow("a colour missing") << "24x24/12/2f6bff/22d3ee" << QSize() << QSize(0, 0);
        QTest::newRow("one part more") << "24x24/12/2f6bff/299ff7/22d3ee/x" << QSize() << QSize(0, 0);
        QTest::newRow("no corner number") << "24x24/round/2f6bff/299ff7/22d3ee" << QSize() << QSize(0, 0);
        QTest::newRow("empty") << "" << QSize() << QSize(0, 0);
    }
    void requests()
    {
        QFETCH(QString, id);
        QFETCH(QSize, requested);
        QFETCH(QSize, size);
        GradientProvider provider;
        QSize reported(-2, -2);
        const QImage image = provider.requestImage(id, &reported, requested);
        QCOMPARE(image.size(), size);
        QCOMPARE(reported, size);
    }

    // Drawn for device pixels, the picture is the same box, only finer.
    void scaled()
    {
        const QColor from("#2f6bff"), middle("#299ff7"), to("#22d3ee");
        const QImage one = GradientProvider::render(QSizeF(60, 30), 10, from, middle, to, 1);
        const QImage two = GradientProvider::render(QSizeF(60, 30), 10, from, middle, to, 2);
        QCOMPARE(two.size(), QSize(120, 60));
        QVERIFY(distance(one.pixel(30, 15), two.pixel(60, 30)) <= 4);
        QCOMPARE(qAlpha(two.pixel(1, 1)), 0); // the corner is cut at the same place
        QVERIFY(qAlpha(two.pixel(20, 20)) == 255);
    }
};

QTEST_GUILESS_MAIN(TestGradientProvider)
#include "tst_gradient_provider.moc"
