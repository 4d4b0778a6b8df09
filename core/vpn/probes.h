#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <chrono>
#include <memory>

class QTcpSocket;

namespace zorvik::probes {

// Limits of the probes; tests shorten them, the defaults are the product's.
struct Limits {
    std::chrono::milliseconds socksConnect{3000};
    std::chrono::milliseconds socksWait{11000}; // overall, while waiting for bytes
    std::chrono::milliseconds perHost{12000};   // one host of probe()
    std::chrono::milliseconds httpConnect{6000};
    std::chrono::milliseconds tcpConnect{4000};
    // socksProbe: while the port refuses the connection, try again every
    // few milliseconds for this long (a core that is still opening its
    // ports); 0 fails at once.
    std::chrono::milliseconds refusedFor{0};
};

// Two GETs of "/generate_204" through a local SOCKS5 port on one
// connection; the second one's milliseconds (at least 1), or -1. A refused
// port is tried again for limits.refusedFor, unless `stopped` is set.
QCoro::Task<int> socksProbe(quint16 port, QString host, Limits limits = {},
                            std::shared_ptr<const std::atomic<bool>> stopped = {});

// Two direct GETs of a URL on one client; the second one's milliseconds
// (which may be 0) when both gave 204, or -1.
QCoro::Task<int> httpProbe(QString url, Limits limits = {});

// TCP connect time, the better of two attempts (at least 1), or -1.
QCoro::Task<int> tcpPing(QString host, quint16 port, Limits limits = {});

// Until the socket's state changes or data arrive on it, at most `limitMs`
// (resumed through a timer, never inside the socket's own signal).
QCoro::Task<void> socketChange(const QTcpSocket *socket, qint64 limitMs);

// One TCP connection, timed from the socket's own signals: its
// milliseconds, or -1 when it was refused or not made within the limit.
QCoro::Task<int> connectTime(QString host, quint16 port, std::chrono::milliseconds limit);

// The live tunnel: through the SOCKS port in proxy-only mode, directly in
// full-tunnel mode; the first host that gives more than 0 ms, else -1.
QCoro::Task<int> probe(bool fullTunnel, QStringList checkHosts, quint16 socksPort, Limits limits = {});

} // namespace zorvik::probes
