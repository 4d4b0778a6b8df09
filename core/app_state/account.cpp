/*
 * Reads the backend's account object into typed values and builds the Persian texts for remaining
 * time and data usage from them. Getters pass a fallback for members that give no value, so an
 * incomplete answer still yields a usable account. The two text methods build on these getters and
 * bring negative amounts up to zero before showing them.
 */
#include "app_state/account.h"

#include "common/fa.h"

#include <algorithm>
#include <cmath>

namespace zorvik {

namespace {
constexpr double kMiB = 1048576.0;
constexpr qint64 kGiB = 1073741824;

// Rounds to the given number of decimals, halves away from zero, and writes
// it with exactly that many decimals.
QString fixed(double value, int decimals)
{
    // Rounding works on the magnitude and the sign is put back afterwards, so 2.5 gives 3 and -2.5
    // gives -3 at 0 decimals. With 2 decimals, 0.125 is scaled to 12.5, becomes 13 and is written
    // as 0.13.
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    const double rounded = std::copysign(std::floor(std::fabs(scaled) + 0.5), scaled) / scale;
    return QString::number(rounded, 'f', decimals);
}
} // namespace

// A value that is not an object is replaced by an empty one, so the getters can look up members
// without checking the type again.
Account::Account(Json object)
    : object_(object.is_object() ? std::move(object) : Json::object())
{
}

QString Account::username() const
{
    return json::textOr(object_, "username", QString());
}

bool Account::active() const
{
    return json::isTrue(object_, "active");
}

bool Account::isTrial() const
{
    return json::isTrue(object_, "is_trial");
}

bool Account::isVolume() const
{
    const Json *plan = json::member(object_, "plan_type");
    // The trial flag wins: a trial account on the volume plan does not count as a volume account.
    return plan && plan->is_string() && plan->get<std::string>() == "volume" && !isTrial();
}

qint64 Account::daysLeft() const
{
    // An answer that gives the seconds alone still has its whole days.
    const Json *days = json::member(object_, "days_left");
    // A days value that is present and not null is preferred. Otherwise 200000 seconds give 2
    // days, the rest being cut off, and a negative count gives 0.
    if ((!days || days->is_null()) && json::member(object_, "seconds_left"))
        return std::max<qint64>(0, secondsLeft()) / 86400;
    return json::wholeNumber(object_, "days_left", 0);
}

qint64 Account::secondsLeft() const
{
    return json::wholeNumber(object_, "seconds_left", 0);
}

qint64 Account::expireAt() const
{
    return json::wholeNumber(object_, "expire_at", 0);
}

qint64 Account::maxDevices() const
{
    return json::wholeNumber(object_, "max_devices", 1);
}

const Json *Account::usage() const
{
    // The pointer refers to data inside object_, so it must not be kept longer than this Account.
    // Null covers both a missing usage and one of the wrong type.
    const Json *value = json::member(object_, "usage");
    return value && value->is_object() ? value : nullptr;
}

bool Account::hasUsage() const
{
    return usage() != nullptr;
}

qint64 Account::usedBytes() const
{
    const Json *u = usage();
    return u ? json::wholeNumber(*u, "used", 0) : 0;
}

qint64 Account::limitBytes() const
{
    const Json *u = usage();
    return u ? json::wholeNumber(*u, "limit", 0) : 0;
}

bool Account::limited() const
{
    const Json *u = usage();
    return u && json::isTrue(*u, "limited");
}

bool Account::telegramLinked() const
{
    return json::isTrue(object_, "telegram_linked");
}

QString Account::remainingText() const
{
    if (!active())
        return QStringLiteral("منقضی شده");
    const qint64 seconds = secondsLeft();
    if (seconds > 86399)
        return fa(std::max<qint64>(0, daysLeft())) + QStringLiteral(" روز دیگر");
    // Time already past is none left, never a negative count.
    const qint64 hours = seconds > 0 ? seconds / 3600 + (seconds % 3600 != 0) : 0;
    // Hours are rounded up, so a running account does not show zero: 1 second gives 1 hour, 3601
    // seconds give 2 and 86399 give 24. From 86400 on, the days above are shown instead.
    return fa(hours) + QStringLiteral(" ساعت دیگر");
}

QString Account::formatGiB(double gib)
{
    int decimals = 2;
    // The decimals are chosen from the value before rounding, so 9.96 still gets one decimal and
    // shows as 10.0, while 12.5 shows as 13.
    if (std::fabs(gib) >= 10.0)
        decimals = 0;
    else if (std::fabs(gib) >= 0.1 || gib == 0.0)
        decimals = 1;
    return fa(fixed(gib, decimals));
}

QString Account::usageText() const
{
    const qint64 limit = limitBytes();
    const qint64 used = std::max<qint64>(0, usedBytes());
    // Below a limit of 1 GiB both numbers are whole MiB: 104857600 bytes used of 536870912 show as
    // 100 / 512.
    if (limit > 0 && limit < kGiB)
        return fa(fixed(used / kMiB, 0)) + QStringLiteral(" / ") + fa(fixed(limit / kMiB, 0)) + QStringLiteral(" مگ");
    // A limit of zero or less means there is nothing to compare with, so the used amount stands
    // alone.
    if (limit <= 0)
        return formatGiB(double(used) / double(kGiB)) + QStringLiteral(" گیگ");
    return formatGiB(double(used) / double(kGiB)) + QStringLiteral(" / ") + formatGiB(double(limit) / double(kGiB))
        + QStringLiteral(" گیگ");
}

} // namespace zorvik
