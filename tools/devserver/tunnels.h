#pragma once

#include "http_server.h"

#include <nlohmann/json.hpp>

#include <QHash>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>

#include <memory>

namespace devserver {

using Json = nlohmann::ordered_json;

// The server side of the demo tunnels: one proxy-core process with a
// loopback inbound per demo server, and the named hosts that traffic through
// a tunnel can reach (the connectivity checks, a download host, an ordinary
// site). Names are routed to local endpoints inside the core, so a request
// by name really crosses both cores.
class Tunnels : public QObject {
    Q_OBJECT
public:
    enum class Kind { VlessTcp, VmessWs, Refusing, Silent };
    struct Endpoint {
        QString id;
        Kind kind = Kind::VlessTcp;
        quint16 port = 0;
        QString uuid;
        bool alive = true;
    };

    Tunnels(QString stateDir, QString xray, QStringList checkHosts, QObject *parent = nullptr);
    ~Tunnels() override;

    // Adds a server before start().
    void add(const QString &id, Kind kind);
    // Starts the endpoints and the core; false with a reason in error().
    bool start();
    void stop();
    const QString &error() const { return error_; }

    bool has(const QString &id) const { return endpoints_.contains(id); }
    quint16 port(const QString &id) const { return endpoints_.value(id).port; }
    // The client-side outbound for a server.
    Json outbound(const QString &id) const;
    // Takes one server's inbound out of the core, or puts it back.
    bool setAlive(const QString &id, bool alive);

    quint16 checkPort() const { return check_.port(); }
    static constexpr const char *kDownloadHost = "download.zorvik.test";
    static constexpr const char *kSiteHost = "site.zorvik.test";
    const QStringList &checkHosts() const { return checkHosts_; }
    QString coreLog() const;

private:
    Json coreConfig() const;
    bool startCore();
    static quint16 freePort();

    QString stateDir_;
    QString xray_;
    QStringList checkHosts_;
    QHash<QString, Endpoint> endpoints_;
    QStringList order_;
    HttpServer check_;
    HttpServer download_;
    HttpServer site_;
    QTcpServer silent_;
    QList<QTcpSocket *> held_;
    std::unique_ptr<QProcess> core_;
    QString error_;
};

} // namespace devserver
