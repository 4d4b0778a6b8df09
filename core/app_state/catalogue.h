#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace zorvik {

// One server location of the catalogue.
struct Server {
    QString id;
    std::optional<QString> host; // for the reachability test
    std::optional<qint64> port;
    bool locked = false;
    QString name;
    QString desc;
    QString country;
    QString countryName;
};

// The servers of one country, in the order received.
struct CountryGroup {
    QString country;
    QString countryName;
    QList<Server> servers;
};

} // namespace zorvik
