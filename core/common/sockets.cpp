#include "common/sockets.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>

namespace zorvik::sockets {

QCoro::Task<bool> connectWithin(QTcpSocket *socket, const QString &host, quint16 port, std::chrono::milliseconds limit,
                                bool *refused)
{
    if (refused)
        *refused = false;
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
    if (done && connected && socket->state() == QAbstractSocket::ConnectedState) {
        // A loopback port nobody listens on in the range the system picks
        // local ports from: now and then the kernel picks that very port
        // for this socket, which then "connects" to itself and hears its
        // own bytes. Nobody is there: refused.
        if (socket->localPort() != socket->peerPort() || socket->localAddress() != socket->peerAddress())
            co_return true;
        socket->abort();
        if (refused)
            *refused = true;
        co_return false;
    }
    if (refused)
        *refused = socket->error() == QAbstractSocket::ConnectionRefusedError;
    co_return false;
}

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

QCoro::Task<int> tcpPing(QString host, quint16 port, std::chrono::milliseconds connectLimit)
{
    int best = -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        Owned<QTcpSocket> socket(new QTcpSocket);
        QElapsedTimer watch;
        watch.start();
        const bool connected = co_await connectWithin(socket.get(), host, port, connectLimit);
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

} // namespace zorvik::sockets
