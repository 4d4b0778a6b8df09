#pragma once

#include "common/json.h"

#include <QMetaType>
#include <QString>

namespace zorvik {

// Read-only view over the backend's account object. Every getter is worked
// out from the object on each call; an update makes a new Account.
class Account {
    Q_GADGET
    Q_PROPERTY(QString username READ username CONSTANT)
    Q_PROPERTY(bool active READ active CONSTANT)
    Q_PROPERTY(bool isTrial READ isTrial CONSTANT)
    Q_PROPERTY(bool isVolume READ isVolume CONSTANT)
    Q_PROPERTY(qint64 daysLeft READ daysLeft CONSTANT)
    Q_PROPERTY(qint64 secondsLeft READ secondsLeft CONSTANT)
    Q_PROPERTY(qint64 expireAt READ expireAt CONSTANT)
    Q_PROPERTY(qint64 maxDevices READ maxDevices CONSTANT)
    Q_PROPERTY(bool hasUsage READ hasUsage CONSTANT)
    Q_PROPERTY(qint64 usedBytes READ usedBytes CONSTANT)
    Q_PROPERTY(qint64 limitBytes READ limitBytes CONSTANT)
    Q_PROPERTY(bool limited READ limited CONSTANT)
    Q_PROPERTY(bool telegramLinked READ telegramLinked CONSTANT)
    Q_PROPERTY(QString remainingText READ remainingText CONSTANT)
    Q_PROPERTY(QString usageText READ usageText CONSTANT)
public:
    Account() = default;
    explicit Account(Json object);

    const Json &object() const { return object_; }

    QString username() const;
    bool active() const;
    bool isTrial() const;
    bool isVolume() const;
    qint64 daysLeft() const;
    qint64 secondsLeft() const;
    qint64 expireAt() const;
    qint64 maxDevices() const;
    bool hasUsage() const;
    qint64 usedBytes() const;
    qint64 limitBytes() const;
    bool limited() const;
    bool telegramLinked() const;
    QString remainingText() const;
    QString usageText() const;

    // The GiB number rule of usageText: 0 decimals from 10 on, 1 from 0.1 on
    // (and for exactly 0), 2 below; halves rounded away from zero.
    static QString formatGiB(double gib);

    bool operator==(const Account &other) const { return object_ == other.object_; }

private:
    const Json *usage() const;
    Json object_ = Json::object();
};

} // namespace zorvik

Q_DECLARE_METATYPE(zorvik::Account)
