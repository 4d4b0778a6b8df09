#pragma once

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
};

} // namespace zorvik
