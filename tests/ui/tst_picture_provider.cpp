// The program's own pictures: the names taken, the size they are fitted to,
// and that reading them loads none of the system's image plugins.
#include "picture_provider.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QtTest>

using namespace zorvik;

namespace {

// Whether an image-format plugin is mapped into this process.
bool imagePluginLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // An unreadable list counts as no plugin. The last step of readsWithoutLoadingImagePlugins
    // then finds nothing either and skips, so the test does not pass on an empty reading.
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("/imageformats/");
}

} // namespace

// Most tests come in pairs: the slot ending in _data builds the rows, and the slot of the same
// name runs once for each row. The static read() and sourceFor() are tested directly, and
// requestImage() is tested the way a QML engine would call it, with an out parameter for the size.
class TestPictureProvider : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // First, while nothing in this process has read a picture yet.
    void readsWithoutLoadingImagePlugins()
    {
#ifndef Q_OS_LINUX
        QSKIP("reads the process's own mappings");
#endif
        // The starting state is checked first, because a plugin that was already mapped would make
        // the later check fail for a reason unrelated to PictureProvider.
        QVERIFY(!imagePluginLoaded());
        QVERIFY(!PictureProvider::read(QStringLiteral("logo_mark"), QSize(38, 38)).isNull());
        PictureProvider provider;
        QSize size;
        QVERIFY(!provider.requestImage(QStringLiteral("app_icon"), &size, QSize()).isNull());
        QVERIFY2(!imagePluginLoaded(), "reading a picture of ours loaded the system's image plugins");
        // A reader left to guess does load them: without that the check
        // above would prove nothing.
        QVERIFY(!QImage(QStringLiteral(":/assets/images/app_icon.png")).isNull());
        if (!imagePluginLoaded())
            QSKIP("a guessing reader loads no image plugin on this system either");
    }

    // The name must be the bare lower-case one. A folder, a resource path, a suffix or other
    // capitals gives a null image, whose size is 0 by 0.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("logo") << "logo_mark" << QSize(512, 512);
        QTest::newRow("icon") << "app_icon" << QSize(256, 256);
        QTest::newRow("missing") << "no_such_picture" << QSize(0, 0);
        QTest::newRow("another folder") << "../images/logo_mark" << QSize(0, 0);
        QTest::newRow("a path") << ":/assets/images/logo_mark" << QSize(0, 0);
        QTest::newRow("with the suffix") << "logo_mark.png" << QSize(0, 0);
        QTest::newRow("capitals") << "Logo_Mark" << QSize(0, 0);
        QTest::newRow("empty") << "" << QSize(0, 0);
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        const QImage picture = PictureProvider::read(name);
        QCOMPARE(picture.size(), size);
        PictureProvider provider;
        // The start value is neither 0 by 0 nor the -1 by -1 of a default QSize, so a size that
        // requestImage never wrote cannot pass for a reported one.
        QSize reported(-2, -2);
        QCOMPARE(provider.requestImage(name, &reported, QSize()).size(), size);
        QCOMPARE(reported, size);
    }

    void fitted_data()
    {
        QTest::addColumn<QSize>("fit");
        QTest::addColumn<QSize>("size");
        QTest::newRow("smaller") << QSize(38, 38) << QSize(38, 38);
        // The proportions are kept and the tighter side decides: a 512 square fitted into 100 by
        // 50 becomes 50 by 50.
        QTest::newRow("not square") << QSize(100, 50) << QSize(50, 50);
        QTest::newRow("larger: not enlarged") << QSize(1000, 1000) << QSize(512, 512);
        QTest::newRow("own size") << QSize(512, 512) << QSize(512, 512);
        // A default QSize is invalid and asks for no fitting, so the picture keeps its 512 by 512.
        QTest::newRow("none") << QSize() << QSize(512, 512);
    }
    void fitted()
    {
        QFETCH(QSize, fit);
        QFETCH(QSize, size);
        PictureProvider provider;
        QSize reported;
        const QImage picture = provider.requestImage(QStringLiteral("logo_mark"), &reported, fit);
        QCOMPARE(picture.size(), size);
        QCOMPARE(reported, size);
    }

    void sources_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("fit");
        QTest::addColumn<QString>("file");
        QTest::newRow("splash") << "logo_mark" << QSize(190, 190) << ":/assets/images/logo_mark_256.png";
        // The boundary belongs to the small copy: 256 still reads it, while 257 needs the large
        // file so that nothing is enlarged.
        QTest::newRow("the copy's size") << "logo_mark" << QSize(256, 256) << ":/assets/images/logo_mark_256.png";
        QTest::newRow("just past it") << "logo_mark" << QSize(257, 257) << ":/assets/images/logo_mark.png";
        // Each side of the request is held against the copy's 256. The picture would come out at
        // 100 by 100 here, yet the 300 alone selects the large file.
        QTest::newRow("one side past it") << "logo_mark" << QSize(100, 300) << ":/assets/images/logo_mark.png";
        QTest::newRow("no size") << "logo_mark" << QSize() << ":/assets/images/logo_mark.png";
        QTest::newRow("empty size") << "logo_mark" << QSize(0, 0) << ":/assets/images/logo_mark.png";
        QTest::newRow("no copy") << "app_icon" << QSize(38, 38) << ":/assets/images/app_icon.png";
        // A refused name gives an empty path, not the path of some default picture.
        QTest::newRow("not a name") << "../logo_mark" << QSize(38, 38) << "";
    }
    void sources()
    {
        QFETCH(QString, name);
        QFETCH(QSize, fit);
        QFETCH(QString, file);
        QCOMPARE(PictureProvider::sourceFor(name, fit), file);
    }

    // The small copy is the same mark: drawn again at its size, it differs
    // from the large one scaled down only by the drawing's own rounding.
    void smallCopyLooksTheSame()
    {
        const QImage small =
            PictureProvider::read(QStringLiteral("logo_mark"), QSize(190, 190)).convertToFormat(QImage::Format_ARGB32);
        // The large file is named outright, because a read of 190 by 190 through PictureProvider
        // would choose the small copy and compare it with itself.
        QImageReader large(QStringLiteral(":/assets/images/logo_mark.png"));
        large.setScaledSize(QSize(190, 190));
        const QImage reference = large.read().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(small.size(), QSize(190, 190));
        QCOMPARE(reference.size(), QSize(190, 190));
        double sum = 0;
        for (int y = 0; y < 190; ++y)
            for (int x = 0; x < 190; ++x) {
                const QRgb a = small.pixel(x, y), b = reference.pixel(x, y);
                sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b))
                    + std::abs(qAlpha(a) - qAlpha(b));
            }
        // The sum covers four channels of 36100 pixels, 144400 values in all, so a mean under 2.0
        // allows a total difference below 288800 levels out of 255 for each value.
        const double mean = sum / (4.0 * 190 * 190);
        QVERIFY2(mean < 2.0, qPrintable(QString::number(mean)));
    }

    // What is read is the picture itself, as a guessing reader sees it.
    void samePixels()
    {
        // Both images are brought to one format, since QImage compares pixels only between like
        // formats. Premultiplied, fully transparent pixels are equal whatever colour they carried.
        const QImage ours =
            PictureProvider::read(QStringLiteral("logo_mark")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage plain = QImage(QStringLiteral(":/assets/images/logo_mark.png"))
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Two null images compare equal, so without this check a failed read on both sides would
        // pass.
        QVERIFY(!ours.isNull());
        QCOMPARE(ours, plain);
    }
};

QTEST_GUILESS_MAIN(TestPictureProvider)
#include "tst_picture_provider.moc"
