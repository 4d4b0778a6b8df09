#pragma once

#include <QByteArray>
#include <QCache>
#include <QSize>
#include <QString>

#include <optional>

namespace zorvik {

// Pictures of the support chat downloaded during this run, so that a chat
// opened again shows them without a request. One user's only (another
// sign-in empties it), and bounded: the least recently used go first once
// the pictures held pass the budget.
class SupportPictures {
public:
    struct Picture {
        QByteArray bytes;
        QSize size; // as the file says; empty when it is no picture
    };

    static SupportPictures &instance();

    // Makes the cache the given user's: another user's pictures go.
    void setOwner(const QString &owner);
    const QString &owner() const { return owner_; }
    std::optional<Picture> find(qint64 id);
    // Keeps the bytes under the message id; the picture's size is read
    // from them (no decoding).
    Picture insert(qint64 id, QByteArray bytes);
    void clear();

    qint64 budget() const { return cache_.maxCost(); }
    void setBudget(qint64 bytes) { cache_.setMaxCost(bytes); }
    qint64 held() const { return cache_.totalCost(); }

    static constexpr qint64 kDefaultBudget = 48 * 1024 * 1024;

private:
    SupportPictures();
    QString owner_;
    QCache<qint64, Picture> cache_;
};

} // namespace zorvik
