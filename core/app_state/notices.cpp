// Announcements, unread counters, the app configuration and its switches.
#include "app_state/app_state.h"

#include "api/endpoints.h"

#include <QDateTime>
#include <QDebug>

namespace zorvik {

// Builds the new list aside and swaps it in only once the whole answer has been read, so a bad
// shape neither changes announcements_ nor notifies. Absent or null items count as a valid empty
// list and clear the old one.
QCoro::Task<void> AppState::loadAnnouncements()
{
    try {
        const Json response = co_await api_->get(endpoints::announcements);
        QList<Announcement> items;
        const Json *list = json::member(response, "items");
        if (list && !list->is_null()) {
            if (!list->is_array())
                co_return;
            for (const Json &element : *list) {
                const std::optional<Announcement> item = Announcement::fromJson(element);
                if (!item)
                    co_return; // one bad item: keep the old list
                items.append(*item);
            }
        }
        announcements_ = items;
        notify();
    } catch (const ApiException &) {
        // Background load: the old list stays, silently.
    }
}

// Unread means an id above seenAnnouncementId_. The ids keep the list's order, and a repeated id
// is given once.
QList<qint64> AppState::unreadIds() const
{
    QList<qint64> ids;
    for (const Announcement &item : announcements_)
        if (item.id > seenAnnouncementId_ && !ids.contains(item.id))
            ids.append(item.id);
    return ids;
}

int AppState::unreadAnnouncements() const
{
    int count = 0;
    for (const Announcement &item : announcements_)
        if (item.id > seenAnnouncementId_)
            ++count;
    return count;
}

// Picks the highest unread id, so the list need not be sorted. Between equal ids the first one
// stays.
std::optional<Announcement> AppState::latestUnread() const
{
    std::optional<Announcement> best;
    for (const Announcement &item : announcements_)
        if (item.id > seenAnnouncementId_ && (!best || item.id > best->id))
            best = item;
    return best;
}

// The mark only moves up: with a mark of 7 and ids 5 and 9 it becomes 9, while with ids 5 and 6
// nothing is stored and nobody is notified. An empty list gives 0 and so never lowers a positive
// mark.
void AppState::markAnnouncementsSeen()
{
    qint64 highest = 0;
    for (const Announcement &item : announcements_)
        highest = std::max(highest, item.id);
    if (seenAnnouncementId_ >= highest)
        return;
    seenAnnouncementId_ = highest;
    settings().set(settings::seenAnnouncement, highest);
    notify();
}

// Without an account no request is made and the counter is left as it is.
QCoro::Task<void> AppState::loadSupportUnread()
{
    if (!account_)
        co_return;
    try {
        const Json response = co_await api_->get(endpoints::supportUnread);
        const qint64 unread = json::wholeNumber(response, "unread", 0);
        // Since this is polled, listeners are told only when the number has changed.
        if (unread != supportUnread_) {
            supportUnread_ = unread;
            notify();
        }
    } catch (const ApiException &) {
        // Polled in the background: failures are ignored.
    }
}

void AppState::clearSupportUnread()
{
    if (supportUnread_ == 0)
        return;
    supportUnread_ = 0;
    notify();
}

// Gives the badge text while the promotion is enabled and not past its end. The caller may pass
// the time in seconds since the epoch; otherwise the current time is used.
std::optional<QString> AppState::promoBadge(std::optional<qint64> nowSeconds) const
{
    const Json *promo = json::member(appConfig_, "promo");
    if (!promo || !promo->is_object() || !json::isTrue(*promo, "enabled"))
        return std::nullopt;
    const Json *until = json::member(*promo, "until");
    const qint64 now = nowSeconds.value_or(QDateTime::currentSecsSinceEpoch());
    // The end itself still counts: with until 100 the badge shows at 100 and is gone at 101. An
    // until that is missing or not a number sets no limit.
    if (until && until->is_number() && double(now) > until->get<double>())
        return std::nullopt;
    const QString badge = json::textOr(*promo, "badge", QString()).trimmed();
    // The text was trimmed above, so a badge made only of spaces counts as none.
    if (badge.isEmpty())
        return std::nullopt;
    return badge;
}

// A referral section that is missing or not an object counts as switched off.
bool AppState::referralEnabled() const
{
    const Json *referral = json::member(appConfig_, "referral");
    return referral && referral->is_object() && json::isTrue(*referral, "enabled");
}

bool AppState::campaignsEnabled() const
{
    const Json *campaigns = json::member(appConfig_, "campaigns");
    return campaigns && campaigns->is_object() && json::isTrue(*campaigns, "enabled");
}

qint64 AppState::campaignsCount() const
{
    const Json *campaigns = json::member(appConfig_, "campaigns");
    if (!campaigns || !campaigns->is_object())
        return 0;
    return json::wholeNumber(*campaigns, "count", 0);
}

QCoro::Task<void> AppState::loadAppConfig()
{
    try {
        const Json config = co_await api_->get(endpoints::appConfig(platform_, version_));
        applyAppConfig(config);
    } catch (const ApiException &) {
        // The previous configuration stays.
    }
}

// Replaces the configuration whole, with no merging of old keys. The getters here read appConfig_
// at each call, so notifying is enough for listeners to see the new values.
void AppState::applyAppConfig(const Json &config)
{
    appConfig_ = config;
    notify();
}

// Compares part by part as numbers and returns -1, 0 or 1, so "1.10" is above "1.9". Missing parts
// and parts that are not numbers count as 0: "1.2" equals "1.2.0", and "1.x" equals "1.0".
int AppState::compareVersions(const QString &a, const QString &b)
{
    const QStringList left = a.split(u'.');
    const QStringList right = b.split(u'.');
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        bool ok = false;
        qint64 x = i < left.size() ? left[i].toLongLong(&ok) : 0;
        if (!ok)
            x = 0;
        qint64 y = i < right.size() ? right[i].toLongLong(&ok) : 0;
        if (!ok)
            y = 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// A version equal to min_version is still accepted. The fallback "0" keeps a configuration without
// the key from forcing an update on ordinary versions.
bool AppState::mustUpdate() const
{
    return compareVersions(version_, json::textOr(appConfig_, "min_version", QStringLiteral("0"))) < 0;
}

// True only when latest_version is strictly higher, so the newest version is offered nothing.
bool AppState::canUpdate() const
{
    return compareVersions(version_, json::textOr(appConfig_, "latest_version", QStringLiteral("0"))) < 0;
}

// Gives the link only when download is an object whose windows entry is a non-empty string;
// otherwise there is no value.
std::optional<QString> AppState::downloadUrl() const
{
    const Json *download = json::member(appConfig_, "download");
    if (!download || !download->is_object())
        return std::nullopt;
    const Json *windows = json::member(*download, "windows");
    if (!windows || !windows->is_string() || windows->get<std::string>().empty())
        return std::nullopt;
    return toQString(windows->get<std::string>());
}

} // namespace zorvik
