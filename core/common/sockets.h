#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class QTcpSocket;

// TCP connections with limits, for the probes of the tunnel and the check
// that the core's proxy port is open. Every wait resumes through a timer,
// never inside a socket's own signal.
namespace zorvik::sockets {

// Objects that a resumed coroutine may be inside the signal of go later.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};
template <typename T>
using Owned = std::unique_ptr<T, DeleteLater>;

// Connects with a limit. A refused connection fails at once, unlike a wait
// for the connected signal alone, and so does a socket that connected to
// itself (its own port was the one asked for); `refused` says which of
// the failures it was. Unbuffered (a thousand probes run at once).
QCoro::Task<bool> connectWithin(QTcpSocket *socket, const QString &host, quint16 port, std::chrono::milliseconds limit,
                                bool *refused = nullptr);

// Until the socket's state changes or data arrive on it, at most `limitMs`.
QCoro::Task<void> socketChange(const QTcpSocket *socket, qint64 limitMs);

// One TCP connection, timed from the socket's own signals: its
// milliseconds, or -1 when it was refused or not made within the limit.
QCoro::Task<int> connectTime(QString host, quint16 port, std::chrono::milliseconds limit);

// TCP connect time, the better of two attempts (at least 1), or -1 (the
// first attempt failing is enough for that).
QCoro::Task<int> tcpPing(QString host, quint16 port, std::chrono::milliseconds connectLimit);

} // namespace zorvik::sockets
