#pragma once

#include "common/json.h"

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

// Parses an array of group objects. Throws CatalogueFormatError when a value
// has the wrong JSON type; a null or absent array gives an empty list.
QList<CountryGroup> parseGroups(const Json *groups);

struct CatalogueFormatError : std::exception {
    const char *what() const noexcept override { return "catalogue of the wrong shape"; }
};

} // namespace zorvik
