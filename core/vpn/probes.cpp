#include "vpn/probes.h"

#include "common/sockets.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace zorvik::probes {

namespace {

// Waits until the condition holds, woken by the socket (data or a change
// of state) rather than by a poll, which would add its period to each step
// of every probe; false when the connection closed first or the overall
// stopwatch passed the limit.
QCoro::Task<bool> until(const std::function<bool()> &condition, const QTcpSocket *socket, const QElapsedTimer &overall,
                        const Limits &limits)
{
    for (;;) {
        if (condition())
            co_return true;
        if (socket->state() != QAbstractSocket::ConnectedState || overall.elapsed() > limits.socksWait.count())
            co_return false;
        co_await socketChange(socket, limits.socksWait.count() - overall.elapsed() + 1);
    }
}

// How often socksProbe knocks again on a port that is not open yet.
constexpr int refusedRetryMs = 5;

bool has204(const QByteArray &head)
{
    return head.left(12).contains("204");
}

} // namespace

QCoro::Task<void> socketChange(const QTcpSocket *socket, qint64 limitMs)
{
    return sockets::socketChange(socket, limitMs);
}

QCoro::Task<int> socksProbe(quint16 port, QString host, Limits limits, std::shared_ptr<const std::atomic<bool>> stopped)
{
    QElapsedTimer overall;
    overall.start();
    sockets::Owned<QTcpSocket> socket(new QTcpSocket);
    QByteArray buffer;
    QObject::connect(
        socket.get(), &QTcpSocket::readyRead, socket.get(),
        // What came, in a small array (readAll() would hand over
        // a 16 KiB one that an empty buffer then keeps). Reading
        // also finds the end when the other side has closed.
        [&buffer, s = socket.get()] { buffer.append(s->read(std::max<qint64>(s->bytesAvailable(), 512))); });
    auto fail = [&] {
        QObject::disconnect(socket.get(), nullptr, nullptr, nullptr);
        socket->abort();
        return -1;
    };

    bool refused = false;
    bool connected =
        co_await sockets::connectWithin(socket.get(), QStringLiteral("127.0.0.1"), port, limits.socksConnect, &refused);
    while (!connected && refused && overall.elapsed() + refusedRetryMs < limits.refusedFor.count()
           && !(stopped && stopped->load())) {
        socket->abort();
        co_await QCoro::sleepFor(std::chrono::milliseconds(refusedRetryMs));
        connected = co_await sockets::connectWithin(socket.get(), QStringLiteral("127.0.0.1"), port,
                                                    limits.socksConnect, &refused);
    }
    if (!connected)
        co_return fail();

    socket->write(QByteArray("\x05\x01\x00", 3));
    const bool greeted = co_await until([&] { return buffer.size() >= 2; }, socket.get(), overall, limits);
    if (!greeted || buffer.at(1) != 0)
        co_return fail();

    buffer.clear();
    const QByteArray name = host.toLatin1();
    QByteArray connectRequest("\x05\x01\x00\x03", 4);
    connectRequest.append(char(name.size()));
    connectRequest.append(name);
    connectRequest.append("\x00\x50", 2);
    socket->write(connectRequest);
    const bool linked = co_await until([&] { return buffer.size() >= 10; }, socket.get(), overall, limits);
    if (!linked || buffer.at(1) != 0)
        co_return fail();

    const QByteArray request = "GET /generate_204 HTTP/1.1\r\nHost: " + name + "\r\nConnection: keep-alive\r\n\r\n";
    buffer.clear();
    socket->write(request);
    const bool first = co_await until([&] { return buffer.contains("\r\n\r\n"); }, socket.get(), overall, limits);
    if (!first || !has204(buffer))
        co_return fail();

    buffer.clear();
    QElapsedTimer second;
    second.start();
    socket->write(request);
    const bool again = co_await until([&] { return buffer.contains("\r\n\r\n"); }, socket.get(), overall, limits);
    const qint64 ms = second.elapsed();
    if (!again)
        co_return fail();
    const bool ok = has204(buffer);
    fail(); // closes the connection either way
    co_return ok ? int(std::max<qint64>(1, ms)) : -1;
}

QCoro::Task<int> httpProbe(QString url, Limits limits)
{
    sockets::Owned<QNetworkAccessManager> client(new QNetworkAccessManager);
    client->setProxy(QNetworkProxy::NoProxy);
    client->setAutoDeleteReplies(false);
    QElapsedTimer overall;
    overall.start();

    auto once = [&]() -> QCoro::Task<int> {
        QNetworkRequest request{QUrl(url)};
        request.setTransferTimeout(int(limits.httpConnect.count()));
        QElapsedTimer watch;
        watch.start();
        sockets::Owned<QNetworkReply> reply(client->get(request));
        // The whole probe of one host has one limit.
        sockets::Owned<QTimer> limit(new QTimer);
        limit->setSingleShot(true);
        QObject::connect(limit.get(), &QTimer::timeout, reply.get(), &QNetworkReply::abort);
        limit->start(std::max<qint64>(0, limits.perHost.count() - overall.elapsed()));
        if (!reply->isFinished())
            co_await qCoro(reply.get()).waitForFinished();
        reply->readAll();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status != 204)
            co_return -1;
        co_return int(watch.elapsed());
    };

    const int first = co_await once();
    if (first < 0)
        co_return -1;
    const int second = co_await once();
    co_return second;
}

QCoro::Task<int> connectTime(QString host, quint16 port, std::chrono::milliseconds limit)
{
    return sockets::connectTime(std::move(host), port, limit);
}

QCoro::Task<int> tcpPing(QString host, quint16 port, Limits limits)
{
    return sockets::tcpPing(std::move(host), port, limits.tcpConnect);
}

QCoro::Task<int> probe(bool fullTunnel, QStringList checkHosts, quint16 socksPort, Limits limits)
{
    for (const QString &host : checkHosts.mid(0, 2)) {
        int result = -1;
        if (fullTunnel)
            result = co_await httpProbe(QStringLiteral("http://%1/generate_204").arg(host), limits);
        else
            result = co_await socksProbe(socksPort, host, limits);
        if (result > 0)
            co_return result;
    }
    co_return -1;
}

} // namespace zorvik::probes
