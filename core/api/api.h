#pragma once

#include "api/api_exception.h"
#include "common/json.h"

#include <QObject>
#include <QSslConfiguration>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace zorvik {

struct ApiSettings {
    // Base origins (scheme and host, no trailing slash), tried in order.
    QStringList origins;
    // One more root certificate to trust (development backends only).
    QString extraCaFile;
    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::milliseconds exchangeTimeout{40000};

    // The build's origins, with the development overrides where built in.
    static ApiSettings fromBuild();
};

// The client of the service's HTTPS JSON backend. Every failure of get and
// post surfaces as ApiException with a Persian message.
class Api : public QObject {
    Q_OBJECT
public:
    explicit Api(ApiSettings settings = ApiSettings::fromBuild(), QObject *parent = nullptr);
    ~Api() override;

    // Builds the HTTPS client: system roots plus the shipped ISRG roots.
    QCoro::Task<void> init();

    QCoro::Task<Json> get(QString path);
    QCoro::Task<Json> post(QString path, Json body = Json::object());
    // The same with a limit of its own for the whole exchange (and its
    // connection), when shorter than the settings' limits: for requests a
    // user must not wait for, such as releasing a session at the end.
    QCoro::Task<Json> post(QString path, Json body, std::chrono::milliseconds limit);
    // Binary content of at most `limit` bytes (a larger body is abandoned
    // as it arrives: ApiException "too_large"); transport failures arrive
    // as TransportError.
    static constexpr qint64 kDownloadLimit = 10 * 1024 * 1024;
    QCoro::Task<QByteArray> getBytes(QString path, qint64 limit = kDownloadLimit);

    const std::optional<QString> &token() const { return token_; }
    // A token that can go into a header as it is: not empty, visible ASCII
    // only (no space, control character or line break).
    static bool usableToken(const QString &token);
    // The response envelope: the object on success; ApiException otherwise.
    static Json decodeEnvelope(int status, const QByteArray &content);
    void setToken(std::optional<QString> token) { token_ = std::move(token); }

    const ApiSettings &settings() const { return settings_; }
    bool initialised() const { return client_ != nullptr; }

private:
    struct Exchange;
    QCoro::Task<Exchange> send(QNetworkAccessManager *client, const QNetworkRequest &request, const QByteArray *body,
                               qint64 limit = -1, std::optional<std::chrono::milliseconds> within = std::nullopt);
    QNetworkAccessManager *client();
    void prepare(QNetworkRequest &request) const;
    QCoro::Task<Json> call(bool isPost, QString path, Json body,
                           std::optional<std::chrono::milliseconds> within = std::nullopt);

    ApiSettings settings_;
    std::optional<QString> token_;
    std::unique_ptr<QNetworkAccessManager> client_;
    std::unique_ptr<QNetworkAccessManager> fallbackClient_;
    // Made by init: even an empty configuration loads the TLS library.
    std::optional<QSslConfiguration> tls_;
};

} // namespace zorvik
