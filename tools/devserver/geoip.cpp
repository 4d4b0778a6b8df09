/*
 * Builds a protobuf message by hand, without a protobuf library. varint() and field() write the
 * wire format, cidr() and list() nest messages by passing finished bytes to field(), and
 * geoipData() joins the country lists that writeGeoip() puts on disk.
 */
#include "geoip.h"

#include <QFile>
#include <QHostAddress>

#include <utility>
#include <vector>

namespace devserver {

namespace {

// Writes seven bits per byte, lowest group first, with the top bit set while more follow. 300
// becomes AC 02: 300 & 0x7F is 0x2C, plus 0x80, then 300 >> 7 is 2.
void varint(QByteArray &out, quint64 value)
{
    while (value >= 0x80) {
        out.append(char((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

// Wire type 2 means length-delimited: tag, byte count, then the bytes. Field 1 gets tag 0x0A and
// field 2 gets 0x12.
void field(QByteArray &out, int number, const QByteArray &bytes)
{
    varint(out, quint64(number) << 3 | 2);
    varint(out, quint64(bytes.size()));
    out.append(bytes);
}

QByteArray cidr(const char *address, int prefix)
{
    const QHostAddress host(QString::fromLatin1(address));
    QByteArray ip;
    if (host.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 v4 = host.toIPv4Address();
        for (int shift = 24; shift >= 0; shift -= 8)
            ip.append(char((v4 >> shift) & 0xFF));
    } else {
        const Q_IPV6ADDR v6 = host.toIPv6Address();
        ip = QByteArray(reinterpret_cast<const char *>(v6.c), 16);
    }
    QByteArray out;
    field(out, 1, ip);
    // Wire type 0 marks a plain varint, so no length is written before the prefix.
    varint(out, 2 << 3 | 0);
    varint(out, quint64(prefix));
    return out;
}

QByteArray list(const char *code, const std::vector<std::pair<const char *, int>> &ranges)
{
    QByteArray out;
    field(out, 1, QByteArray(code));
    for (const auto &[address, prefix] : ranges)
        field(out, 2, cidr(address, prefix));
    return out;
}

} // namespace

QByteArray geoipData()
{
    QByteArray out;
    // Both lists use field number 1, which is how protobuf encodes a repeated field; appending
    // another such entry adds a list.
    field(out, 1,
          list("PRIVATE",
               {{"0.0.0.0", 8},
                {"10.0.0.0", 8},
                {"100.64.0.0", 10},
                {"127.0.0.0", 8},
                {"169.254.0.0", 16},
                {"172.16.0.0", 12},
                {"192.0.0.0", 24},
                {"192.168.0.0", 16},
                {"198.18.0.0", 15},
                {"224.0.0.0", 4},
                {"240.0.0.0", 4},
                {"::1", 128},
                {"fc00::", 7},
                {"fe80::", 10}}));
    // A sample of Iranian address space, enough for the bypass rule to load
    // and to be exercised.
    field(out, 1,
          list("IR",
               {{"2.144.0.0", 14},
                {"5.22.0.0", 17},
                {"5.160.0.0", 16},
                {"31.2.128.0", 17},
                {"37.98.0.0", 17},
                {"78.38.0.0", 15},
                {"79.127.0.0", 17},
                {"91.98.0.0", 15},
                {"185.55.224.0", 22},
                {"217.218.0.0", 15},
                {"2a01:5ec0::", 29}}));
    return out;
}

bool writeGeoip(const QString &path)
{
    QFile file(path);
    // Opening with WriteOnly empties an existing file first. A failed write returns -1 and so
    // gives false.
    return file.open(QIODevice::WriteOnly) && file.write(geoipData()) > 0;
}

} // namespace devserver
