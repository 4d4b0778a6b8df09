#pragma once

#include "http_server.h"
#include "tunnels.h"

#include <nlohmann/json.hpp>

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace devserver {

using Json = nlohmann::ordered_json;

// The development stand-in for the service's backend: accounts, sessions,
// catalogue, news and the rest of the "/v1" API, plus a control API for
// tests and demos. Everything lives in memory; a restart starts afresh from
// the seeded data.
class Backend : public QObject {
    Q_OBJECT
public:
    explicit Backend(QObject *parent = nullptr);

    // Real tunnel endpoints for the catalogue's servers (optional: without
    // them the catalogue still loads, and connecting finds no candidate).
    void attachTunnels(Tunnels *tunnels);
    // Everything back as at start: users, sessions, catalogue, overrides,
    // timings, the log (the tunnels stay).
    void reset();
    // The servers a Tunnels instance should carry, with their kinds.
    static QList<QPair<QString, Tunnels::Kind>> tunnelPlan();

    // The "/v1" API.
    HttpServer::Response handleApi(const HttpServer::Request &request);
    // The control API ("/control/...").
    HttpServer::Response handleControl(const HttpServer::Request &request);

    // Where the devserver's console lines go (reset codes "sent by the bot").
    std::function<void(const QString &)> console = [](const QString &line) {
        fprintf(stderr, "%s\n", qPrintable(line));
    };

    struct User {
        QString username;
        QString password;
        Json account; // the account object, as the client reads it
        QString referralCode;
        QString resetCode;
        qint64 resetSentAt = 0;
        qint64 supportUnread = 0;
    };

private:
    struct Device {
        QString username;
        QString deviceId;
        QString deviceName;
        QString platform;
    };
    struct Session {
        QString id;
        QString token;
        qint64 since = 0;
        qint64 bytes = 0;
        QString serverId;
        bool active = true;
        Json stop;                    // a pending stop order, or null
        bool restrictPending = false; // the next beat carries "restrict"
    };
    struct Payment {
        Json object;         // as the client reads it
        qint64 reviewAt = 0; // when a claimed card transfer is settled
        QString username;
        Json plan;
    };
    struct Message {
        Json object;
        QString username;
        QByteArray image;
    };
    struct Override {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        int delayMs = 0;
        bool hang = false;
        bool pass = false;  // the normal answer, only later (delay_ms)
        int remaining = -1; // answers left; -1 for every request
        QByteArray method;  // only requests of this method; empty for all
    };

    HttpServer::Response connectSession(const QString &token, User &user, const Json &body);
    HttpServer::Response heartbeat(User &user, const Json &body);
    Json candidates(const QString &serverId) const;
    QString tunnelOf(const QString &id) const;
    const Json *findServer(const QString &id, bool *fanous = nullptr) const;
    // Shop, engagement and support (backend_shop.cpp).
    std::optional<HttpServer::Response> routeShop(const HttpServer::Request &request, User &user,
                                                  const QByteArray &path, const Json &body);
    std::optional<HttpServer::Response> controlShop(const QByteArray &path, const Json &body);
    HttpServer::Response payPage(const QByteArray &path);
    Json plansFor(const User &user) const;
    std::optional<Json> findPlan(const QString &id) const;
    void settle(Payment &payment);
    void markPaid(Payment &payment);
    // Whether any of the user's payments (but the one given) has been paid.
    bool hasPaid(const QString &username, const Payment *except = nullptr) const;
    void grant(User &user, const Json &plan);
    void deliverReplies(const QString &username);
    Json campaignsFor(const User &user) const;
    Json referralFor(const User &user) const;
    void seedShop();
    void seedShopCatalogue();
    HttpServer::Response route(const HttpServer::Request &request, const QByteArray &path, const Json &body);
    User *authorised(const HttpServer::Request &request);
    Json signIn(User &user, const Json &body, const char *message = nullptr);
    Json accountOf(const User &user) const;
    void seed();
    void log(const HttpServer::Request &request);

    QHash<QString, User> users_;       // by username
    QHash<QString, Device> tokens_;    // token → the signed-in device
    QHash<QString, Session> sessions_; // by session id
    Json restrict_;                    // restricted mode handed out, or null
    int heartbeatInterval_ = 60;
    bool botFails_ = false;
    Tunnels *tunnels_ = nullptr;
    QHash<QString, QString> aliases_; // extra servers carried by a demo server's inbound
    Json appConfig_ = Json::object();
    Json catalogue_ = Json::object();
    Json announcements_ = Json::array();
    Json plans_ = Json::object();
    Json log_ = Json::array();
    QHash<QByteArray, Override> overrides_; // by path
    qint64 nextAnnouncementId_ = 1;
    Json planCatalogue_ = Json::object();
    bool shopEnabled_ = true;
    QList<Payment> payments_;
    Json campaignItems_; // null: the built-in campaigns
    Json campaignWon_;
    qint64 nextPaymentId_ = 1001;
    QList<Message> messages_;
    QList<Message> pendingReplies_; // with their due time in object["at"]
    qint64 nextMessageId_ = 1;
    int reviewSeconds_ = 5;
    int replySeconds_ = 3;
    QString apiOrigin_;

public:
    // Where the pay page of online payments is served.
    void setApiOrigin(const QString &origin) { apiOrigin_ = origin; }
};

} // namespace devserver
