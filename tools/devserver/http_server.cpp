/*
 * Accepts loopback connections, cuts their byte streams into requests and writes the answers.
 * adopt() wires up each new socket, onReadable() collects bytes in a buffer per socket until a
 * request is complete, answer() asks the handler, and send() carries out the chosen action, at
 * once or after a delay. Everything is driven by signals of the event loop, so nothing is served
 * until that runs.
 */
#include "http_server.h"

#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace devserver {

QByteArray HttpServer::Request::query() const
{
    const int mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

QByteArray HttpServer::Request::header(const QByteArray &name) const
{
    // The first match wins when a header is repeated. A missing header and an empty one look the
    // same here; hasHeader() tells them apart.
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool HttpServer::Request::hasHeader(const QByteArray &name) const
{
    for (const auto &entry : headers)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

HttpServer::HttpServer(std::optional<QPair<QSslCertificate, QSslKey>> tls, QObject *parent)
    : QObject(parent)
    , tls_(tls.has_value())
{
    if (tls) {
        auto *server = new QSslServer(this);
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(tls->first);
        config.setPrivateKey(tls->second);
        // Clients are not asked for a certificate of their own.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        config.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
        server->setSslConfiguration(config);
        connect(server, &QSslServer::pendingConnectionAvailable, this, [this, server] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *next = server->nextPendingConnection())
                adopt(next);
        });
        server_ = server;
    } else {
        server_ = new QTcpServer(this);
        connect(server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *next = server_->nextPendingConnection())
                adopt(next);
        });
    }
}

HttpServer::HttpServer(const QSslCertificate &certificate, const QSslKey &key, QObject *parent)
    : HttpServer(QPair<QSslCertificate, QSslKey>{certificate, key}, parent)
{
}

HttpServer::~HttpServer() = default;

bool HttpServer::listen(quint16 port)
{
    // A latency test of hundreds of servers connects to the check endpoint
    // all at once: with the default backlog of 50 the kernel drops SYNs,
    // which come again only after a second.
    server_->setListenBacklogSize(4096);
    // Port 0 lets the system choose a free port, which port() and origin() report afterwards.
    return server_->listen(QHostAddress::LocalHost, port);
}

quint16 HttpServer::port() const
{
    return server_->serverPort();
}

QString HttpServer::origin() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? "https" : "http").arg(port());
}

void HttpServer::adopt(QTcpSocket *socket)
{
    // Counts every connection accepted and is not lowered on disconnect, so a test can see whether
    // a client reused a connection.
    ++connections_;
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        // The buffers are keyed by pointer, so the entry must go before the socket is deleted; a
        // later socket at the same address would otherwise inherit its bytes.
        buffers_.remove(socket);
        // Deletion waits for the event loop because this runs inside a signal of the socket
        // itself.
        socket->deleteLater();
    });
    // The TLS handshake may have carried the request along already.
    if (socket->bytesAvailable() > 0)
        onReadable(socket);
}

void HttpServer::onReadable(QTcpSocket *socket)
{
    QByteArray &buffer = buffers_[socket];
    buffer += socket->readAll();
    // One read may hold several requests, or only part of one. The loop answers each complete
    // request and leaves the rest in the buffer.
    for (;;) {
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        qsizetype length = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // The body is not all here yet. Nothing has been removed, so the headers are parsed again
        // when more arrives: with the blank line at 100 and a length of 20, this waits for 124
        // bytes.
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        buffer.remove(0, end + 4 + length);
        // Recorded before the handler is asked, so requests that are left hanging or closed show
        // up in requests() too.
        requests_.append(request);
        answer(socket, request);
    }
}

void HttpServer::answer(QTcpSocket *socket, const Request &request)
{
    // Without a handler the default Response applies: status 200 with an empty body.
    const Response response = handler_ ? handler_(request) : Response{};
    if (response.delayMs > 0) {
        // The client may disconnect during the delay. QPointer turns null once the socket is
        // deleted, and the answer is then dropped.
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(response.delayMs, this, [this, guarded, response] {
            if (guarded)
                send(guarded, response);
        });
        return;
    }
    send(socket, response);
}

void HttpServer::send(QTcpSocket *socket, const Response &response)
{
    switch (response.action) {
    // Writes nothing and keeps the connection open, so the client has to run into its own timeout.
    case Action::Hang: return;
    case Action::Close: socket->disconnectFromHost(); return;
    case Action::Trickle: {
        // Headers, then one byte of a long body at a time, never finishing.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n{");
        // The socket owns the timer, so the dripping ends with the connection. At ten bytes a
        // second the announced 100000 would take nearly three hours.
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->write(" "); });
        timer->start(100);
        return;
    }
    case Action::Respond: break;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
    if (!response.contentType.isEmpty())
        out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    // Inserted as it stands, so a line without its CRLF would run into the Connection header.
    out += response.extraHeaders;
    out += "Connection: keep-alive\r\n\r\n";
    out += response.body;
    socket->write(out);
}

} // namespace devserver
