#include "tunnels.h"

#include "geoip.h"

#include <QDir>
#include <QTcpSocket>
#include <QThread>
#include <QUuid>

#include <csignal>
#include <sys/prctl.h>

namespace devserver {

namespace {
constexpr const char *kWsPath = "/zv";
}

Tunnels::Tunnels(QString stateDir, QString xray, QStringList checkHosts, QObject *parent)
    : QObject(parent)
    , stateDir_(std::move(stateDir))
    , xray_(std::move(xray))
    , checkHosts_(std::move(checkHosts))
{
    check_.setHandler([](const HttpServer::Request &request) {
        if (request.path() == "/generate_204")
            return HttpServer::Response{HttpServer::Action::Respond, 204, QByteArray(), QByteArray()};
        return HttpServer::Response{HttpServer::Action::Respond, 404, "not found", "text/plain"};
    });
    download_.setHandler([](const HttpServer::Request &request) {
        // /bytes?n=1048576: a body of that many bytes.
        const QByteArray query = request.query();
        qsizetype n = 0;
        for (const QByteArray &part : query.split('&'))
            if (part.startsWith("n="))
                n = std::clamp<qsizetype>(part.mid(2).toLongLong(), 0, 256 * 1024 * 1024);
        return HttpServer::Response{HttpServer::Action::Respond, 200, QByteArray(n, 'z'), "application/octet-stream"};
    });
    site_.setHandler([](const HttpServer::Request &) {
        return HttpServer::Response{HttpServer::Action::Respond, 200, "<html><body>site</body></html>", "text/html"};
    });
    connect(&silent_, &QTcpServer::newConnection, this, [this] {
        // Accepts and never says a word.
        while (QTcpSocket *socket = silent_.nextPendingConnection())
            held_.append(socket);
    });
}

Tunnels::~Tunnels()
{
    stop();
}

quint16 Tunnels::freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void Tunnels::add(const QString &id, Kind kind)
{
    Endpoint e;
    e.id = id;
    e.kind = kind;
    e.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    endpoints_.insert(id, e);
    order_.append(id);
}

bool Tunnels::start()
{
    if (!check_.listen() || !download_.listen() || !site_.listen() || !silent_.listen(QHostAddress::LocalHost, 0)) {
        error_ = QStringLiteral("could not listen on loopback");
        return false;
    }
    for (const QString &id : order_) {
        Endpoint &e = endpoints_[id];
        e.port = e.kind == Kind::Silent ? silent_.serverPort() : freePort();
    }
    if (!writeGeoip(QDir(stateDir_).filePath(QStringLiteral("geoip.dat")))) {
        error_ = QStringLiteral("could not write geoip.dat");
        return false;
    }
    return startCore();
}

QString Tunnels::coreLog() const
{
    return QDir(stateDir_).filePath(QStringLiteral("server-core.log"));
}

bool Tunnels::startCore()
{
    stop();
    core_ = std::make_unique<QProcess>();
    // The core goes with the devserver, however the devserver ends.
    core_->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("V2RAY_LOCATION_ASSET"), stateDir_);
    core_->setProcessEnvironment(env);
    core_->setStandardOutputFile(coreLog(), QIODevice::Append);
    core_->setStandardErrorFile(coreLog(), QIODevice::Append);
    core_->start(xray_, {QStringLiteral("run"), QStringLiteral("-config"), QStringLiteral("stdin:")});
    if (!core_->waitForStarted(5000)) {
        error_ = QStringLiteral("could not start the core %1: %2").arg(xray_, core_->errorString());
        return false;
    }
    core_->write(QByteArray::fromStdString(coreConfig().dump()));
    // Startup waits below block the event loop: push the configuration out first.
    core_->waitForBytesWritten(5000);
    core_->closeWriteChannel();

    // Ready when every live inbound takes connections.
    for (int attempt = 0; attempt < 100; ++attempt) {
        bool ready = true;
        for (const Endpoint &e : std::as_const(endpoints_)) {
            if (!e.alive || e.kind == Kind::Refusing || e.kind == Kind::Silent)
                continue;
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, e.port);
            if (!probe.waitForConnected(200)) {
                ready = false;
                break;
            }
        }
        if (ready)
            return true;
        if (core_->state() == QProcess::NotRunning)
            break;
        QThread::msleep(50);
    }
    error_ = QStringLiteral("the core did not come up; see %1").arg(coreLog());
    return false;
}

