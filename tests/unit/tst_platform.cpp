// The platform layer as the Linux build sees it.
#include "zorvik_platform/platform.h"

#include <QtTest>

using namespace zorvik::platform;

class TestPlatform : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scaleToDpi_data()
    {
        QTest::addColumn<uint>("dpi");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::newRow("100%") << 96u << 80 << 40 << 460 << 860;
        QTest::newRow("150%") << 144u << 120 << 60 << 690 << 1290;
        QTest::newRow("125%") << 120u << 100 << 50 << 575 << 1075;
        QTest::newRow("truncated") << 97u << 80 << 40 << 464 << 868;
    }
    void scaleToDpi()
    {
        QFETCH(uint, dpi);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, w);
        QFETCH(int, h);
        QCOMPARE(zorvik::platform::scaleToDpi(80, 40, 460, 860, dpi), (Rect{x, y, w, h}));
    }

    void argumentsSkipProgramName()
    {
        char prog[] = "zorvik_vpn", a[] = "--no-elevate", b[] = "";
        char *argv[] = {prog, a, b, nullptr};
        QCOMPARE(commandLineArguments(3, argv), (std::vector<std::string>{"--no-elevate", ""}));
        QVERIFY(commandLineArguments(1, argv).empty());
    }

    void versionComesFromTheBuild()
    {
        QCOMPARE(productVersion().value_or(""), std::string("1.0.20+21"));
    }

    void linuxHasNoWindowsDeviceInformation()
    {
        QVERIFY(!machineId().has_value());
        QVERIFY(computerName().has_value());
        QVERIFY(!appsUseLightTheme().has_value());
        QVERIFY(!relaunchElevatedIfNeeded());
    }
};

QTEST_APPLESS_MAIN(TestPlatform)
#include "tst_platform.moc"
