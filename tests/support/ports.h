#pragma once

#include <QTcpServer>

// A loopback port that was free a moment ago (and is closed again).
inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A loopback port nothing listens on: connections are refused.
inline quint16 closedPort()
{
    return freePort();
}
