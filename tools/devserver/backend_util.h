/*
 * Moves strings between Qt and JSON and builds the JSON replies of the handlers. ok() and fail()
 * set their own fields, copy the caller's over them, and both end in reply(), which serialises the
 * object.
 */
#pragma once

// Small helpers shared by the devserver's request handlers.
#include "backend.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace devserver {
namespace util {

inline qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

inline std::string toStdString(const QString &s)
{
    return s.toStdString();
}

inline QString text(const Json &body, const char *key)
{
    const auto it = body.find(key);
    // A missing key and a value of another type, such as a number, give the same empty string.
    if (it == body.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

inline HttpServer::Response reply(int status, const Json &body)
{
    return HttpServer::Response{HttpServer::Action::Respond, status, QByteArray::fromStdString(body.dump())};
}

inline HttpServer::Response ok(Json body = Json::object())
{
    Json out = Json::object();
    out["ok"] = true;
    // Copied last, so a body with its own "ok" key replaces the true set above.
    for (auto it = body.begin(); it != body.end(); ++it)
        out[it.key()] = it.value();
    return reply(200, out);
}

inline HttpServer::Response fail(int status, const char *code, const QString &message, Json extra = Json::object())
{
    Json out = Json::object();
    out["ok"] = false;
    out["code"] = code;
    out["message"] = toStdString(message);
    for (auto it = extra.begin(); it != extra.end(); ++it)
        out[it.key()] = it.value();
    return reply(status, out);
}

inline QString randomHex(int digits)
{
    static constexpr char kHex[] = "0123456789abcdef";
    QString out;
    // Each digit carries four random bits, so 32 digits give 128.
    for (int i = 0; i < digits; ++i)
        out.append(QLatin1Char(kHex[QRandomGenerator::system()->bounded(16)]));
    return out;
}

} // namespace util
using namespace util;
} // namespace devserver
