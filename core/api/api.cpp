#include "api/api.h"

#include "api/system_roots.h"

#include "common/build_settings.h"
#include "common/dev_overrides.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QTcpSocket>
#include <QTimer>

#include <QtConcurrent>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

namespace zorvik {

namespace {

const QString kUserAgent = QStringLiteral("ZorvikVPN");

QString networkMessage(TransportError::Kind kind)
{
    switch (kind) {
    case TransportError::Kind::Timeout: return QStringLiteral("سرور پاسخ نداد. اتصال اینترنت را بررسی کنید.");
    case TransportError::Kind::Tls: return QStringLiteral("خطا در اتصال امن به سرور.");
    case TransportError::Kind::Other: break;
    }
    return QStringLiteral("ارتباط با سرور برقرار نشد. اتصال اینترنت را بررسی کنید.");
}

// Network-layer and proxy errors mean no usable response arrived; content,
// protocol and server errors come with an HTTP status and a body to read.
bool isTransportError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

} // namespace

Json Api::decodeEnvelope(int status, const QByteArray &content)
{
    // Not const: a good answer is moved out, never copied (the server list
    // and the test configurations are megabytes).
    std::optional<Json> parsed = json::parse(content);
    if (!parsed || !parsed->is_object())
        throw ApiException(status, QStringLiteral("bad_response"),
                           QStringLiteral("پاسخ نامعتبر از سرور (%1)").arg(status));
    const Json *ok = json::member(*parsed, "ok");
    const bool okFalse = ok && ok->is_boolean() && !ok->get<bool>();
    if (status <= 399 && !okFalse)
        return std::move(*parsed);
    throw ApiException(status, json::textOr(*parsed, "code", QStringLiteral("error")),
                       json::textOr(*parsed, "message", QStringLiteral("خطای ناشناخته")), *parsed);
}

namespace {

QStringList splitOrigins(const QString &text)
{
    QStringList out;
    for (QString origin : text.split(u',', Qt::SkipEmptyParts)) {
        origin = origin.trimmed();
        while (origin.endsWith(u'/'))
            origin.chop(1);
        if (!origin.isEmpty())
            out.append(origin);
    }
    return out;
}

} // namespace

ApiSettings ApiSettings::fromBuild()
{
    ApiSettings settings;
    settings.origins = splitOrigins(devOverride("ZORVIK_API_ORIGINS").value_or(QString::fromUtf8(build::kApiOrigins)));
    settings.extraCaFile = devOverride("ZORVIK_EXTRA_CA").value_or(QString());
    return settings;
}

bool Api::usableToken(const QString &token)
{
    if (token.isEmpty())
        return false;
    for (const QChar c : token)
        if (c.unicode() < 0x21 || c.unicode() > 0x7E)
            return false;
    return true;
}

struct Api::Exchange {
    bool received = false;  // a complete HTTP response arrived
    bool unreached = false; // the request certainly never reached a server
    int status = 0;
    QByteArray content;
    TransportError::Kind failure = TransportError::Kind::Other;
    QString detail;
    bool tooLarge = false; // the body ran past the limit: abandoned
};

Api::Api(ApiSettings settings, QObject *parent)
    : QObject(parent)
    , settings_(std::move(settings))
{
}

Api::~Api() = default;

QCoro::Task<void> Api::init()
{
    QStringList files{QStringLiteral(":/assets/certs/isrgrootx1.pem"), QStringLiteral(":/assets/certs/isrgrootx2.pem")};
    if (!settings_.extraCaFile.isEmpty())
        files.append(settings_.extraCaFile);
    // Loading the TLS library and reading and parsing the system's roots
    // take a good part of a tenth of a second: off the UI thread, so that
    // the splash keeps moving.
    auto reading = QtConcurrent::run([files] {
        QList<QSslCertificate> roots = systemRootCertificates();
        for (const QString &file : files)
            roots.append(QSslCertificate::fromPath(file, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString));
        return roots;
    });
    const QList<QSslCertificate> roots = co_await reading;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(roots);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls_ = tls;
    auto client = std::make_unique<QNetworkAccessManager>();
    client->setAutoDeleteReplies(false);
    client_ = std::move(client);
    co_return;
}

void Api::prepare(QNetworkRequest &request) const
{
    if (client_ && tls_)
        request.setSslConfiguration(*tls_);
    // A redirect is the answer: following one would carry the token to
    // another origin, or turn a POST into a GET.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
}

QNetworkAccessManager *Api::client()
{
    if (client_)
        return client_.get();
    if (!fallbackClient_)
        fallbackClient_ = std::make_unique<QNetworkAccessManager>();
    return fallbackClient_.get();
}

QCoro::Task<Api::Exchange> Api::send(QNetworkAccessManager *client, const QNetworkRequest &request,
                                     const QByteArray *body, qint64 limit,
                                     std::optional<std::chrono::milliseconds> within)
{
    // The coroutine resumes inside the reply's finished signal: it may only
    // be deleted later.
    struct DeleteLater {
        void operator()(QNetworkReply *r) const { r->deleteLater(); }
    };
    std::unique_ptr<QNetworkReply, DeleteLater> reply(body ? client->post(request, *body) : client->get(request));
    bool timedOut = false;
    bool neverConnected = false;
    bool tooLarge = false;
    if (limit >= 0) {
        // Announced or received beyond the limit: given up at once, so that
        // nothing larger is ever held.
        connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(), [&](qint64 received, qint64 total) {
            if (!tooLarge && (received > limit || total > limit)) {
                tooLarge = true;
                reply->abort();
            }
        });
    }

