#include "vpn/probes.h"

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

// Objects that a resumed coroutine may be inside the signal of go later.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};
template <typename T>
using Owned = std::unique_ptr<T, DeleteLater>;

// Connects with a limit. A refused connection fails at once, unlike a wait
// for the connected signal alone.
QCoro::Task<bool> connectWithin(QTcpSocket *socket, const QString &host, quint16 port, std::chrono::milliseconds limit)
{
    Owned<QTimer> timer(new QTimer);
    timer->setSingleShot(true);
    bool done = false;
    bool connected = false;
    // Queued, so the coroutine never resumes inside the socket's own signal.
    QObject::connect(
        socket, &QTcpSocket::connected, timer.get(),
        [&] {
            done = connected = true;
            timer->start(0);
        },
        Qt::QueuedConnection);
    QObject::connect(
        socket, &QTcpSocket::errorOccurred, timer.get(),
        [&] {
            done = true;
            timer->start(0);
        },
        Qt::QueuedConnection);
    // Unbuffered: the few bytes a probe writes go straight to the system,
    // instead of into a 16 KiB buffer of their own (a thousand probes run
    // at once).
    socket->connectToHost(host, port, QIODevice::ReadWrite | QIODevice::Unbuffered);
    timer->start(limit);
    co_await qCoro(timer.get(), &QTimer::timeout);
    QObject::disconnect(socket, nullptr, timer.get(), nullptr);
    co_return (done && connected && socket->state() == QAbstractSocket::ConnectedState);
}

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
    // One single-shot timer: due at the limit, or at once after a change.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(int(std::max<qint64>(1, limitMs)));
    const auto now = [&wake] { wake.start(0); };
    QObject::connect(socket, &QAbstractSocket::stateChanged, &wake, now);
    QObject::connect(socket, &QIODevice::readyRead, &wake, now);
    co_await qCoro(wake).waitForTimeout();
}

QCoro::Task<int> socksProbe(quint16 port, QString host, Limits limits, std::shared_ptr<const std::atomic<bool>> stopped)
{
    QElapsedTimer overall;
    overall.start();
    Owned<QTcpSocket> socket(new QTcpSocket);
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

    bool connected = co_await connectWithin(socket.get(), QStringLiteral("127.0.0.1"), port, limits.socksConnect);
    while (!connected && socket->error() == QAbstractSocket::ConnectionRefusedError
           && overall.elapsed() + refusedRetryMs < limits.refusedFor.count() && !(stopped && stopped->load())) {
        socket->abort();
        co_await QCoro::sleepFor(std::chrono::milliseconds(refusedRetryMs));
        connected = co_await connectWithin(socket.get(), QStringLiteral("127.0.0.1"), port, limits.socksConnect);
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
    Owned<QNetworkAccessManager> client(new QNetworkAccessManager);
    client->setProxy(QNetworkProxy::NoProxy);
    client->setAutoDeleteReplies(false);
    QElapsedTimer overall;
    overall.start();

    auto once = [&]() -> QCoro::Task<int> {
        QNetworkRequest request{QUrl(url)};
        request.setTransferTimeout(int(limits.httpConnect.count()));
        QElapsedTimer watch;
        watch.start();
        Owned<QNetworkReply> reply(client->get(request));
        // The whole probe of one host has one limit.
        Owned<QTimer> limit(new QTimer);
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
    Owned<QTcpSocket> socket(new QTcpSocket);
    QElapsedTimer watch;
    watch.start();
    const bool connected = co_await connectWithin(socket.get(), host, port, limit);
    const qint64 ms = watch.elapsed();
    socket->abort();
    co_return (connected && ms < limit.count()) ? int(ms) : -1;
}

QCoro::Task<int> tcpPing(QString host, quint16 port, Limits limits)
{
    int best = -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        Owned<QTcpSocket> socket(new QTcpSocket);
        QElapsedTimer watch;
        watch.start();
        const bool connected = co_await connectWithin(socket.get(), host, port, limits.tcpConnect);
        const int ms = int(watch.elapsed());
        socket->abort();
        if (!connected) {
            if (attempt == 0)
                co_return -1;
            break;
        }
        best = best < 0 ? ms : std::min(best, ms);
    }
    co_return std::max(1, best);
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
