// AppState start-up against a real settings file and a real Secret Service
// (the test runs inside a session with an unlocked gnome-keyring).
#include "app_state/app_state.h"
#include "app_state/secret_store.h"
#include "zorvik_platform/process.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace zorvik;

// Starts AppState with an injected environment and compares what it reports with what the settings
// file and the secret service held. The usual path is prepare() to write a fresh file, started()
// to run init() to its end, then checks on the state, the raw file or a second start. The tests
// share one settings path and one secret service name, so a test that stores a token has to remove
// it, or the next start is signed in. TST_NO_SECRET_SERVICE decides which of the token tests run
// and which skip.
class TestAppState : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Filled in initTestCase(), before the first test. The process id in it keeps runs that share
    // one keyring from seeing each other's token.
    QString service_;

    QString settingsPath() const { return dir_.filePath(QStringLiteral("settings.ini")); }

    // Each argument stands for one reading from the system, and nullopt means the reading failed.
    // By default the machine id is unreadable, so a test that doesn't name one gets the stored or
    // generated device id. The lambdas hold copies, since the state calls them after this function
    // has returned.
    AppStateEnvironment environment(std::optional<std::string> machineId = std::nullopt,
                                    std::optional<std::string> computer = std::string("DESKTOP-7"),
                                    std::optional<std::string> version = std::string("1.0.20+21"))
    {
        AppStateEnvironment env;
        // A loopback origin keeps any request made during a test on this machine.
        env.api.origins = {QStringLiteral("https://127.0.0.1:9")};
        const QString path = settingsPath();
        env.openSettings = [path] { return SettingsStore::openFile(path); };
        env.secretService = service_;
        env.machineId = [machineId] { return machineId; };
        env.computerName = [computer] { return computer; };
        env.productVersion = [version] { return version; };
        return env;
    }

    // init() is a coroutine; waitFor() runs the event loop until it is done, so the returned state
    // has already read its settings and token. Callers drop the state before they prepare or
    // reopen the same file.
    std::unique_ptr<AppState> started(AppStateEnvironment env)
    {
        auto state = std::make_unique<AppState>(std::move(env));
        QCoro::waitFor(state->init());
        return state;
    }

    // Deleting the file first keeps keys of an earlier test out of this one, and the flush puts
    // the values on disk before another store opens the path. An empty fill gives a start with no
    // stored values.
    void prepare(const std::function<void(SettingsStore &)> &fill)
    {
        QFile::remove(settingsPath());
        auto store = SettingsStore::openFile(settingsPath());
        fill(*store);
        store->flush();
    }

    // Reads the raw bytes rather than going through SettingsStore, so a token is found under
    // whatever key it was written. A file that can't be opened gives an empty array.
    QByteArray settingsFileBytes() const
    {
        QFile f(settingsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Unset and empty both mean wanted; any other value, even "0", switches the service off.
    bool secretServiceWanted() const { return qEnvironmentVariableIsEmpty("TST_NO_SECRET_SERVICE"); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        service_ = QStringLiteral("Zorvik VPN test %1").arg(QCoreApplication::applicationPid());
    }

    void cleanupTestCase()
    {
        // A failed check returns from its test at once and skips the removal at that test's end,
        // so the token is removed here as well.
        SecretStore secrets(service_);
        QCoro::waitFor(secrets.remove(QStringLiteral("token")));
    }

    void initialValues()
    {
        // init() is not run here. The environment offers DESKTOP-7 and 1.0.20+21, yet the name is
        // empty and the version 1.0.0: the constructor takes over neither.
        AppState state(environment());
        QCOMPARE(state.deviceId(), QString());
        QCOMPARE(state.deviceName(), QString());
        QCOMPARE(state.platform(), QStringLiteral("windows"));
        QCOMPARE(state.version(), QStringLiteral("1.0.0"));
        QVERIFY(!state.account());
        QVERIFY(state.groups().isEmpty());
        QVERIFY(state.fanousGroups().isEmpty());
        QCOMPARE(state.serverId(), QStringLiteral("fsmart"));
        QVERIFY(state.favorites().isEmpty());
        QVERIFY(state.bypassIran());
        QCOMPARE(state.appConfig(), Json::object());
        QVERIFY(state.announcements().isEmpty());
        QCOMPARE(state.seenAnnouncementId(), 0);
        QCOMPARE(state.supportUnread(), 0);
        QVERIFY(!state.initialised());
    }

    void initReadsTheStore()
    {
        if (!secretServiceWanted())
            QSKIP("secret service switched off for this run");
        prepare([](SettingsStore &s) {
            s.setString("server", "smart");
            // "de-2" is there twice on purpose: the start keeps the first one and the order,
            // giving de-2, nl-1, f7.
            s.setStringList("favorites", {"de-2", "nl-1", "de-2", "f7"});
            s.setBool("bypass_iran", false);
            s.setInt("seen_ann", 7);
            s.setString("account", R"({"username":"ali","active":true,"max_devices":2})");
        });
        SecretStore secrets(service_);
        // The token has to be in place before the start, because a cached account is kept only
        // together with a token, as the end of this test shows.
        QVERIFY(QCoro::waitFor(secrets.write(QStringLiteral("token"), QStringLiteral("tok-ali"))));
        auto state = started(environment());
        QVERIFY(state->initialised());
        QCOMPARE(state->serverId(), QStringLiteral("fsmart")); // migrated once
        QCOMPARE(state->favorites(), (QStringList{"de-2", "nl-1", "f7"}));
        QVERIFY(!state->bypassIran());
        QCOMPARE(state->seenAnnouncementId(), 7);
        QVERIFY(state->account());
        QCOMPARE(state->account()->username(), QStringLiteral("ali"));
        QCOMPARE(state->account()->maxDevices(), 2);
        QCOMPARE(state->version(), QStringLiteral("1.0.20"));
        // The migrated server is also in the settings, not just in the running state, so the next
        // start reads the new value.
        QCOMPARE(state->settings().getString("server"), QStringLiteral("fsmart"));
        QCOMPARE(state->settings().getBool("auto_fanous"), true);
        state.reset();

        // After the migration, a user's own choice of "smart" stays.
        {
            // Opens the existing file instead of calling prepare(), which would delete it and with
            // it all that the first start stored, so the migration would run again.
            auto store = SettingsStore::openFile(settingsPath());
            store->setString("server", "smart");
            store->flush();
        }
        auto again = started(environment());
        QCOMPARE(again->serverId(), QStringLiteral("smart"));
        again.reset();

        // Without a token the cached account is another run's: it goes.
        QCoro::waitFor(secrets.remove(QStringLiteral("token")));
        auto signedOut = started(environment());
        QVERIFY(!signedOut->account());
        // The account has to leave the settings too; cleared in memory alone, it would be back in
        // the file for the next start.
        QVERIFY(!signedOut->settings().contains("account"));
    }

    // A settings file damaged by hand or by a crash half way through a
    // write: one bad line costs that value alone, never the lines after it
    // (the device id, the chosen server).
    void aBadLineCostsOnlyItsValue_data()
    {
        // In Qt's INI format an open quote or a backslash at the end carries a value past the line
        // end, so the device_id line below would be swallowed into server. The row with "a", "b
        // has three quotes, which leaves the last one open.
        QTest::addColumn<QByteArray>("bad");
        QTest::newRow("unclosed quote") << QByteArray("server=\"de-1");
        QTest::newRow("quote inside a value") << QByteArray("server=de\"-1");
        QTest::newRow("line ends in a backslash") << QByteArray("server=de-1\\");
        QTest::newRow("unclosed quote after a closed one") << QByteArray("server=\"a\", \"b");
        QTest::newRow("no end of line") << QByteArray("server=\"de-1\r");
    }
    void aBadLineCostsOnlyItsValue()
    {
        QFETCH(QByteArray, bad);
        // A file of each row's own: Qt keeps what it read of a file and reads
        // it again only when its size or time differs, and a row's file can
        // have the size and the time (to the clock's tick) of the last one.
        const QString path =
            dir_.filePath(QStringLiteral("bad-line-%1.ini").arg(QTest::currentDataTag()).replace(u' ', u'-'));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The bad line sits between good ones: first shows that reading began well, device_id
            // is the line most easily swallowed, and last has a quoted comma, which reads as one
            // string only if the quotes are still paired correctly.
            file.write("[General]\nfirst=1\n" + bad + "\ndevice_id=0123456789abcdef\nlast=\"a, b\"\n");
        }
        auto store = SettingsStore::openFile(path);
        QCOMPARE(store->getString(QStringLiteral("first")), QStringLiteral("1"));
        QCOMPARE(store->getString(QStringLiteral("device_id")), QStringLiteral("0123456789abcdef"));
        QCOMPARE(store->getString(QStringLiteral("last")), QStringLiteral("a, b"));
        const auto server = store->getString(QStringLiteral("server"));
        // The damaged value may be missing or come back in some form, but a line break in it would
        // mean that it had run on into the next line.
        QVERIFY2(!server || !server->contains(u'\n'), qPrintable(server.value_or(QString())));
        // Written again, the file reads the same.
        store->setString(QStringLiteral("first"), QStringLiteral("2"));
        QVERIFY(store->flush());
        // The first store is released before the file is opened again, so the values compared come
        // from what was written.
        store.reset();
        auto again = SettingsStore::openFile(path);
        QCOMPARE(again->getString(QStringLiteral("first")), QStringLiteral("2"));
        QCOMPARE(again->getString(QStringLiteral("device_id")), QStringLiteral("0123456789abcdef"));
    }

    // A writer killed while writing leaves "<file>.lock" behind, empty or
    // half written; the next writes must not wait Qt's 30 s for it.
    void aDeadWritersLockDoesNotStallWrites_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("ageSeconds");
        QTest::newRow("empty, just left") << QByteArray() << 0;
        QTest::newRow("empty, a few seconds old") << QByteArray() << 5;
        QTest::newRow("half written") << QByteArray("4") << 0;
        QTest::newRow("garbage") << QByteArray("\x01\x02not a lock") << 2;
    }
    void aDeadWritersLockDoesNotStallWrites()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, ageSeconds);
        prepare([](SettingsStore &s) { s.setString(QStringLiteral("first"), QStringLiteral("1")); });
        // The store is opened before the lock is planted, so it is the write that meets the lock
        // and not the opening.
        auto store = SettingsStore::openFile(settingsPath());
        const QString lock = settingsPath() + QStringLiteral(".lock");
        {
            QFile file(lock);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            file.close();
            // The time is set on a second opening, after close() has written the content, since
            // that write would set the time to now. ReadWrite keeps the content, where WriteOnly
            // would truncate it. With an age of 5 the file looks five seconds old.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(
                file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        }
        QElapsedTimer clock;
        // Started before setString(), so a wait in either call is counted. The 10 s limit leaves
        // room for a slow machine and is still well under the 30 s of a stalled write.
        clock.start();
        store->setString(QStringLiteral("first"), QStringLiteral("2"));
        QVERIFY(store->flush());
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!QFile::exists(lock));
        QCOMPARE(SettingsStore::openFile(settingsPath())->getString(QStringLiteral("first")), QStringLiteral("2"));
    }

    // A lock a live writer holds is never taken away from it.
    void aHeldLockIsLeftToItsWriter()
    {
        prepare([](SettingsStore &s) { s.setString(QStringLiteral("first"), QStringLiteral("1")); });
        auto store = SettingsStore::openFile(settingsPath());
        const QString lock = settingsPath() + QStringLiteral(".lock");
        QFile::remove(lock);
        QProcess holder; // flock(1) makes the file and holds its lock
        holder.start(QStringLiteral("flock"), {lock, QStringLiteral("sleep"), QStringLiteral("30")});
        QVERIFY(holder.waitForStarted());
        // waitForStarted() only says that the process runs, not that it has taken the lock yet, so
        // this polls until the holder is seen as alive.
        QTRY_VERIFY(platform::lockFileHolder(QFile::encodeName(lock).toStdString()) == platform::LockHolder::Alive);
        QTest::qWait(1500); // empty, and old enough to be taken for a dead one
        store->setString(QStringLiteral("first"), QStringLiteral("2"));
        QVERIFY(QFile::exists(lock));
        QCOMPARE(platform::lockFileHolder(QFile::encodeName(lock).toStdString()), platform::LockHolder::Alive);
        holder.kill();
        holder.waitForFinished();
        // Later tests write the same settings path, so the lock file must not stay behind.
        QFile::remove(lock);
    }

    void singleFavouriteAndEmptyList()
    {
        // In Qt's INI format a list of one looks the same as a plain string, and an empty list has
        // no element to write, so both are checked through a full round trip.
        prepare([](SettingsStore &s) { s.setStringList("favorites", {"only"}); });
        auto state = started(environment());
        QCOMPARE(state->favorites(), QStringList{"only"});
        QVERIFY(state->bypassIran()); // on unless the user switched it off
        state.reset();
        prepare([](SettingsStore &s) { s.setStringList("favorites", {}); });
        QCOMPARE(started(environment())->favorites(), QStringList());
    }

    void brokenCachedAccountIsIgnored()
    {
        // The cached text doesn't parse as JSON; init() still has to finish and leave the account
        // unset.
        prepare([](SettingsStore &s) { s.setString("account", "{not json"); });
        QVERIFY(!started(environment())->account());
    }

    void version_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("expected");
        QTest::newRow("with build") << "1.0.20+21" << true << "1.0.20";
        QTest::newRow("without build") << "2.1.0" << true << "2.1.0";
        // With readable false the test passes nullopt and ignores the product column. The version
        // then stays at the 1.0.0 a state has before init().
        QTest::newRow("unreadable") << "" << false << "1.0.0";
    }
    void version()
    {
        QFETCH(QString, product);
        QFETCH(bool, readable);
        QFETCH(QString, expected);
        prepare([](SettingsStore &) {});
        auto state = started(environment(std::nullopt, std::string("PC"),
                                         readable ? std::optional<std::string>(product.toStdString()) : std::nullopt));
        QCOMPARE(state->version(), expected);
    }

    // The order of choice is the machine id with a "w-" prefix, then the stored id, then a
    // generated "r-" id. The first row also stores r-0000 to show that a readable machine id wins
    // over it.
    void deviceIdentity_data()
    {
        QTest::addColumn<QString>("machineId"); // "-" for unreadable
        QTest::addColumn<QString>("storedId");  // "" for none
        QTest::addColumn<QString>("expected");  // a pattern
        QTest::newRow("machine id in braces") << "{6F1A2B3C-aaaa-4BCD-9e0f-0123456789AB}"
                                              << "r-0000"
                                              << "^w-6F1A2B3C-aaaa-4BCD-9e0f-0123456789AB$";
        QTest::newRow("unreadable, stored") << "-"
                                            << "r-00112233aabbccdd"
                                            << "^r-00112233aabbccdd$";
        // Nothing is left once the braces are gone, so this counts as no machine id and the stored
        // one is used.
        QTest::newRow("only braces") << "{}"
                                     << "r-abc"
                                     << "^r-abc$";
        // A generated id differs from run to run, so only its shape can be checked: "r-" and 16
        // lowercase hex digits. This is why the column holds patterns, anchored at both ends.
        QTest::newRow("unreadable, none stored") << "-"
                                                 << ""
                                                 << "^r-[0-9a-f]{16}$";
        // The space, the slash and the é are dropped, while the colon, dot and underscore stay:
        // "ab c/dé:1.2_3" becomes "abcd:1.2_3".
        QTest::newRow("sanitised") << "{ab c/d\u00e9:1.2_3}"
                                   << ""
                                   << "^w-abcd:1.2_3$";
        QTest::newRow("stored value sanitised") << "-"
                                                << "r-12 34!"
                                                << "^r-1234$";
    }
    void deviceIdentity()
    {
        QFETCH(QString, machineId);
        QFETCH(QString, storedId);
        QFETCH(QString, expected);
        prepare([&](SettingsStore &s) {
            if (!storedId.isEmpty())
                s.setString("device_id", storedId);
        });
        const auto id = machineId == "-" ? std::nullopt : std::optional<std::string>(machineId.toStdString());
        auto state = started(environment(id));
        QVERIFY2(QRegularExpression(expected).match(state->deviceId()).hasMatch(), qPrintable(state->deviceId()));
        // The id in use is written back, in its sanitised form: a stored "r-12 34!" is "r-1234" in
        // the file after the start.
        QCOMPARE(state->settings().getString("device_id"), state->deviceId());
        QCOMPARE(state->deviceName(), QStringLiteral("DESKTOP-7"));

        // The next run without a machine id keeps what was stored.
        const QString first = state->deviceId();
        state.reset();
        // This holds for a "w-" id as well: once stored, it is used again when the machine id
        // can't be read.
        QCOMPARE(started(environment(std::nullopt))->deviceId(), first);
    }

    void deviceNameFallsBackToWindows()
    {
        prepare([](SettingsStore &) {});
        auto state = started(environment(std::nullopt, std::nullopt));
        QCOMPARE(state->deviceName(), QStringLiteral("windows"));
    }

    void tokenIsProtectedAtRest()
    {
        if (!secretServiceWanted())
            QSKIP("secret service switched off for this run");
        prepare([](SettingsStore &) {});
        {
            auto state = started(environment());
            QVERIFY(!state->signedIn());
            QVERIFY(!state->tokenInMemoryOnly());
            QCoro::waitFor(state->storeToken(QStringLiteral("tok-protected-4711")));
            QVERIFY(state->signedIn());
        }
        // Checked after the state is gone, so anything it wrote up to its end is in the search.
        QVERIFY(!settingsFileBytes().contains("tok-protected-4711"));
        {
            auto state = started(environment());
            // The file doesn't hold the token, so this second state can only have it from the
            // secret service.
            QCOMPARE(state->api().token(), QStringLiteral("tok-protected-4711"));
            QCoro::waitFor(state->forgetToken());
            QVERIFY(!state->signedIn());
        }
        // Forgetting has to reach the stored token too; cleared in memory alone, it would sign
        // this new start in again.
        QVERIFY(!started(environment())->signedIn());
    }

    void clearTextTokenIsMovedToTheProtectedStore()
    {
        if (!secretServiceWanted())
            QSKIP("secret service switched off for this run");
        prepare([](SettingsStore &s) { s.setString("token", "tok-legacy-clear"); });
        // Shows that the token is found in the file in this spelling, which gives the opposite
        // check after the start its meaning.
        QVERIFY(settingsFileBytes().contains("tok-legacy-clear"));
        {
            auto state = started(environment());
            QCOMPARE(state->api().token(), QStringLiteral("tok-legacy-clear"));
        }
        QVERIFY(!settingsFileBytes().contains("tok-legacy-clear"));
        // The clear text is gone from the file by now, so this start proves that the token was
        // moved and not just deleted.
        QCOMPARE(started(environment())->api().token(), QStringLiteral("tok-legacy-clear"));
        SecretStore secrets(service_);
        QCoro::waitFor(secrets.remove(QStringLiteral("token")));
    }

    void withoutSecretServiceTheTokenStaysInMemory()
    {
        if (secretServiceWanted())
            QSKIP("runs in its own CTest entry, without a secret service");
        prepare([](SettingsStore &) {});
        auto state = started(environment());
        // Already true after init(), before a token is stored, so a caller can know beforehand
        // that a sign-in won't outlast the run.
        QVERIFY(state->tokenInMemoryOnly());
        QCoro::waitFor(state->storeToken(QStringLiteral("tok-memory-only")));
        QCOMPARE(state->api().token(), QStringLiteral("tok-memory-only"));
        // Puts pending settings on disk first, so that the search below covers them.
        state->settings().flush();
        QVERIFY(!settingsFileBytes().contains("tok-memory-only"));
        state.reset();
        QVERIFY(!started(environment())->signedIn());
    }

    void changesAnnouncedInConnectionOrder()
    {
        AppState state(environment());
        QStringList order;
        connect(&state, &AppState::changed, this, [&] { order << "first"; });
        connect(&state, &AppState::changed, this, [&] { order << "second"; });
        // Both handlers are connected directly in this thread, so they have run by the time
        // notify() returns and no event loop is needed.
        state.notify();
        QCOMPARE(order, (QStringList{"first", "second"}));
    }
};

// Runs on a QCoreApplication, which gives waitFor() and QProcess their event loop without needing
// a display.
QTEST_GUILESS_MAIN(TestAppState)
#include "tst_app_state.moc"
