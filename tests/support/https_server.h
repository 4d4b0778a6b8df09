#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>

#include <functional>

class QSslServer;
class QSslSocket;

// A small HTTPS/1.1 server on 127.0.0.1 for tests that need to control the
// exact bytes of an answer, or an answer that never comes.
class HttpsServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers; // in the order sent
        QByteArray body;
        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
    };

    enum class Action { Respond, Hang, Trickle, Close };
    struct Response {
        Action action = Action::Respond;
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
    };
    using Handler = std::function<Response(const Request &)>;

    HttpsServer(const QSslCertificate &certificate, const QSslKey &key, QObject *parent = nullptr);
    ~HttpsServer() override;

    bool listen();
    quint16 port() const;
    QString origin() const;

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    const QList<Request> &requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }
    int handshakes() const { return handshakes_; }

private:
    void onReadable(QSslSocket *socket);
    void answer(QSslSocket *socket, const Request &request);

    QSslServer *server_;
    Handler handler_;
    QList<Request> requests_;
    QHash<QSslSocket *, QByteArray> buffers_;
    int handshakes_ = 0;
};
