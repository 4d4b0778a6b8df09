/*
 * Builds a news item from a backend object, with defaults for absent members, and words its age in
 * Persian.
 */
#include "app_state/announcement.h"

#include "common/fa.h"

#include <QDateTime>

namespace zorvik {

std::optional<Announcement> Announcement::fromJson(const Json &object)
{
    if (!object.is_object())
        return std::nullopt;
    Announcement item;
    item.id = json::wholeNumber(object, "id", 0);
    item.title = json::textOr(object, "title", QString());
    item.body = json::textOr(object, "body", QString());
    const Json *link = json::member(object, "link");
    // An empty link counts as none, so a set link always has text.
    if (link && link->is_string() && !link->get<std::string>().empty())
        item.link = toQString(link->get<std::string>());
    const Json *pinned = json::member(object, "pinned");
    // Accepts true or a number equal to 1; the string "1" does not pin the item.
    item.pinned = pinned
        && ((pinned->is_boolean() && pinned->get<bool>()) || (pinned->is_number() && pinned->get<double>() == 1.0));
    item.createdAt = json::wholeNumber(object, "created_at", 0);
    return item;
}

QString Announcement::ago(std::optional<qint64> nowSeconds) const
{
    const qint64 now = nowSeconds.value_or(QDateTime::currentSecsSinceEpoch());
    const qint64 s = now - createdAt;
    // A creation time in the future gives a negative age and reads as just now, as does anything
    // up to 119 seconds. Minutes therefore start at 2.
    if (s < 3600) {
        if (s <= 119)
            return QStringLiteral("همین الان");
        return fa(s / 60) + QStringLiteral(" دقیقه پیش");
    }
    if (s < 86400)
        return fa(s / 3600) + QStringLiteral(" ساعت پیش");
    // A month is taken as 30 days: 2591999 seconds still give 29 days, and 45 days give 1 month.
    if (s > 2591999)
        return fa(s / 2592000) + QStringLiteral(" ماه پیش");
    return fa(s / 86400) + QStringLiteral(" روز پیش");
}

} // namespace zorvik
