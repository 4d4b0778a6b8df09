#include "services/referral_service.h"

#include "api/api.h"
#include "api/endpoints.h"

namespace zorvik {

namespace {
QString textOf(const Json &object, const char *key)
{
    const Json *value = json::member(object, key);
    return value && value->is_string() ? toQString(value->get<std::string>()) : QString();
}
} // namespace

Referral ReferralService::decode(const Json &object)
{
    Referral r;
    r.code = textOf(object, "code");
    r.link = textOf(object, "link");
    r.shareText = textOf(object, "share_text");
    r.days = json::wholeNumber(object, "days", 3);
    r.invited = json::wholeNumber(object, "invited", 0);
    r.purchased = json::wholeNumber(object, "purchased", 0);
    r.earnedDays = json::wholeNumber(object, "earned_days", 0);
    r.canApply = json::isTrue(object, "can_apply");
    return r;
}

ReferralService::Applied ReferralService::decodeApplied(const Json &reply)
{
    Applied out;
    const Json *own = json::member(reply, "code");
    if (own && own->is_string())
        out.referral = decode(reply);
    const Json *message = json::member(reply, "message");
    out.message = message && message->is_string() ? toQString(message->get<std::string>()) : QStringLiteral("ثبت شد.");
    return out;
}

QCoro::Task<Referral> ReferralService::load(Api &api)
{
    const Json reply = co_await api.get(endpoints::referral);
    co_return decode(reply);
}

QCoro::Task<ReferralService::Applied> ReferralService::apply(Api &api, QString code)
{
    Json body = Json::object();
    body["code"] = toStdString(code); // (no braced list: GCC 12 cannot keep one in a coroutine frame)
    const Json reply = co_await api.post(endpoints::referralApply, std::move(body));
    co_return decodeApplied(reply);
}

} // namespace zorvik
