#pragma once

#include "http_server.h"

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
    struct Override {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        int delayMs = 0;
        bool hang = false;
        int remaining = -1; // answers left; -1 for every request
    };

    HttpServer::Response route(const HttpServer::Request &request, const QByteArray &path, const Json &body);
    User *authorised(const HttpServer::Request &request);
    Json signIn(User &user, const Json &body, const char *message = nullptr);
    Json accountOf(const User &user) const;
    void seed();
    void log(const HttpServer::Request &request);

    QHash<QString, User> users_;         // by username
    QHash<QString, QString> tokens_;     // token → username
    Json appConfig_ = Json::object();
    Json catalogue_ = Json::object();
    Json announcements_ = Json::array();
    Json plans_ = Json::object();
    Json log_ = Json::array();
    QHash<QByteArray, Override> overrides_; // by path
    qint64 nextAnnouncementId_ = 1;
};

} // namespace devserver
