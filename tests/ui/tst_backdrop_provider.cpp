// The background picture's provider: the ids it takes, the file it decodes
// for a size, and that what it decodes is the picture scaled to cover and
// cut out at the centre.
#include "backdrop_provider.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QQuickTextureFactory>
#include <QSGTexture>
#include <QQuickWindow>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace zorvik;

namespace {

// The mean difference per channel of two images of one size, 0..255.
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col]))
                + std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    return sum / (3.0 * x.width() * x.height());
}

// The full-size picture scaled to cover `target`, the part at `offset`
// (0.5, 0.5: the centre) cut out.
QImage reference(QSize target, QPointF offset)
{
    const QImage full(QStringLiteral(":/assets/images/bg.jpg"));
    const QImage scaled = full.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy(int((scaled.width() - target.width()) * offset.x()),
                       int((scaled.height() - target.height()) * offset.y()), target.width(), target.height());
}

} // namespace

class TestBackdropProvider : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ids_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSize>("size");
        QTest::newRow("window") << "460x860" << QSize(460, 860);
        QTest::newRow("largest") << "4096x4096" << QSize(4096, 4096);
        QTest::newRow("one pixel") << "1x1" << QSize(1, 1);
        QTest::newRow("zero wide") << "0x10" << QSize();
        QTest::newRow("too high") << "10x4097" << QSize();
        QTest::newRow("no height") << "10x" << QSize();
        QTest::newRow("negative") << "-1x5" << QSize();
        QTest::newRow("three numbers") << "10x10x10" << QSize();
        QTest::newRow("words") << "wide" << QSize();
        QTest::newRow("a path") << "../10x10" << QSize();
    }
    void ids()
    {
        QFETCH(QString, id);
        QFETCH(QSize, size);
        QCOMPARE(BackdropProvider::parse(id), size);
        BackdropProvider provider;
        QSize reported(-5, -5);
        std::unique_ptr<QQuickTextureFactory> factory(provider.requestTexture(id, &reported, QSize()));
        QCOMPARE(reported, size);
        QCOMPARE(bool(factory), size.isValid());
        if (factory) {
            QCOMPARE(factory->textureSize(), size);
            QCOMPARE(factory->textureByteCount(), size.width() * size.height() * 4);
        }
    }

    void smallCopyUpTo512_data()
    {
        QTest::addColumn<QSize>("target");
        QTest::addColumn<bool>("small");
        QTest::newRow("narrow window") << QSize(460, 860) << true;
        QTest::newRow("the default window's step") << QSize(512, 896) << true;
        QTest::newRow("just above") << QSize(513, 896) << false;
        QTest::newRow("taller than the copy") << QSize(400, 900) << false;
        QTest::newRow("short and wide") << QSize(900, 300) << false;
        QTest::newRow("full") << QSize(1200, 2100) << false;
    }
    void smallCopyUpTo512()
    {
        QFETCH(QSize, target);
        QFETCH(bool, small);
        QCOMPARE(BackdropProvider::sourceFor(target).endsWith(u"bg_512.jpg"), small);
        QCOMPARE(QImageReader(BackdropProvider::sourceFor(target)).size(), small ? QSize(512, 896) : QSize(1200, 2100));
    }

    void decodesTheCentreScaledToCover_data()
    {
        QTest::addColumn<QSize>("target");
        QTest::newRow("window (small copy)") << QSize(460, 860);
        QTest::newRow("the picture's own shape") << QSize(512, 896);
        QTest::newRow("a step above the window") << QSize(512, 960);
        QTest::newRow("wide window") << QSize(1000, 500);
        QTest::newRow("tall and thin") << QSize(200, 1600);
    }
    void decodesTheCentreScaledToCover()
    {
        QFETCH(QSize, target);
        const QImage picture = BackdropProvider::decode(target);
        QCOMPARE(picture.size(), target);
        QCOMPARE(picture.format(), QImage::Format_RGBX8888); // uploaded as it is
        const double centre = meanDifference(picture, reference(target, {0.5, 0.5}));
        // Against a corner cut out, and the picture squeezed to fit.
        const double corner = meanDifference(picture, reference(target, {0, 0}));
        const double squeezed = meanDifference(picture,
                                               QImage(QStringLiteral(":/assets/images/bg.jpg"))
                                                   .scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        QVERIFY2(centre < 4, qPrintable(QString::number(centre)));
        // Of the three, the centre is nearest when anything is cut off (the
        // picture is soft: a cut a few pixels off differs little).
        const bool cropped = qint64(target.width()) * 2100 != qint64(target.height()) * 1200;
        if (cropped)
            QVERIFY2(corner > centre && squeezed > centre,
                     qPrintable(QStringLiteral("%1 %2 %3").arg(centre).arg(corner).arg(squeezed)));
    }

    // Qt asks the factory for its image when the picture has loaded, then
    // the scene graph for the texture: one decode serves both, and none is
    // kept after the upload.
    void decodedOnceAndNotKept()
    {
        BackdropProvider provider;
        QSize reported;
        std::unique_ptr<QQuickTextureFactory> factory(
            provider.requestTexture(QStringLiteral("512x896"), &reported, QSize()));
        QVERIFY(factory);
        const QImage first = factory->image();
        const QImage again = factory->image();
        QCOMPARE(first.size(), QSize(512, 896));
        QCOMPARE(again.cacheKey(), first.cacheKey()); // not decoded twice

        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QQuickWindow window;
        window.resize(64, 64);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::unique_ptr<QSGTexture> texture(factory->createTexture(&window));
        QVERIFY(texture);
        QCOMPARE(texture->textureSize(), QSize(512, 896));
        // Handed on to the texture: asked again, it is decoded afresh, and
        // that copy is not kept either.
        const QImage later = factory->image();
        QCOMPARE(later.size(), QSize(512, 896));
        QVERIFY(later.cacheKey() != first.cacheKey());
        QVERIFY(factory->image().cacheKey() != later.cacheKey());
    }

    void nothingForNothing()
    {
        QVERIFY(BackdropProvider::decode(QSize()).isNull());
        QVERIFY(BackdropProvider::decode(QSize(0, 10)).isNull());
    }
};

QTEST_MAIN(TestBackdropProvider)
#include "tst_backdrop_provider.moc"
