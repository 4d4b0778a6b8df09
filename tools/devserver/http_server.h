#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace devserver {

// A small HTTP/1.1 server on 127.0.0.1, over TLS when given a certificate.
// It controls the exact bytes of each answer, its timing, and answers that
// never come, which the client's failure handling is tested against.
class HttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target;                            // path and query as sent
        QList<QPair<QByteArray, QByteArray>> headers; // in the order sent
        QByteArray body = {};

        QByteArray path() const { return target.split('?').first(); }
        QByteArray query() const;
        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
    };

    enum class Action { Respond, Hang, Trickle, Close };
    struct Response {
        Action action = Action::Respond;
        int status = 200;
        QByteArray body = {};
        QByteArray contentType = "application/json";
        int delayMs = 0;
        QByteArray extraHeaders = {}; // whole lines, each ending in CRLF
    };
    using Handler = std::function<Response(const Request &)>;

    // TLS when both are given, plain HTTP otherwise.
    explicit HttpServer(std::optional<QPair<QSslCertificate, QSslKey>> tls = std::nullopt, QObject *parent = nullptr);
    HttpServer(const QSslCertificate &certificate, const QSslKey &key, QObject *parent = nullptr);
    ~HttpServer() override;

    bool listen(quint16 port = 0);
    quint16 port() const;
    QString origin() const;

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    const QList<Request> &requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }
    int connections() const { return connections_; }
    // Kept for the tests that count TLS connections.
    int handshakes() const { return connections_; }

private:
    void adopt(QTcpSocket *socket);
    void onReadable(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request);
    void send(QTcpSocket *socket, const Response &response);

    QTcpServer *server_;
    bool tls_ = false;
    Handler handler_;
    QList<Request> requests_;
    QHash<QTcpSocket *, QByteArray> buffers_;
    int connections_ = 0;
};

} // namespace devserver
