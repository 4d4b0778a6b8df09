#pragma once

#include "common/json.h"

#include <QString>

#include <optional>

namespace zorvik {

// One news item.
struct Announcement {
    qint64 id = 0;
    QString title;
    QString body;
    std::optional<QString> link;
    bool pinned = false;
    qint64 createdAt = 0; // Unix time in seconds

    // From an announcement object; nothing when the value is not an object.
    static std::optional<Announcement> fromJson(const Json &object);

    // The item's age in Persian, as of the given Unix time (now by default).
    QString ago(std::optional<qint64> nowSeconds = std::nullopt) const;
};

} // namespace zorvik