void Tunnels::stop()
{
    if (core_) {
        core_->terminate();
        if (!core_->waitForFinished(3000))
            core_->kill();
        core_->waitForFinished(3000);
        core_.reset();
    }
}

bool Tunnels::setAlive(const QString &id, bool alive)
{
    if (!endpoints_.contains(id))
        return false;
    endpoints_[id].alive = alive;
    return startCore();
}

Json Tunnels::outbound(const QString &id) const
{
    const Endpoint e = endpoints_.value(id);
    Json user = Json::object();
    user["id"] = e.uuid.toStdString();
    Json server = Json::object();
    server["address"] = "127.0.0.1";
    server["port"] = e.port;
    Json out = Json::object();
    Json stream = Json::object();
    if (e.kind == Kind::VmessWs) {
        user["alterId"] = 0;
        user["security"] = "auto";
        user["level"] = 8;
        server["users"] = Json::array({user});
        out["protocol"] = "vmess";
        out["settings"] = Json{{"vnext", Json::array({server})}};
        stream["network"] = "ws";
        stream["security"] = "none";
        stream["wsSettings"] = Json{{"path", kWsPath}};
    } else {
        user["encryption"] = "none";
        user["level"] = 8;
        server["users"] = Json::array({user});
        out["protocol"] = "vless";
        out["settings"] = Json{{"vnext", Json::array({server})}};
        stream["network"] = "tcp";
        stream["security"] = "none";
    }
    out["streamSettings"] = stream;
    out["tag"] = ("server-" + id).toStdString();
    return out;
}

Json Tunnels::coreConfig() const
{
    Json inbounds = Json::array();
    for (const QString &id : order_) {
        const Endpoint &e = endpoints_[id];
        if (!e.alive || e.kind == Kind::Refusing || e.kind == Kind::Silent)
            continue;
        Json inbound = Json::object();
        inbound["tag"] = ("in-" + id).toStdString();
        inbound["listen"] = "127.0.0.1";
        inbound["port"] = e.port;
        Json client = Json::object();
        client["id"] = e.uuid.toStdString();
        client["level"] = 0;
        if (e.kind == Kind::VmessWs) {
            client["alterId"] = 0;
            inbound["protocol"] = "vmess";
            inbound["settings"] = Json{{"clients", Json::array({client})}};
            inbound["streamSettings"] = Json{{"network", "ws"}, {"wsSettings", Json{{"path", kWsPath}}}};
        } else {
            inbound["protocol"] = "vless";
            inbound["settings"] = Json{{"clients", Json::array({client})}, {"decryption", "none"}};
            inbound["streamSettings"] = Json{{"network", "tcp"}};
        }
        inbounds.push_back(inbound);
    }

    auto redirect = [](const char *tag, quint16 port) {
        Json o = Json::object();
        o["tag"] = tag;
        o["protocol"] = "freedom";
        o["settings"] = Json{{"redirect", "127.0.0.1:" + std::to_string(port)}};
        return o;
    };
    Json outbounds = Json::array();
    // Only the named hosts are reachable: nothing leaves this machine.
    outbounds.push_back(Json{{"tag", "nowhere"}, {"protocol", "blackhole"}, {"settings", Json::object()}});
    outbounds.push_back(redirect("to-check", check_.port()));
    outbounds.push_back(redirect("to-download", download_.port()));
    outbounds.push_back(redirect("to-site", site_.port()));

    Json checks = Json::array();
    for (const QString &host : checkHosts_)
        checks.push_back(("full:" + host).toStdString());
    Json rules = Json::array();
    auto rule = [&](Json domains, const char *tag) {
        Json r = Json::object();
        r["type"] = "field";
        r["domain"] = std::move(domains);
        r["outboundTag"] = tag;
        rules.push_back(r);
    };
    rule(checks, "to-check");
    rule(Json::array({std::string("full:") + kDownloadHost}), "to-download");
    rule(Json::array({std::string("full:") + kSiteHost}), "to-site");

    Json config = Json::object();
    config["log"] = Json{{"loglevel", "warning"}};
    config["inbounds"] = inbounds;
    config["outbounds"] = outbounds;
    config["routing"] = Json{{"domainStrategy", "AsIs"}, {"rules", rules}};
    return config;
}

} // namespace devserver