    // The whole exchange, body included, has one limit.
    QTimer exchangeTimer;
    exchangeTimer.setTimerType(Qt::PreciseTimer);
    exchangeTimer.setSingleShot(true);
    connect(&exchangeTimer, &QTimer::timeout, reply.get(), [&] {
        timedOut = true;
        reply->abort();
    });
    exchangeTimer.start(within ? std::min(*within, settings_.exchangeTimeout) : settings_.exchangeTimeout);

    // Setting up the connection has a shorter one. When it runs out with
    // nothing heard, one plain TCP connection tells the two cases apart: a
    // server that accepts connections and stays silent gets the whole
    // exchange's limit; one that cannot be reached ends now.
    std::unique_ptr<QTcpSocket> check;
    QTimer checkTimer;
    checkTimer.setSingleShot(true);
    auto unreachable = [&] {
        neverConnected = true;
        check.reset();
        reply->abort();
    };
    connect(&checkTimer, &QTimer::timeout, reply.get(), unreachable);
    QTimer connectTimer;
    connectTimer.setTimerType(Qt::PreciseTimer);
    connectTimer.setSingleShot(true);
    connect(&connectTimer, &QTimer::timeout, reply.get(), [&] {
        const QUrl url = request.url();
        check = std::make_unique<QTcpSocket>();
        connect(check.get(), &QTcpSocket::connected, reply.get(), [&] {
            checkTimer.stop();
            check->abort();
        });
        connect(check.get(), &QTcpSocket::errorOccurred, reply.get(), [&] {
            checkTimer.stop();
            QMetaObject::invokeMethod(reply.get(), unreachable, Qt::QueuedConnection);
        });
        checkTimer.start(std::chrono::milliseconds(2000));
        check->connectToHost(url.host(), quint16(url.port(url.scheme() == QLatin1String("http") ? 80 : 443)));
    });
    connect(reply.get(), &QNetworkReply::encrypted, &connectTimer, &QTimer::stop);
    connect(reply.get(), &QNetworkReply::requestSent, &connectTimer, &QTimer::stop);
    connect(reply.get(), &QNetworkReply::metaDataChanged, &connectTimer, &QTimer::stop);
    connectTimer.start(within ? std::min(*within, settings_.connectTimeout) : settings_.connectTimeout);

    if (!reply->isFinished())
        co_await reply.get();
    check.reset();

    Exchange exchange;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (tooLarge) {
        exchange.tooLarge = true;
        exchange.detail = QStringLiteral("larger than allowed");
    } else if (timedOut) {
        exchange.failure = TransportError::Kind::Timeout;
        exchange.detail = QStringLiteral("timed out");
    } else if (status.isValid() && !isTransportError(error)) {
        exchange.received = true;
        exchange.status = status.toInt();
        exchange.content = reply->readAll();
    } else {
        exchange.failure =
            error == QNetworkReply::SslHandshakeFailedError ? TransportError::Kind::Tls : TransportError::Kind::Other;
        exchange.detail = reply->errorString();
        // Refused, no such name, no secure channel, no connection at all:
        // nothing of the request reached a server.
        exchange.unreached = neverConnected || error == QNetworkReply::ConnectionRefusedError
            || error == QNetworkReply::HostNotFoundError || error == QNetworkReply::SslHandshakeFailedError;
    }
    co_return exchange;
}

QCoro::Task<Json> Api::get(QString path)
{
    return call(false, std::move(path), Json::object());
}

QCoro::Task<Json> Api::post(QString path, Json body)
{
    return call(true, std::move(path), std::move(body));
}

QCoro::Task<Json> Api::post(QString path, Json body, std::chrono::milliseconds limit)
{
    return call(true, std::move(path), std::move(body), limit);
}

QCoro::Task<Json> Api::call(bool isPost, QString path, Json body, std::optional<std::chrono::milliseconds> within)
{
    QNetworkAccessManager *nam = client();
    const QByteArray content = isPost ? json::dump(body.is_null() ? Json::object() : body) : QByteArray();
    TransportError::Kind last = TransportError::Kind::Other;

    for (const QString &origin : settings_.origins) {
        QNetworkRequest request(QUrl(origin + path));
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("Accept", "application/json");
        // Read at this moment: a request started before sign-out keeps the old token.
        if (token_ && usableToken(*token_))
            request.setRawHeader("Authorization", "Bearer " + token_->toUtf8());
        request.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
        prepare(request);

        const Exchange exchange = co_await send(nam, request, isPost ? &content : nullptr, -1, within);
        if (!exchange.received) {
            last = exchange.failure;
            // A POST that may have arrived is not sent again elsewhere: a
            // payment or a session must not be made twice.
            if (isPost && !exchange.unreached)
                break;
            continue; // the next origin
        }
        co_return decodeEnvelope(exchange.status, exchange.content);
    }
    throw ApiException(0, QStringLiteral("network"), networkMessage(last));
}

QCoro::Task<QByteArray> Api::getBytes(QString path, qint64 limit)
{
    if (settings_.origins.isEmpty())
        throw TransportError(TransportError::Kind::Other, QStringLiteral("no backend origin"));
    QNetworkRequest request(QUrl(settings_.origins.first() + path));
    if (token_ && usableToken(*token_))
        request.setRawHeader("Authorization", "Bearer " + token_->toUtf8());
    request.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
    prepare(request);

    const Exchange exchange = co_await send(client(), request, nullptr, limit);
    if (exchange.tooLarge)
        throw ApiException(0, QStringLiteral("too_large"),
                           QStringLiteral("فایل بزرگ‌تر از حد مجاز است."));
    if (!exchange.received)
        throw TransportError(exchange.failure, exchange.detail);
    if (exchange.status != 200 || (limit >= 0 && exchange.content.size() > limit))
        throw ApiException(exchange.status, QStringLiteral("error"), QStringLiteral("دریافت فایل ممکن نشد."));
    co_return exchange.content;
}

} // namespace zorvik
