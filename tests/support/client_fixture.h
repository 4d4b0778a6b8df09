#pragma once

#include "support/devserver_fixture.h"
#include "support/ports.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

// The real client, started as its own process against a devserver and
// driven through its test inspector (one JSON object a line each way).
class ClientFixture {
public:
    // An own settings and data folder; no Secret Service, so the token
    // stays in the process and every run starts signed out. The system
    // proxy is GNOME's, in a keyfile of the client's own that the test reads
    // back (proxySetting). A second start() of the same fixture is the same
    // user starting the client again.
    bool start(const DevserverFixture &server, QSize size = QSize(460, 860))
    {
        // The inspector's port is free when chosen, but another test running
        // alongside may take it before the client listens: the client then
        // ends, or something else answers there. Start again on another.
        for (int attempt = 0; attempt < 5; ++attempt) {
            switch (startOnce(server, size)) {
            case Started::Yes: return true;
            case Started::No: return false;
            case Started::PortTaken:
                qWarning("client fixture: the inspector's port %u was taken; starting again", port_);
                socket_.abort();
                process_.kill();
                process_.waitForFinished(5000);
                break;
            }
        }
        return false;
    }

    // What the client is started with: the same user, folders and backend.
    QProcessEnvironment environment(const DevserverFixture &server, QSize size = QSize(460, 860)) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZORVIK_API_ORIGINS"), server.api());
        env.insert(QStringLiteral("ZORVIK_EXTRA_CA"), server.caFile());
        env.insert(QStringLiteral("ZORVIK_XRAY"), xray.isEmpty() ? DevserverFixture::xray() : xray);
        env.insert(QStringLiteral("V2RAY_LOCATION_ASSET"), server.assets());
        env.insert(QStringLiteral("ZORVIK_CHECK_HOSTS"), server.checkHosts().join(u','));
        env.insert(QStringLiteral("ZORVIK_INSPECTOR"),
                   QStringLiteral("%1:%2").arg(port_).arg(QString::fromLatin1(secret_)));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
        if (!sessionBus.isEmpty())
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionBus);
        else if (!keyring)
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
        env.insert(QStringLiteral("ZORVIK_TEST_WINDOW_SIZE"),
                   QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
        // The sanitizer run checks the client for memory errors but not for
        // leaks at exit (Qt Quick and Mesa free some of theirs too late).
        if (env.contains(QStringLiteral("ZORVIK_CLIENT_ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ZORVIK_CLIENT_ASAN_OPTIONS")));
        if (!env.contains(QStringLiteral("DISPLAY")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    // A GNOME proxy value as the client's session sees it ("mode" of
    // org.gnome.system.proxy, "host" of ...proxy.http).
    QString proxySetting(const QString &schema, const QString &key, const QStringList &set = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("gsettings"),
                set.isEmpty() ? QStringList{QStringLiteral("get"), schema, key}
                              : QStringList{QStringLiteral("set"), schema, key} + set);
        p.waitForFinished(5000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    ~ClientFixture() { stop(); }

    // Closes the window as a user would and waits for the process to end.
    int stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return process_.exitCode();
        if (socket_.state() == QAbstractSocket::ConnectedState) {
            call(QStringLiteral("close"));
            if (process_.waitForFinished(20000))
                return process_.exitCode();
        }
        process_.terminate();
        if (!process_.waitForFinished(20000))
            process_.kill();
        process_.waitForFinished(5000);
        return process_.exitCode();
    }

    QJsonObject call(const QString &cmd, QJsonObject args = {}) { return callWith(secret_, cmd, std::move(args)); }

    enum class Started { Yes, No, PortTaken };
    Started startOnce(const DevserverFixture &server, QSize size)
    {
        socket_.abort(); // a connection to an earlier run
        port_ = freePort();
        secret_ = QByteArray::number(QRandomGenerator::system()->generate64(), 16)
            + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
        process_.setProcessEnvironment(environment(server, size));
        process_.setProgram(QStringLiteral(ZORVIK_BINARY_DIR "/bin/zorvik_vpn"));
        process_.setArguments({QStringLiteral("--no-elevate")});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        launchedAt_ = [] {
            QElapsedTimer now;
            now.start();
            return now.msecsSinceReference();
        }(); // the clock of the client's "firstFrameAt"
        process_.start();
        if (!process_.waitForStarted(10000))
            return Started::No;
        for (int i = 0; i < 100; ++i) {
            if (process_.state() == QProcess::NotRunning)
                return Started::PortTaken; // it could not listen
            socket_.connectToHost(QHostAddress::LocalHost, port_);
            if (socket_.waitForConnected(1000)) {
                // Our client, answering with our secret.
                if (call(QStringLiteral("window")).value(u"ok").toBool())
                    return Started::Yes;
                return Started::PortTaken;
            }
            socket_.abort();
            QTest::qWait(100);
        }
        return Started::No;
    }

    QJsonObject callWith(const QByteArray &secret, const QString &cmd, QJsonObject args)
    {
        maybeReset(secret);
        args.insert(QStringLiteral("cmd"), cmd);
        args.insert(QStringLiteral("secret"), QString::fromLatin1(secret));
        socket_.write(QJsonDocument(args).toJson(QJsonDocument::Compact) + '\n');
        socket_.waitForBytesWritten(5000);
        while (!socket_.canReadLine()) {
            if (!socket_.waitForReadyRead(10000))
                return {{"ok", false}, {"error", "no answer"}};
        }
        return QJsonDocument::fromJson(socket_.readLine()).object();
    }

    bool shown(const QString &name)
    {
        const QJsonObject found = call(QStringLiteral("find"), {{"name", name}});
        return found.value(u"found").toBool() && found.value(u"visible").toBool();
    }

    // Waits until the named item is shown.
    bool waitFor(const QString &name, int ms = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            // Shown, and no screen still sliding in (the navigator takes no
            // input while it moves).
            if (shown(name) && !prop(QStringLiteral("navigator"), QStringLiteral("busy")).toBool())
                return true;
            QTest::qWait(50);
        }
        qWarning("client fixture: \"%s\" was not shown within %d ms", qPrintable(name), ms);
        return false;
    }

    QJsonValue prop(const QString &name, const QString &property)
    {
        return call(QStringLiteral("props"), {{"name", name}, {"props", QJsonArray{property}}})
            .value(u"props")
            .toObject()
            .value(property);
    }

    QString text(const QString &name) { return prop(name, QStringLiteral("text")).toString(); }

    // Where a text item's glyphs are drawn, left and right edges in the
    // window: its box, narrowed to its content by its effective alignment.
    std::pair<double, double> drawnSpan(const QString &name)
    {
        const QJsonObject box = call(QStringLiteral("find"), {{"name", name}});
        const QJsonObject p =
            call(QStringLiteral("props"),
                 {{"name", name}, {"props", QJsonArray{"contentWidth", "effectiveHorizontalAlignment"}}})
                .value(u"props")
                .toObject();
        const double left = box.value(u"x").toDouble();
        const double width = box.value(u"width").toDouble();
        const double content = std::min(width, p.value(u"contentWidth").toDouble());
        // The alignment comes by its name ("AlignRight").
        const QString align = p.value(u"effectiveHorizontalAlignment").toString();
        if (align == u"AlignRight")
            return {left + width - content, left + width};
        if (align == u"AlignHCenter")
            return {left + (width - content) / 2, left + (width + content) / 2};
        return {left, left + content};
    }

    // Through the login screen to the home screen.
    bool signIn(const QString &user, const QString &password)
    {
        return waitFor(QStringLiteral("loginScreen")) && type(QStringLiteral("usernameField"), user)
            && type(QStringLiteral("passwordField"), password) && keys({QStringLiteral("Return")})
            && waitFor(QStringLiteral("homeScreen"));
    }

    // The power button, then the wait for the connection.
    // The power button pressed, then the outcome waited for: connected, or
    // back to disconnected after an attempt (a failed connect says so on
    // screen). At most capMs, a bound for a client that hangs, not a limit
    // a busy machine should meet.
    bool connectTunnel(int capMs = 120000)
    {
        if (!click(QStringLiteral("powerButton")))
            return false;
        QElapsedTimer clock;
        clock.start();
        bool attempted = false;
        QString status;
        while (clock.elapsed() < capMs) {
            status = text(QStringLiteral("statusTitle"));
            if (status == QStringLiteral("متصل"))
                return true;
            if (status != QStringLiteral("اتصال"))
                attempted = true;
            else if (attempted)
                break; // the attempt ended without a connection
            QTest::qWait(100);
        }
        const QStringList dialogs{QStringLiteral("buyDialog"), QStringLiteral("fairUseDialog"),
                                  QStringLiteral("deviceLimitDialog")};
        QStringList open;
        for (const QString &dialog : dialogs)
            if (shown(dialog))
                open << dialog;
        qWarning("client fixture: not connected after %lld ms (%s): status \"%s\", toast \"%s\", dialogs [%s]",
                 static_cast<long long>(clock.elapsed()), attempted ? "the attempt ended" : "no attempt seen",
                 qPrintable(status),
                 qPrintable(shown(QStringLiteral("toast")) ? text(QStringLiteral("toastText")) : QString()),
                 qPrintable(open.join(u',')));
        return false;
    }

    // The controls on screen that Tab reaches and a screen reader would
    // announce without a name, joined by commas ("" when none).
    QString unnamedControls()
    {
        QStringList out;
        for (const QJsonValue v : call(QStringLiteral("unnamedControls")).value(u"unnamed").toArray())
            out << v.toString();
        return out.join(u',');
    }

    // Waits until the named item has stopped moving (a sheet slides in and
    // takes no input until it is there).
    bool waitSettled(const QString &name, int ms = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        double last = -1e9;
        while (clock.elapsed() < ms) {
            const double y = call(QStringLiteral("find"), {{"name", name}}).value(u"y").toDouble();
            if (y == last)
                return true;
            last = y;
            QTest::qWait(60);
        }
        qWarning("client fixture: \"%s\" kept moving for %d ms", qPrintable(name), ms);
        return false;
    }

    // Opens the servers sheet on its multi-location tab and the country's
    // group in it.
    bool openCountry(const QString &country)
    {
        return click(QStringLiteral("serverCard")) && waitFor(QStringLiteral("multiTab"))
            && waitSettled(QStringLiteral("multiTab")) && click(QStringLiteral("multiTab"))
            && waitFor(QStringLiteral("groupHead_") + country) && click(QStringLiteral("groupHead_") + country);
    }

    bool click(const QString &name)
    {
        const QJsonObject answer = call(QStringLiteral("click"), {{"name", name}});
        if (!answer.value(u"ok").toBool())
            qWarning("client fixture: no click on \"%s\": %s", qPrintable(name),
                     qPrintable(answer.value(u"error").toString(QStringLiteral("no answer"))));
        return answer.value(u"ok").toBool();
    }
    bool type(const QString &name, const QString &text)
    {
        return call(QStringLiteral("type"), {{"name", name}, {"text", text}}).value(u"ok").toBool();
    }
    bool keys(const QStringList &names)
    {
        return call(QStringLiteral("keys"), {{"keys", QJsonArray::fromStringList(names)}}).value(u"ok").toBool();
    }
    // Keys to the named item (its text input, for a field).
    bool keysTo(const QString &name, const QStringList &names)
    {
        return call(QStringLiteral("keys"), {{"name", name}, {"keys", QJsonArray::fromStringList(names)}})
            .value(u"ok")
            .toBool();
    }
    // The mouse wheel over the named item, notches up (negative: down).
    bool wheel(const QString &name, int notches)
    {
        return call(QStringLiteral("wheel"), {{"name", name}, {"dy", 120 * notches}}).value(u"ok").toBool();
    }
    // The named item's box in the window while it is shown (empty when not).
    QRectF box(const QString &name)
    {
        const QJsonObject r = call(QStringLiteral("find"), {{"name", name}});
        if (!r.value(u"found").toBool() || !r.value(u"visible").toBool())
            return QRectF();
        return QRectF(r.value(u"x").toDouble(), r.value(u"y").toDouble(), r.value(u"width").toDouble(),
                      r.value(u"height").toDouble());
    }
    bool screenshot(const QString &path)
    {
        return call(QStringLiteral("screenshot"), {{"path", path}}).value(u"ok").toBool();
    }

    quint16 port() const { return port_; }
    // The session's keyring (the sandbox's): a sign-in outlives the process.
    bool keyring = false;
    // A session bus of the test's own instead (no keyring there).
    QString sessionBus;
    // Another core program than the devserver's (a slow one, say).
    QString xray;
    QProcess &process() { return process_; }
    // The client's data folder (its lock, records and logs).
    QString dataFolder() const { return dir_.filePath(QStringLiteral("data/Zorvik/Zorvik VPN")); }
    // The client's settings folder.
    QString configFolder() const { return dir_.filePath(QStringLiteral("config/Zorvik")); }

    // When the last start began, on the monotonic clock (milliseconds).
    qint64 launchedAt() const { return launchedAt_; }

private:
    // With ZORVIK_INSPECTOR_RESETS=N in the environment, about one call in N
    // first resets the inspector's connection, in one of three ways: at
    // once, in the middle of a line, or with a question whose answer is
    // never read; then it connects again. The test's own calls are not
    // changed (the dropped question only asks whether the window is shown).
    // The sanitizer run uses it to look for faults of a client whose driver
    // goes away at any moment. ZORVIK_INSPECTOR_SEED repeats a run's choices.
    void maybeReset(const QByteArray &secret)
    {
        static const int every = qEnvironmentVariableIntValue("ZORVIK_INSPECTOR_RESETS");
        if (every <= 0 || socket_.state() != QAbstractSocket::ConnectedState || process_.state() != QProcess::Running)
            return;
        static QRandomGenerator random = [] {
            bool given = false;
            const quint32 seed = qEnvironmentVariable("ZORVIK_INSPECTOR_SEED").toUInt(&given);
            const quint32 used = given ? seed : QRandomGenerator::system()->generate();
            qInfo("client fixture: the inspector's connection is reset now and then (ZORVIK_INSPECTOR_SEED=%u)", used);
            return QRandomGenerator(used);
        }();
        if (random.bounded(every) != 0)
            return;
        switch (random.bounded(3)) {
        case 0: break;
        case 1:
            socket_.write(R"({"cmd":"find","name":"homeScr)");
            socket_.waitForBytesWritten(1000);
            break;
        default:
            socket_.write(QJsonDocument(QJsonObject{{"cmd", "window"}, {"secret", QString::fromLatin1(secret)}})
                              .toJson(QJsonDocument::Compact)
                          + '\n');
            socket_.waitForBytesWritten(1000);
            break;
        }
        // A moment for the client to take what was sent (and to answer into
        // a connection that is going away).
        if (random.bounded(2))
            QTest::qWait(static_cast<int>(random.bounded(20)));
        socket_.abort();
        ++resets_;
        socket_.connectToHost(QHostAddress::LocalHost, port_);
        if (!socket_.waitForConnected(5000))
            qWarning("client fixture: no new inspector connection after a reset: %s",
                     qPrintable(socket_.errorString()));
    }

public:
    // How many times the inspector's connection was reset on purpose.
    int resets() const { return resets_; }

private:
    int resets_ = 0;
    qint64 launchedAt_ = 0;
    QTemporaryDir dir_;
    QProcess process_;
    QTcpSocket socket_;
    quint16 port_ = 0;
    QByteArray secret_;
};
