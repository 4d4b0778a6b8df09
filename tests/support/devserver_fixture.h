#pragma once

#include "common/json.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <qcoro/qcoronetworkreply.h>

// A development backend of the test's own, on free ports, with its control
// API at hand.
class DevserverFixture {
public:
    // With tunnels, the devserver runs its proxy core through the xray shim.
    bool start(bool tunnels = false)
    {
        process_.setProgram(QStringLiteral(ZORVIK_BINARY_DIR "/bin/zorvik_devserver"));
        QStringList arguments{QStringLiteral("--state-dir"), dir_.filePath(QStringLiteral("state")),
                              QStringLiteral("--xray"), xray()};
        if (!tunnels)
            arguments << QStringLiteral("--no-tunnels");
        process_.setArguments(arguments);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start();
        if (!process_.waitForStarted(10000))
            return false;
        QByteArray line;
        for (int i = 0; i < 600 && !line.contains('\n'); ++i) {
            process_.waitForReadyRead(100);
            line += process_.readAllStandardOutput();
        }
        const auto ready = zorvik::json::parse(line.left(line.indexOf('\n')));
        if (!ready || !ready->is_object())
            return false;
        ready_ = *ready;
        api_ = zorvik::toQString((*ready)["api"].get<std::string>());
        control_ = zorvik::toQString((*ready)["control"].get<std::string>());
        ca_ = zorvik::toQString((*ready)["ca"].get<std::string>());
        return true;
    }

    void stop()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000))
                process_.kill();
            process_.waitForFinished(5000);
        }
    }

    ~DevserverFixture() { stop(); }

    static QString xray() { return QStringLiteral(ZORVIK_BINARY_DIR "/bin/xray"); }

    // An executable shell script in a folder: stand-ins and wrappers of the
    // core (a slow start, a core that never listens). Its path, or nothing.
    static QString script(const QString &folder, const QString &body)
    {
        QFile file(QDir(folder).filePath(QStringLiteral("xray")));
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("#!/bin/sh\n" + body.toUtf8());
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return file.fileName();
    }

    // The core that starts only after a pause.
    static QString slowCore(const QString &folder, int seconds)
    {
        return script(folder,
                      QStringLiteral("[ \"$1\" = run ] && sleep %1\nexec '%2' \"$@\"\n").arg(seconds).arg(xray()));
    }

    // Points this process's client code at the devserver's core stand-in,
    // its geoip.dat and its connectivity-check hosts.
    void exportCoreEnvironment() const
    {
        qputenv("ZORVIK_XRAY", xray().toUtf8());
        qputenv("V2RAY_LOCATION_ASSET", assets().toUtf8());
        qputenv("ZORVIK_CHECK_HOSTS", checkHosts().join(u',').toUtf8());
    }
    QString api() const { return api_; }
    // Folder with geoip.dat, for V2RAY_LOCATION_ASSET.
    QString assets() const { return zorvik::toQString(ready_["assets"].get<std::string>()); }
    QStringList checkHosts() const { return zorvik::toQString(ready_["check_hosts"].get<std::string>()).split(u','); }
    const zorvik::Json &ready() const { return ready_; }
    QString caFile() const { return ca_; }
    // The backend's own folder (its state, keys and tokens).
    QString folder() const { return dir_.path(); }

    // Posts to the control API and returns its JSON answer.
    zorvik::Json control(const QString &path, const zorvik::Json &body = zorvik::Json::object())
    {
        QNetworkRequest request(QUrl(control_ + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(nam_.post(request, QByteArray::fromStdString(body.dump())));
        QCoro::waitFor(qCoro(reply.get()).waitForFinished(std::chrono::seconds(10)));
        return zorvik::json::parse(reply->readAll()).value_or(zorvik::Json());
    }

    zorvik::Json log() { return control(QStringLiteral("/control/log")); }
    void clearLog() { control(QStringLiteral("/control/log/clear")); }
    // The backend as at start (before each test, so that none inherits
    // another's changes).
    void reset() { control(QStringLiteral("/control/reset")); }

    // How many logged requests went to a path, in the given log or now.
    static int countOf(const zorvik::Json &log, const char *path)
    {
        int n = 0;
        for (const auto &entry : log)
            n += entry["path"] == path;
        return n;
    }
    int count(const char *path) { return countOf(log(), path); }

    // The logged paths among the given ones, in the order they arrived.
    QStringList order(const QStringList &paths)
    {
        QStringList out;
        for (const auto &entry : log()) {
            const QString path = zorvik::toQString(entry.value("path", std::string()));
            if (paths.contains(path))
                out << path;
        }
        return out;
    }

    // Sessions of an account that the backend still counts as live.
    int liveSessions(const char *user)
    {
        int n = 0;
        for (const auto &session : control(QStringLiteral("/control/sessions")))
            n += session["username"] == user && session["active"] == true;
        return n;
    }

    // The last logged request to a path.
    zorvik::Json lastRequest(const char *path)
    {
        const zorvik::Json entries = log();
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if ((*it)["path"] == path)
                return *it;
        return zorvik::Json();
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QNetworkAccessManager nam_;
    QString api_, control_, ca_;
    zorvik::Json ready_;
};
