#pragma once

#include "common/json.h"

#include <QString>

#include <exception>

namespace zorvik {

// The one error record of backend calls and of the tunnel code.
class ApiException : public std::exception {
public:
    ApiException(int status, QString code, QString message, Json body = Json::object())
        : status(status)
        , code(std::move(code))
        , message(std::move(message))
        , body(body.is_object() ? std::move(body) : Json::object())
        , what_(this->code.toStdString())
    {
    }

    const char *what() const noexcept override { return what_.c_str(); }

    int status;      // HTTP status; 0 when no response arrived
    QString code;    // the backend's code, or "error", "bad_response", "network"
    QString message; // Persian text for the user, shown as it is
    Json body;       // the decoded response object; empty when none

private:
    std::string what_;
};

// A transport failure of getBytes, which reaches its caller unconverted.
class TransportError : public std::exception {
public:
    enum class Kind { Timeout, Tls, Other };
    TransportError(Kind kind, QString detail)
        : kind(kind)
        , detail(std::move(detail))
        , what_(this->detail.toStdString())
    {
    }
    const char *what() const noexcept override { return what_.c_str(); }

    Kind kind;
    QString detail;

private:
    std::string what_;
};

} // namespace zorvik
