/*
 * Turns the backend's campaigns answer into texts, card rows and history rows, and runs the
 * requests around it. loadTask() stores the raw JSON in data_ and the decoded referral in
 * referral_; update() then rebuilds both lists from data_ and has areas_ look at the watched
 * values again. Getters such as totalText() and nextReward() work from data_ at each call instead
 * of keeping a result. Ends are judged by now(), the local clock shifted by the backend's offset.
 * The ticker redraws countdowns and asks for a new answer when an end passes. The coroutines hold
 * a guarded pointer, as the model may be destroyed while they wait.
 */
#include "campaigns_model.h"

#include "destinations.h"
#include "model_context.h"
#include "sharing.h"
#include "user_action.h"

#include "api/api.h"
#include "api/endpoints.h"
#include "app_state/app_state.h"
#include "common/fa.h"

#include <QDateTime>

#include <cmath>

namespace zorvik {

using namespace Qt::StringLiterals;

namespace {

// A null object, a missing key or a value that is no array gives an empty array. Entries that are
// not objects are dropped, so callers can read fields without checking the entry's type first.
Json objectsIn(const Json *object, const char *key)
{
    Json out = Json::array();
    const Json *list = object ? json::member(*object, key) : nullptr;
    if (list && list->is_array())
        for (const Json &entry : *list)
            if (entry.is_object())
                out.push_back(entry);
    return out;
}

// The fallback covers a missing key and a value of another type; a string that is present but
// empty is returned as it is.
QString textOf(const Json &object, const char *key, const QString &fallback = {})
{
    const Json *value = json::member(object, key);
    return value && value->is_string() ? toQString(value->get<std::string>()) : fallback;
}

double numberOf(const Json &object, const char *key)
{
    const Json *value = json::member(object, key);
    return value && value->is_number() ? value->get<double>() : 0.0;
}

// Rounded to two decimals (0.1 + 0.2 is 0.3), whole numbers without any.
QString volumeText(double gb)
{
    const double rounded = std::round(gb * 100.0) / 100.0;
    if (rounded == std::round(rounded))
        return fa(qint64(rounded));
    // Two decimals are written and trailing zeros cut: 1.5 becomes "1.50", then "1.5". Whole
    // numbers have already returned, so the cutting stops before the decimal point.
    QString text = QString::number(rounded, 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    return fa(text);
}

bool isDone(const Json &c)
{
    return json::isTrue(c, "done");
}

// Done wins over sold out, so a campaign carrying both flags counts as done.
bool isSoldOut(const Json &c)
{
    return json::isTrue(c, "sold_out") && !isDone(c);
}

bool isInvitation(const Json &c)
{
    return textOf(c, "kind") == "referral"_L1;
}

// Keeps progress between 0 and need, so 5 of 3 shows as 3. The inner max stops a negative need
// from putting the upper bound below the lower one, which std::clamp does not allow.
qint64 shownProgress(const Json &c)
{
    const qint64 need = json::wholeNumber(c, "need", 1);
    return std::clamp<qint64>(json::wholeNumber(c, "progress", 0), 0, std::max<qint64>(need, 0));
}

double fractionOf(qint64 value, qint64 max)
{
    if (max <= 0)
        return 0.0;
    return std::clamp(double(value) / double(max), 0.0, 1.0);
}

} // namespace

QVariant CampaignCard::value(int role) const
{
    switch (Role(role)) {
    case LookRole: return look;
    case TitleRole: return title;
    case RuleRole: return rule;
    case RewardRole: return reward;
    case BodyRole: return body;
    case ProgressRole: return progress;
    case FractionRole: return fraction;
    case TimeLeftRole: return timeLeft;
    case PlacesRole: return places;
    case PictureRole: return picture;
    }
    return {};
}

// A new role needs its name here and its case in value(); a role without a case yields an invalid
// QVariant.
QHash<int, QByteArray> CampaignCard::roleNames()
{
    return {{LookRole, "look"},     {TitleRole, "title"},       {RuleRole, "rule"},         {RewardRole, "reward"},
            {BodyRole, "body"},     {ProgressRole, "progress"}, {FractionRole, "fraction"}, {TimeLeftRole, "timeLeft"},
            {PlacesRole, "places"}, {PictureRole, "picture"}};
}

QVariant WonRow::value(int role) const
{
    switch (Role(role)) {
    case TitleRole: return title;
    case DateRole: return date;
    case GiftRole: return gift;
    }
    return {};
}

QHash<int, QByteArray> WonRow::roleNames()
{
    return {{TitleRole, "title"}, {DateRole, "date"}, {GiftRole, "gift"}};
}

// Takes the state from ModelContext. If that is null, load(), apply() and buy() return without
// doing anything.
CampaignsModel::CampaignsModel(QObject *parent)
    : QObject(parent)
    , state_(ModelContext::state())
{
    attach();
}

CampaignsModel::CampaignsModel(AppState &state, QObject *parent)
    : QObject(parent)
    , state_(&state)
{
    attach();
}

// Shared by both constructors. local_ has to be set before anything calls now(). Each areas_ entry
// pairs the values behind one group of properties with the signal those properties name in NOTIFY,
// so a property added to a group belongs in its list too.
void CampaignsModel::attach()
{
    local_ = [] { return QDateTime::currentSecsSinceEpoch(); };
    ticker_.setInterval(1000);
    connect(&ticker_, &QTimer::timeout, this, &CampaignsModel::tick);
    areas_.add(
        [this] {
            return QVariantList{int(body()), errorText(), busy_, shown_};
        },
        [this] { Q_EMIT viewChanged(); });
    areas_.add(
        [this] {
            return QVariantList{totalText(),    totalHasVolume(), nextRewardShown(),
                                nextProgress(), nextFraction(),   nextReward()};
        },
        [this] { Q_EMIT summaryChanged(); });
    areas_.add(
        [this] {
            return QVariantList{myCode(), inviteStats(), canApply()};
        },
        [this] { Q_EMIT referralChanged(); });
}

// The offset from the last answer is kept, so now() shifts along with the new clock until the next
// load.
void CampaignsModel::setClock(std::function<qint64()> localSeconds)
{
    local_ = std::move(localSeconds);
    update();
}

// A backend time of 1000 received at local 940 gives an offset of 60, so local 950 reads as 1010.
// Until an answer brings a time the offset is 0.
qint64 CampaignsModel::now() const
{
    return local_() + clockOffset_;
}

// --- Texts ---

QString CampaignsModel::left(qint64 endAt, qint64 now)
{
    // 93784 seconds split into 1 day and 7384 seconds and show as 1 day and 2 hours; 7384 seconds
    // alone show as 02:03:04. Less than one second left counts as over.
    const qint64 secs = endAt - now;
    if (secs < 1)
        return u"تمام شد"_s;
    const qint64 days = secs / 86400;
    const qint64 rest = secs % 86400;
    const qint64 hours = rest / 3600;
    if (days > 0)
        return fa(days) + u" روز و "_s + fa(hours) + u" ساعت"_s;
    return fa(QStringLiteral("%1:%2:%3")
                  .arg(hours, 2, 10, QLatin1Char('0'))
                  .arg((rest % 3600) / 60, 2, 10, QLatin1Char('0'))
                  .arg(rest % 60, 2, 10, QLatin1Char('0')));
}

// A time of zero or less gives an empty text. 90000 seconds ago reads as 1 day ago and 7200 as 2
// hours ago. Under an hour reads as just now, and so does a time ahead of now, whose elapsed value
// is negative.
QString CampaignsModel::date(qint64 at, qint64 now)
{
    if (at < 1)
        return {};
    const qint64 elapsed = now - at;
    if (elapsed >= 86400)
        return fa(elapsed / 86400) + u" روز پیش"_s;
    if (elapsed < 3600)
        return u"همین الان"_s;
    return fa(elapsed / 3600) + u" ساعت پیش"_s;
}

// The volume is tested after rounding to two decimals, so 0.004 adds no part instead of showing as
// 0. With neither part the result is a zero, not an empty text.
QString CampaignsModel::giftText(qint64 days, double gb)
{
    QStringList parts;
    if (days > 0)
        parts << fa(days) + u" روز"_s;
    if (std::round(gb * 100.0) / 100.0 > 0)
        parts << volumeText(gb) + u" گیگ"_s;
    return parts.isEmpty() ? fa(qint64(0)) : parts.join(u" + "_s);
}

QString CampaignsModel::shortReward(const Json &campaign)
{
    const qint64 days = json::wholeNumber(campaign, "reward_days", 0);
    const double gb = numberOf(campaign, "reward_gb");
    if (gb > 0)
        return giftText(days, gb);
    if (days <= 0) {
        // Neither days nor volume: the reward in its own words, never
        // "0 days free".
        return textOf(campaign, "reward_text");
    }
    // Whole multiples of 30 are told in months: 60 days become 2 months, while 45 stay 45 days.
    if (days < 30 || days % 30 != 0)
        return fa(days) + u" روز رایگان"_s;
    return fa(days / 30) + u" ماه رایگان"_s;
}

// --- Data ---

Json CampaignsModel::items() const
{
    return data_ ? objectsIn(&*data_, "items") : Json::array();
}

Json CampaignsModel::won() const
{
    return data_ ? objectsIn(&*data_, "won") : Json::array();
}

// Takes the first open invitation in the answer's order; an end_at of 0 means it has no end. The
// campaign is returned by value because items() builds a temporary array that is gone after the
// loop.
std::optional<Json> CampaignsModel::nextCampaign() const
{
    const qint64 t = now();
    for (const Json &c : items()) {
        const qint64 endAt = json::wholeNumber(c, "end_at", 0);
        if (isInvitation(c) && !isDone(c) && !isSoldOut(c) && !(endAt > 0 && endAt <= t))
            return c;
    }
    return std::nullopt;
}

// Data wins over an error: a failed reload leaves the earlier content in place, and LoadError
// appears only while no answer has been stored.
CampaignsModel::Body CampaignsModel::body() const
{
    if (data_)
        return Body::Content;
    return error_ ? Body::LoadError : Body::Loading;
}

// Volumes are added before rounding: three rewards of 0.004 make 0.012, which counts as 0.01.
// Without volume the result is the bare number of days, with no unit. totalHasVolume() makes the
// same test and so tells which form this is.
QString CampaignsModel::totalText() const
{
    qint64 days = 0;
    double gb = 0;
    for (const Json &w : won()) {
        days += json::wholeNumber(w, "days", 0);
        gb += numberOf(w, "gb");
    }
    if (std::round(gb * 100.0) / 100.0 > 0)
        return giftText(days, gb);
    return fa(days);
}

bool CampaignsModel::totalHasVolume() const
{
    double gb = 0;
    for (const Json &w : won())
        gb += numberOf(w, "gb");
    return std::round(gb * 100.0) / 100.0 > 0;
}

QString CampaignsModel::nextProgress() const
{
    const std::optional<Json> c = nextCampaign();
    if (!c)
        return {};
    return progressText(shownProgress(*c), json::wholeNumber(*c, "need", 1));
}

QString CampaignsModel::progressText(qint64 done, qint64 need)
{
    // A right-to-left mark first: the line has no letter to set its
    // direction.
    return u"\u200F"_s + fa(done) + u" / "_s + fa(need);
}

double CampaignsModel::nextFraction() const
{
    const std::optional<Json> c = nextCampaign();
    return c ? fractionOf(shownProgress(*c), json::wholeNumber(*c, "need", 1)) : 0.0;
}

QString CampaignsModel::nextReward() const
{
    const std::optional<Json> c = nextCampaign();
    return c ? shortReward(*c) : QString();
}

QString CampaignsModel::myCode() const
{
    return ref().code;
}

QString CampaignsModel::inviteStats() const
{
    return fa(ref().invited) + u" دعوت • "_s + fa(ref().purchased) + u" خرید"_s;
}

bool CampaignsModel::canApply() const
{
    return ref().canApply;
}

// Works from data_ as it stands; before the first answer both lists come out empty. The time is
// read once, so all cards are judged against the same second.
void CampaignsModel::update()
{
    const qint64 t = now();
    QList<CampaignCard> cards;
    int index = 0;
    for (const Json &c : items()) {
        CampaignCard card;
        // The position in front keeps keys apart when two campaigns share a title: 0/A and 1/A.
        card.key = QString::number(index++) + u'/' + textOf(c, "title");
        const bool invitation = isInvitation(c);
        // One whose end has passed offers nothing any more, whatever the
        // last answer said: it reads as finished until the backend's next.
        const qint64 ends = json::wholeNumber(c, "end_at", 0);
        const bool ended = ends > 0 && ends <= t;
        // The order of the tests matters: done beats ended, and ended beats the kind, so an
        // expired invitation loses its body, progress and places.
        card.look = isDone(c)       ? CampaignCard::Done
            : isSoldOut(c) || ended ? CampaignCard::SoldOut
            : invitation            ? CampaignCard::OpenInvitation
                                    : CampaignCard::SpecialOffer;
        card.title = textOf(c, "title");
        card.rule = textOf(c, "rule_text");
        card.reward = textOf(c, "reward_text");
        const bool open = card.look == CampaignCard::OpenInvitation || card.look == CampaignCard::SpecialOffer;
        if (open)
            card.body = textOf(c, "body").trimmed();
        if (card.look == CampaignCard::OpenInvitation) {
            const qint64 need = json::wholeNumber(c, "need", 1);
            card.progress = fa(shownProgress(c)) + u" از "_s + fa(need);
            card.fraction = fractionOf(shownProgress(c), need);
        }
        const qint64 endAt = json::wholeNumber(c, "end_at", 0);
        // Running, or ended but neither done nor sold out ("تمام شد").
        if ((open && endAt > 0) || (ended && !isDone(c) && !isSoldOut(c)))
            card.timeLeft = u"مانده: "_s + left(endAt, t);
        // The type test tells a missing count from a count of 0: the first shows nothing, the
        // second shows zero places.
        const Json *placesLeft = json::member(c, "slots_left");
        if (open && placesLeft && placesLeft->is_number())
            card.places = fa(json::wholeNumber(c, "slots_left", 0)) + u" جای خالی"_s;
        // A sold-out invitation keeps its chest; only being done changes the picture.
        card.picture = card.look == CampaignCard::Done ? u"crown"_s : invitation ? u"chest"_s : u"rocket"_s;
        cards << card;
    }
    cards_.assign(cards);
    QList<WonRow> rows;
    index = 0;
    for (const Json &w : won()) {
        WonRow row;
        row.key = QString::number(index++);
        row.title = textOf(w, "title", u"طرح"_s);
        row.date = date(json::wholeNumber(w, "at", 0), local_());
        row.gift = giftText(json::wholeNumber(w, "days", 0), numberOf(w, "gb"));
        rows << row;
    }
    history_.assign(rows);
    areas_.update();
}

// The map keys are the names from WonRow::roleNames(), so a snapshot entry and a live row are read
// by the same names.
QVariantList CampaignsModel::historySnapshot() const
{
    QVariantList out;
    for (const WonRow &row : history_.rows())
        out << QVariantMap{{u"title"_s, row.title}, {u"date"_s, row.date}, {u"gift"_s, row.gift}};
    return out;
}

// Has to run whenever data_ or shown_ changes, since update() does not call it. An end already
// past still keeps the ticker going.
void CampaignsModel::retime()
{
    bool anyEnd = false;
    for (const Json &c : items())
        anyEnd = anyEnd || json::wholeNumber(c, "end_at", 0) > 0;
    if (anyEnd && shown_)
        ticker_.start();
    else
        ticker_.stop();
}

// shown_ is set before retime(), which reads it. Hiding changes no row, so only the areas are
// looked at again; showing rebuilds the rows, whose countdowns stood still meanwhile.
void CampaignsModel::setShown(bool value)
{
    if (shown_ == value)
        return;
    shown_ = value;
    retime();
    if (shown_)
        update(); // the countdowns as of now
    else
        areas_.update();
}

void CampaignsModel::tick()
{
    if (!data_ || !shown_)
        return;
    // An open campaign whose end has passed no longer offers its action:
    // the backend says what it has become.
    // Read once more for each end that passes (not every second while the
    // backend still calls it open).
    const qint64 t = now();
    bool reload = false;
    for (const Json &c : items()) {
        const qint64 endAt = json::wholeNumber(c, "end_at", 0);
        if (endAt > 0 && endAt <= t && !isDone(c) && !isSoldOut(c)) {
            // The end time is part of the key, so a campaign given a later end is noticed again
            // when that one passes: 1000/A and 2000/A are separate entries.
            const QString key = QString::number(endAt) + u'/' + textOf(c, "title");
            if (!endsSeen_.contains(key)) {
                endsSeen_.insert(key);
                reload = true;
            }
        }
    }
    if (reload && !loading_)
        load();
    update();
}

// --- Requests ---

void CampaignsModel::load()
{
    loadTask();
}

QCoro::Task<void> CampaignsModel::loadTask()
{
    // One load at a time: a call made during another returns at once and does not wait for that
    // answer.
    if (!state_ || loading_)
        co_return;
    QPointer<CampaignsModel> self(this);
    loading_ = true;
    Json response;
    std::optional<QString> failure;
    try {
        response = co_await state_->api().get(endpoints::campaigns);
    } catch (const ApiException &e) {
        failure = e.message;
    }
    if (!self)
        co_return;
    loading_ = false;
    if (failure) {
        error_ = failure; // what was shown stays
    } else {
        // An answer that is no object is stored as an empty one, so body() moves on to Content
        // with no cards.
        data_ = response.is_object() ? response : Json::object();
        const Json *referral = json::member(*data_, "referral");
        referral_ = ReferralService::decode(referral && referral->is_object() ? *referral : Json::object());
        error_.reset();
        const Json *backendNow = json::member(*data_, "now");
        // An answer without a numeric time leaves the previous offset in force.
        if (backendNow && backendNow->is_number())
            clockOffset_ = json::wholeNumber(*data_, "now", 0) - local_();
    }
    retime();
    update();
}

void CampaignsModel::apply(const QString &code)
{
    applyTask(code);
}

// The code is taken by value so that the coroutine owns it; the caller's string need not outlive
// the first wait.
QCoro::Task<void> CampaignsModel::applyTask(QString code)
{
    if (!state_)
        co_return;
    QPointer<CampaignsModel> self(this);
    const std::optional<ReferralService::Applied> response =
        co_await Sharing::applyCodeFor(this, &CampaignsModel::busy_, &CampaignsModel::update, state_->api(), code);
    if (!self || !response)
        co_return;
    // The toast and codeApplied go out before the reload, so neither waits for that request; busy_
    // is cleared after it.
    Q_EMIT toast(response->message, false);
    Q_EMIT codeApplied();
    co_await loadTask();
    if (!self)
        co_return;
    busy_ = false;
    update();
}

void CampaignsModel::shareTelegram()
{
    if (const auto failure = Sharing::shareTelegram(ref()))
        Q_EMIT toast(*failure, true);
}

void CampaignsModel::copyCode()
{
    if (Sharing::copy(myCode()))
        Q_EMIT toast(Sharing::kCodeCopied, false);
}

void CampaignsModel::copyShareText()
{
    if (Sharing::copy(ref().shareText))
        Q_EMIT toast(Sharing::kShareTextCopied, false);
}

void CampaignsModel::buy()
{
    buyTask();
}

QCoro::Task<void> CampaignsModel::buyTask()
{
    if (!state_)
        co_return;
    QPointer<CampaignsModel> self(this);
    QPointer<AppState> state = state_;
    // (The operation and its task are held here: GCC 12 loses temporaries
    // of a co_await expression.)
    UserAction::Operation operation = [state]() -> QCoro::Task<void> {
        if (state)
            co_await Destinations::openBuy(*state);
    };
    auto task = UserAction::run(operation);
    const std::optional<ActionFailure> failure = co_await std::move(task);
    if (!self)
        co_return;
    if (failure)
        Q_EMIT toast(failure->message, true);
    // Reached after a failure too, so the campaigns are read again whichever way the buying ended.
    co_await loadTask();
}

} // namespace zorvik
