// The platform layer as the Linux build sees it.
#include "zorvik_platform/platform.h"
#include "zorvik_platform/process.h"
#include "zorvik_platform/proxy_values.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <QtTest>

using namespace zorvik::platform;

Q_DECLARE_METATYPE(zorvik::platform::proxy::Values)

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

    void versionComesFromTheBuild() { QCOMPARE(productVersion().value_or(""), std::string("1.0.20+21")); }

    // The user's proxy around ours: what is remembered and what goes back.
    void userProxy_data()
    {
        using V = proxy::Values;
        QTest::addColumn<V>("before");    // the user's values before we connect
        QTest::addColumn<V>("meanwhile"); // what the user changes while connected
        QTest::addColumn<V>("after");     // what stands once ours is taken back
        const std::optional<std::string> none;
        QTest::newRow("own proxy comes back")
            << V{{"enable", "1"}, {"server", "corp:3128"}, {"bypass", "*.corp"}} << V{}
            << V{{"enable", "1"}, {"server", "corp:3128"}, {"bypass", "*.corp"}};
        QTest::newRow("nothing set stays unset") << V{{"enable", none}, {"server", none}, {"bypass", none}} << V{}
                                                 << V{{"enable", none}, {"server", none}, {"bypass", none}};
        QTest::newRow("a bypass list changed meanwhile stays")
            << V{{"enable", "0"}, {"server", "old:1"}, {"bypass", none}} << V{{"bypass", "mine"}}
            << V{{"enable", "0"}, {"server", "old:1"}, {"bypass", "mine"}};
        QTest::newRow("a server chosen meanwhile keeps the switch")
            << V{{"enable", "0"}, {"server", "old:1"}, {"bypass", "b"}} << V{{"server", "theirs:8080"}}
            << V{{"enable", "1"}, {"server", "theirs:8080"}, {"bypass", "b"}};
        QTest::newRow("switched off meanwhile stays off")
            << V{{"enable", "1"}, {"server", "corp:3128"}, {"bypass", "b"}} << V{{"enable", "0"}}
            << V{{"enable", "0"}, {"server", "corp:3128"}, {"bypass", "b"}};
        QTest::newRow("our leftover is not the user's")
            << V{{"enable", "1"}, {"server", "127.0.0.1:10808"}, {"bypass", "ours"}} << V{}
            << V{{"enable", "0"}, {"server", none}, {"bypass", none}};
        QTest::newRow("a user proxy that is switched on only by the user")
            << V{{"enable", "1"}, {"server", "corp:3128"}, {"bypass", "ours"}} << V{}
            << V{{"enable", "1"}, {"server", "corp:3128"}, {"bypass", none}};
    }
    void userProxy()
    {
        QFETCH(proxy::Values, before);
        QFETCH(proxy::Values, meanwhile);
        QFETCH(proxy::Values, after);
        const proxy::Shape shape{
            "enable", "server", "0", {{"enable", "1"}, {"server", "127.0.0.1:10808"}, {"bypass", "ours"}}};
        const proxy::Values user = proxy::userValues(shape, before);
        proxy::Values now = before;
        for (const auto &[key, value] : shape.ours)
            now[key] = value; // our connection
        QVERIFY(proxy::isOurs(shape, now));
        for (const auto &[key, value] : meanwhile)
            now[key] = value;
        for (const auto &[key, value] : proxy::restoreChanges(shape, now, user))
            now[key] = value;
        QCOMPARE(now, after);
        QVERIFY(!proxy::isOurs(shape, now));
    }

    void aProcessIsNamedByIdAndStartTime()
    {
        QProcess child;
        child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(child.waitForStarted());
        const long long pid = child.processId();
        const auto started = processStartTime(pid);
        QVERIFY(started.has_value());
        QVERIFY(sameProcess(pid, *started));
        // A record of another process under a reused id: the one holding the
        // id now started after the recorded one (or, on a clock step, before).
        QVERIFY(*started > 0);
        QVERIFY(!sameProcess(pid, *started - 1));
        QVERIFY(!sameProcess(pid, *started + 1));
        child.kill();
        child.waitForFinished();
        QVERIFY(!sameProcess(pid, *started));
        QVERIFY(!processStartTime(-1).has_value());
    }

    // What tells this boot from the others: the kernel's boot id, the same
    // for every read and for no other boot.
    void theBootIsNamed()
    {
        const std::string boot = bootIdentity();
        QCOMPARE(boot.size(), size_t(36));
        QCOMPARE(bootIdentity(), boot);
        QVERIFY(sameBoot(boot));
        QVERIFY(!sameBoot("5f1c0a4e-0000-4000-8000-000000000000"));
        QVERIFY(!sameBoot(""));
    }

    // The client's lock, as Qt's lock file holds it, and what a crash or a
    // power cut leaves in its place.
    void aLockFileIsHeldOnlyWhileItsOwnerLives()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("instance.lock"));
        const std::string name = QFile::encodeName(path).toStdString();
        QCOMPARE(lockFileHolder(name), LockHolder::Unknown); // no such file
        {
            QLockFile owner(path);
            QVERIFY(owner.tryLock(0));
            QCOMPARE(lockFileHolder(name), LockHolder::Alive);
        }
        // An owner that died leaves the file, with whatever it had written.
        QFile left(path);
        QVERIFY(left.open(QIODevice::WriteOnly));
        QCOMPARE(lockFileHolder(name), LockHolder::Nobody);
        // Held by a process of its own, then let go of when it ends.
        QProcess holder;
        holder.start(QStringLiteral("bash"),
                     {QStringLiteral("-c"), QStringLiteral("exec 3<\"$0\" && flock 3 && exec sleep 30"), path});
        QVERIFY(holder.waitForStarted());
        QTRY_COMPARE(lockFileHolder(name), LockHolder::Alive);
        holder.kill();
        holder.waitForFinished();
        QTRY_COMPARE(lockFileHolder(name), LockHolder::Nobody);
        left.remove();
        // A folder in its place is nobody's lock and not one to remove.
        QVERIFY(QDir().mkpath(path));
        QCOMPARE(lockFileHolder(name), LockHolder::Unknown);
    }

    void linuxHasNoWindowsDeviceInformation()
    {
        QVERIFY(!machineId().has_value());
        QVERIFY(computerName().has_value());
        QVERIFY(!appsUseLightTheme().has_value());
        QVERIFY(!relaunchElevatedIfNeeded());
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
