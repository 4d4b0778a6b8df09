/*
 * Speaks just enough HTTP/1.1 over TLS on loopback to give a client scripted answers. Each
 * accepted socket has its own entry in buffers_, where incoming bytes gather until a whole request
 * can be cut off, recorded in requests_ and passed to the handler. The handler's Response picks a
 * normal reply, silence, a disconnect or an endless slow body.
 */
#include "https_server.h"

#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

// Names compare without regard to case and the first match wins; an absent header gives an empty
// value, which hasHeader() tells apart from one sent empty.
QByteArray HttpsServer::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool HttpsServer::Request::hasHeader(const QByteArray &name) const
{
    for (const auto &entry : headers)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

HttpsServer::HttpsServer(const QSslCertificate &certificate, const QSslKey &key, QObject *parent)
    : QObject(parent)
    , server_(new QSslServer(this))
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificate);
    tls.setPrivateKey(key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Offering only HTTP/1.1 keeps clients from negotiating HTTP/2, whose binary frames
    // onReadable() could not parse.
    tls.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
    server_->setSslConfiguration(tls);
    connect(server_, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *next = server_->nextPendingConnection()) {
            auto *socket = qobject_cast<QSslSocket *>(next);
            // Counts connections, not requests: a second request on a kept-alive socket leaves it
            // unchanged.
            ++handshakes_;
            connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadable(socket); });
            connect(socket, &QSslSocket::disconnected, this, [this, socket] {
                buffers_.remove(socket);
                // Deletion is deferred because the socket is still emitting its own signal here.
                socket->deleteLater();
            });
            // The handshake may have carried the request along already.
            if (socket->bytesAvailable() > 0)
                onReadable(socket);
        }
    });
}

HttpsServer::~HttpsServer() = default;

bool HttpsServer::listen()
{
    // Port 0 lets the system pick a free one, so port() and origin() are meaningful only after
    // this succeeds.
    return server_->listen(QHostAddress::LocalHost, 0);
}

quint16 HttpsServer::port() const
{
    return server_->serverPort();
}

QString HttpsServer::origin() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(port());
}

void HttpsServer::onReadable(QSslSocket *socket)
{
    QByteArray &buffer = buffers_[socket];
    buffer += socket->readAll();
    for (;;) {
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        qsizetype length = 0;
        for (int i = 1; i < lines.size(); ++i) {
            // Splitting at '\n' leaves the '\r' on each line; trimming removes it.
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
        // With the header end at 120 and a Content-Length of 10, 134 bytes are needed. Until then
        // the buffer stays untouched and the headers are parsed again on the next read.
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        // What remains is the start of a following request, which the next round of the loop picks
        // up.
        buffer.remove(0, end + 4 + length);
        // Recorded before answering, so requests left hanging or cut off are listed too.
        requests_.append(request);
        answer(socket, request);
    }
}

void HttpsServer::answer(QSslSocket *socket, const Request &request)
{
    const Response response = handler_ ? handler_(request) : Response{};
    switch (response.action) {
    case Action::Hang:
        return;
    case Action::Close:
        socket->disconnectFromHost();
        return;
    case Action::Trickle: {
        // Headers, then one byte of a long body at a time, never finishing.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n{");
        // Owned by the socket, so the ticking ends when the socket is deleted.
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->write(" "); });
        timer->start(100);
        return;
    }
    case Action::Respond:
        break;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
    if (!response.contentType.isEmpty())
        out += "Content-Type: " + response.contentType + "\r\n";
    // The connection stays open, so this length is what tells the client where the body ends.
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    out += response.body;
    socket->write(out);
}
