#pragma once

#include <QByteArray>
#include <QString>

namespace devserver {

// A small geoip.dat (the proxy core's protobuf GeoIPList) holding the two
// lists the client's routing names: "private" and "ir".
QByteArray geoipData();
bool writeGeoip(const QString &path);

} // namespace devserver
