// The devserver's shop (plans and payments), campaigns, referral and the
// support chat.
#include "backend.h"
#include "backend_util.h"

namespace devserver {

namespace {

// Builds one plan without a volume limit. The price is final, with the discount already taken off:
// three months at 149000 would be 447000, and the seeded 389000 is 13 percent less. The percentage
// is only a label beside it, left out when there is none, and nothing here subtracts it again.
Json unlimited(const char *id, int months, qint64 price, int discount)
{
    Json p = Json::object();
    p["id"] = id;
    p["months"] = months;
    p["price"] = price;
    if (discount > 0)
        p["discount_percent"] = discount;
    return p;
}

// Builds one plan sold by volume. The size is a double so that fractional plans such as 7.5 work.
// The length is given directly in days, while the other kind gives months that findPlan()
// converts.
Json volumePlan(const char *id, double gb, int days, qint64 price)
{
    Json p = Json::object();
    p["id"] = id;
    p["gb"] = gb;
    p["days"] = days;
    p["price"] = price;
    return p;
}

// Tells whether an order can still be cancelled. Statuses such as "paid" or "cancelled", a missing
// one, or one invented through the control API count as closed.
bool isOpen(const Json &payment)
{
    const std::string status = payment.value("status", std::string());
    return status == "awaiting_receipt" || status == "awaiting_payment" || status == "review";
}

// "/v1/payments/1001/cancel" → {"1001", "cancel"}
QList<QByteArray> tail(const QByteArray &path, const QByteArray &prefix)
{
    return path.mid(prefix.size()).split('/');
}

} // namespace

// Rebuilds the whole plan catalogue, both at seeding and when the control API is sent an empty
// body. Plan ids have to be unique across both lists, because findPlan() looks a plan up by id
// alone and takes the first match, "groups" before "volume".
void Backend::seedShopCatalogue()
{
    Json groups = Json::array();
    // The device count is stored once on the group and not in its plans; findPlan() copies it into
    // the plan it returns.
    auto group = [](int devices, Json plans) {
        Json g = Json::object();
        g["devices"] = devices;
        g["plans"] = std::move(plans);
        return g;
    };
    groups.push_back(group(1,
                           Json::array({unlimited("u1-1", 1, 149000, 0), unlimited("u1-3", 3, 389000, 13),
                                        unlimited("u1-6", 6, 699000, 22)})));
    groups.push_back(group(2,
                           Json::array({unlimited("u2-1", 1, 219000, 0), unlimited("u2-3", 3, 569000, 13),
                                        unlimited("u2-6", 6, 1029000, 22)})));
    groups.push_back(group(3,
                           Json::array({unlimited("u3-1", 1, 289000, 0), unlimited("u3-3", 3, 749000, 14),
                                        unlimited("u3-6", 6, 1349000, 22)})));
    Json volume = Json::array();
    Json month = Json::object();
    month["days"] = 30;
    month["plans"] = Json::array({volumePlan("v30-20", 20, 30, 89000), volumePlan("v30-50", 50, 30, 179000),
                                  volumePlan("v30-100", 100, 30, 299000)});
    volume.push_back(month);
    Json quarter = Json::object();
    quarter["days"] = 90;
    quarter["plans"] = Json::array({volumePlan("v90-150", 150, 90, 449000), volumePlan("v90-7.5", 7.5, 90, 59000)});
    volume.push_back(quarter);
    planCatalogue_ = Json::object();
    planCatalogue_["groups"] = groups;
    planCatalogue_["volume"] = volume;
    // Volume plans carry no device count of their own, so this one number serves them all when
    // findPlan() completes a plan.
    planCatalogue_["volume_devices"] = 3;
    planCatalogue_["methods"] = Json{{"card", true}, {"bitlancer", true}};
}

// Seeds the catalogue and a greeting in the demo user's chat. The greeting goes straight into
// messages_, dated an hour back, and does not raise the unread count as a reply delivered later
// would.
void Backend::seedShop()
{
    seedShopCatalogue();

    Message hello;
    hello.username = QStringLiteral("demo");
    hello.object = Json::object();
    hello.object["id"] = nextMessageId_++;
    hello.object["from"] = "support";
    hello.object["text"] =
        "سلام! اگر سؤالی دربارهٔ اشتراک یا اتصال دارید، همین‌جا بپرسید.";
    hello.object["at"] = now() - 3600;
    messages_.append(hello);
}

// Returns a copy of the catalogue with the user's present plan marked in it, so the shared
// catalogue stays free of anything personal. "current_type" is added only for volume users; when
// it is absent, the user is not on a volume plan.
Json Backend::plansFor(const User &user) const
{
    // The user's own, unless a replaced catalogue names them.
    Json out = planCatalogue_;
    if (!out.contains("current_devices"))
        out["current_devices"] = user.account.value("max_devices", 1);
    if (!out.contains("current_type") && user.account.value("plan_type", std::string()) == "volume")
        out["current_type"] = "volume";
    return out;
}

// Looks a plan up by id and returns a completed copy with "devices", "days" and "plan_type" filled
// in, which grant() and the payment object both read. A replaced catalogue may lack either list,
// and that simply yields no match.
std::optional<Json> Backend::findPlan(const QString &id) const
{
    const std::string key = id.toStdString();
    // The lambda below returns references, so the empty fallback has to be a named object that
    // outlives the loops; a temporary would leave them dangling.
    const Json none = Json::array();
    auto listIn = [&none](const Json &object, const char *name) -> const Json & {
        const auto it = object.find(name);
        return it != object.end() && it->is_array() ? *it : none;
    };
    for (const Json &g : listIn(planCatalogue_, "groups"))
        for (const Json &p : listIn(g, "plans"))
            if (p.value("id", Json()) == key) {
                Json found = p;
                found["devices"] = g["devices"];
                // A month counts as 30 days whatever the calendar says: the three-month plan gives
                // 3 * 30 = 90 days. Without "months" the plan lasts 30.
                found["days"] = p.value("months", 1) * 30;
                found["plan_type"] = "unlimited";
                return found;
            }
    for (const Json &g : listIn(planCatalogue_, "volume"))
        for (const Json &p : listIn(g, "plans"))
            if (p.value("id", Json()) == key) {
                Json found = p;
                found["devices"] = planCatalogue_.value("volume_devices", 3);
                found["plan_type"] = "volume";
                return found;
            }
    return std::nullopt;
}

// Puts a completed plan, as findPlan() returns it, on the user's account. Besides the time, it
// ends a trial, sets the device limit and starts the usage count again from zero.
void Backend::grant(User &user, const Json &plan)
{
    const qint64 days = plan.value("days", 30);
    // Unlimited days add to what is left of an unlimited plan; a volume plan
    // (and an unlimited one over a volume plan) starts afresh.
    const bool volume = plan.value("plan_type", std::string()) == "volume";
    const bool fromVolume = user.account.value("plan_type", std::string()) == "volume";
    // Time is carried over only from an active unlimited plan to another unlimited one. With 10
    // days left, a 30-day plan gives 864000 + 2592000 = 3456000 seconds, or 40 days; over a volume
    // plan the same purchase gives just 30.
    const qint64 base = user.account.value("active", false) && !volume && !fromVolume
        ? user.account.value("seconds_left", qint64(0))
        : 0;
    const qint64 seconds = base + days * 86400;
    user.account["active"] = true;
    user.account["is_trial"] = false;
    user.account["plan_type"] = plan.value("plan_type", std::string("unlimited"));
    user.account["seconds_left"] = seconds;
    // Integer division drops a part day, so 40 and a half days show as 40. The three time fields
    // describe the same moment and have to be changed together.
    user.account["days_left"] = seconds / 86400;
    user.account["expire_at"] = now() + seconds;
    user.account["max_devices"] = plan.value("devices", 1);
    Json usage = Json::object();
    usage["used"] = 0;
    // The limit is in bytes: 7.5 becomes 7.5 * 1073741824 = 8053063680. Plans without "gb" get 0
    // with "limited" left false.
    usage["limit"] = plan.contains("gb") ? qint64(plan["gb"].get<double>() * 1073741824.0) : 0;
    usage["limited"] = false;
    user.account["usage"] = usage;
}

// Completes a claimed card transfer once its review time has come. No timer does this; the payment
// routes call it before they read a payment, so the status changes on the first request after the
// due time. A payment put in review through the control API without a claim has reviewAt 0 and
// stays there.
void Backend::settle(Payment &payment)
{
    Json &p = payment.object;
    if (p.value("status", std::string()) == "review" && payment.reviewAt > 0 && now() >= payment.reviewAt)
        markPaid(payment);
}

// The exception is recognised by address, so callers must pass the element inside payments_
// itself; a copy would not be skipped.
bool Backend::hasPaid(const QString &username, const Payment *except) const
{
    for (const Payment &p : payments_)
        if (&p != except && p.username == username && p.object.value("status", std::string()) == "paid")
            return true;
    return false;
}

// The one place where a payment takes effect: it sets the status, grants the plan and rewards the
// inviter. It does not check the present status, so callers decide whether the payment is due. If
// the user no longer exists, the payment is still marked paid but nothing is granted.
void Backend::markPaid(Payment &payment)
{
    // A referred user's first purchase brings the inviter their days.
    const bool first = !hasPaid(payment.username, &payment);
    payment.object["status"] = "paid";
    auto user = users_.find(payment.username);
    if (user == users_.end())
        return;
    grant(*user, payment.plan);
    const std::string inviterCode = user->account.value("referred_by", std::string());
    if (!first || inviterCode.empty())
        return;
    const qint64 days = appConfig_.contains("referral") ? appConfig_["referral"].value("days", 3) : 3;
    // An inviter whose plan is not active gets no days. For the others the days are added to the
    // time left, with the default of 3 adding 259200 seconds.
    for (User &inviter : users_)
        if (inviter.referralCode.toStdString() == inviterCode && inviter.account.value("active", false)) {
            const qint64 seconds = inviter.account.value("seconds_left", qint64(0)) + days * 86400;
            inviter.account["seconds_left"] = seconds;
            inviter.account["days_left"] = seconds / 86400;
            inviter.account["expire_at"] = now() + seconds;
        }
}

// Moves the user's due replies from the queue into the chat and counts each as unread. As with
// settle(), nothing runs in the background, so the support routes call this first.
void Backend::deliverReplies(const QString &username)
{
    for (auto it = pendingReplies_.begin(); it != pendingReplies_.end();) {
        if (it->username == username && it->object.value("at", qint64(0)) <= now()) {
            // The id is given on delivery, not when the reply is queued. A message sent in between
            // would otherwise have the higher id, and a client asking for messages "after" it
            // would never see the reply.
            it->object["id"] = nextMessageId_++;
            messages_.append(*it);
            auto user = users_.find(username);
            if (user != users_.end())
                ++user->supportUnread;
            it = pendingReplies_.erase(it);
        } else {
            ++it;
        }
    }
}

// Works the figures out afresh from users and payments on each call; there is no stored counter to
// keep in step. With two buyers among four invited and 3 days each, "earned_days" is 6.
Json Backend::referralFor(const User &user) const
{
    qint64 invited = 0, purchased = 0;
    for (const User &u : users_)
        if (u.account.value("referred_by", std::string()) == user.referralCode.toStdString()) {
            ++invited;
            // The bool adds 0 or 1, so an invited user counts once however many purchases they
            // made.
            purchased += hasPaid(u.username);
        }
    const qint64 days = appConfig_.contains("referral") ? appConfig_["referral"].value("days", 3) : 3;
    Json out = Json::object();
    out["code"] = toStdString(user.referralCode);
    const std::string link = "https:/"
                             "/t.me/Qelmar_bot?start=ref_"
        + toStdString(user.referralCode);
    out["link"] = link;
    out["share_text"] = "با زورویک بدون قطعی وصل شو! با کد من ثبت‌نام کن: " + link;
    out["invited"] = invited;
    out["purchased"] = purchased;
    out["earned_days"] = purchased * days;
    out["days"] = days;
    // An inviter's code is taken until the first purchase.
    out["can_apply"] = !user.account.contains("referred_by") && !hasPaid(user.username);
    return out;
}

// Builds the campaigns page, either from what the control API set or from built-in samples that
// show the different states: running, done and sold out.
Json Backend::campaignsFor(const User &user) const
{
    const qint64 t = now();
    Json out = Json::object();
    out["now"] = t;
    out["referral"] = referralFor(user);
    // The items decide which set is used: a "won" list set through the control API is shown only
    // when items were set as well.
    if (!campaignItems_.is_null()) {
        // As the control API set them.
        out["items"] = campaignItems_;
        out["won"] = campaignWon_.is_null() ? Json::array() : campaignWon_;
        return out;
    }
    // Invitations recorded with this user's code move the first campaign.
    qint64 invited = 0;
    for (const User &u : users_)
        invited += u.account.value("referred_by", std::string()) == user.referralCode.toStdString();
    Json items = Json::array();
    Json invite = Json::object();
    invite["kind"] = "referral";
    invite["title"] = "سه دوست، یک ماه هدیه";
    invite["rule_text"] = "سه دوست را دعوت کنید تا اشتراک بخرند";
    invite["reward_text"] = "۳۰ روز اشتراک رایگان";
    invite["body"] =
        "هر دوستی که با کد شما ثبت‌نام کند و اشتراک بخرد، یک قدم شما را به جایزه نزدیک می‌کند.";
    // End times are relative to the present moment, so the built-in campaigns never run out,
    // however long the server has been up. This one always has 5 days and 3 hours to go.
    invite["end_at"] = t + 86400 * 5 + 3600 * 3;
    invite["slots_left"] = 12;
    invite["need"] = 3;
    invite["progress"] = invited;
    invite["reward_days"] = 30;
    items.push_back(invite);
    Json offer = Json::object();
    offer["kind"] = "purchase";
    offer["title"] = "خرید سه‌ماهه، ۲۰ گیگ هدیه";
    offer["rule_text"] = "هر اشتراک سه‌ماهه بخرید";
    offer["reward_text"] = "۲۰ گیگ حجم اضافه";
    offer["body"] =
        "تا پایان جشنواره، با هر خرید سه‌ماهه ۲۰ گیگ حجم هدیه بگیرید.";
    offer["end_at"] = t + 86400 * 2;
    offer["slots_left"] = 40;
    offer["reward_gb"] = 20;
    items.push_back(offer);
    Json done = Json::object();
    done["kind"] = "referral";
    done["title"] = "اولین دعوت";
    done["rule_text"] = "یک دوست را دعوت کنید";
    done["reward_text"] = "۷ روز اشتراک";
    done["done"] = true;
    done["need"] = 1;
    done["progress"] = 1;
    done["reward_days"] = 7;
    items.push_back(done);
    Json gone = Json::object();
    gone["kind"] = "purchase";
    gone["title"] = "جشنواره پاییز";
    gone["rule_text"] = "خرید اشتراک شش‌ماهه";
    gone["reward_text"] = "۱۰ روز اشتراک";
    gone["sold_out"] = true;
    gone["reward_days"] = 10;
    items.push_back(gone);
    out["items"] = items;
    out["won"] = Json::array({Json{{"title", "اولین دعوت"}, {"at", t - 86400 * 40}, {"days", 7}, {"gb", 0}},
                              Json{{"title", "جشنواره تابستان"}, {"at", t - 86400 * 3}, {"days", 0}, {"gb", 2.5}}});
    return out;
}

// Opening the page is itself the payment: the order is marked paid and the plan granted at once. A
// second visit finds the status changed and gets the 404, so reloading does not grant the plan
// twice.
HttpServer::Response Backend::payPage(const QByteArray &path)
{
    // Skips the five characters of "/pay/". Anything that is not a number becomes 0, which matches
    // no order because ids start at 1001.
    const qint64 id = path.mid(5).toLongLong();
    for (Payment &payment : payments_) {
        if (payment.object["id"] == id && payment.object["status"] == "awaiting_payment") {
            markPaid(payment);
            return HttpServer::Response{HttpServer::Action::Respond, 200,
                                        QStringLiteral("<html dir=\"rtl\"><body><h1>پرداخت انجام شد</h1>"
                                                       "<p>به برنامه برگردید.</p></body></html>")
                                            .toUtf8(),
                                        "text/html; charset=utf-8"};
        }
    }
    return HttpServer::Response{HttpServer::Action::Respond, 404, "<html><body>no such payment</body></html>",
                                "text/html"};
}

// Answers the signed-in user's shop, referral and support requests. An empty result means that no
// route here matched the path and method, which is different from an error response such as a 404
// for an unknown order.
std::optional<HttpServer::Response> Backend::routeShop(const HttpServer::Request &request, User &user,
                                                       const QByteArray &path, const Json &body)
{
    const bool post = request.method == "POST";

    if (!post && path == "/v1/plans") {
        if (!shopEnabled_)
            return fail(403, "disabled", QStringLiteral("خرید از برنامه فعلاً بسته است. از ربات تلگرام خرید کنید."));
        return ok(plansFor(user));
    }
    if (path == "/v1/payments") {
        if (!post) {
            Json list = Json::array();
            for (Payment &payment : payments_)
                if (payment.username == user.username) {
                    // Settling before the copy is made lets a review that is already due show up
                    // as paid in this very list.
                    settle(payment);
                    list.push_back(payment.object);
                }
            return ok(Json{{"payments", list}});
        }
        if (!shopEnabled_)
            return fail(403, "disabled", QStringLiteral("خرید از برنامه فعلاً بسته است."));
        const std::optional<Json> plan = findPlan(text(body, "plan_id"));
        const QString method = text(body, "method");
        if (!plan)
            return fail(400, "bad_plan", QStringLiteral("این طرح پیدا نشد."));
        if (method != QLatin1String("card") && method != QLatin1String("bitlancer"))
            return fail(400, "bad_method", QStringLiteral("این روش پرداخت در دسترس نیست."));
        Payment payment;
        payment.username = user.username;
        // The order keeps its own copy of the plan. Replacing the catalogue or editing the
        // payment's visible members later does not change what markPaid() grants.
        payment.plan = *plan;
        Json &p = payment.object;
        // The id also makes the card amount distinct: 1001 % 900 is 101, so a plan of 149000 costs
        // 149000 + 100 + 101 = 149201. The addition runs from 100 to 999 and repeats after 900
        // ids.
        const qint64 id = nextPaymentId_++;
        p["id"] = id;
        p["status"] = method == QLatin1String("card") ? "awaiting_receipt" : "awaiting_payment";
        p["method"] = toStdString(method);
        p["plan_type"] = plan->value("plan_type", std::string("unlimited"));
        if (plan->contains("gb"))
            p["gb"] = (*plan)["gb"];
        p["days"] = plan->value("days", 30);
        p["devices"] = plan->value("devices", 1);
        // Card transfers are matched by their exact amount.
        p["amount"] = plan->value("price", qint64(0)) + (method == QLatin1String("card") ? 100 + id % 900 : 0);
        if (method == QLatin1String("card")) {
            p["card_number"] = "6037997512345678";
            p["card_owner"] = "شرکت زورویک";
        } else {
            // The path must stay in the form payPage() reads, with the id right after "/pay/". The
            // origin comes from setApiOrigin(), which has to be called before online orders are
            // made.
            p["pay_url"] = toStdString(apiOrigin_) + "/pay/" + std::to_string(id);
        }
        payments_.append(payment);
        return ok(Json{{"payment", p}});
    }
    if (path.startsWith("/v1/payments/")) {
        const QList<QByteArray> parts = tail(path, "/v1/payments/");
        const qint64 id = parts.value(0).toLongLong();
        for (Payment &payment : payments_) {
            // Another user's order is passed over like an unknown id, and both end in the 404
            // below. So does an action that none of the branches knows.
            if (payment.object["id"] != id || payment.username != user.username)
                continue;
            // This comes before the action so that a cancellation arriving after the review time
            // finds the order paid and leaves it alone.
            settle(payment);
            const QByteArray action = parts.value(1);
            // The account is sent along because settling may just have changed it, which saves a
            // client polling the order a second request.
            if (!post && action.isEmpty())
                return ok(Json{{"payment", payment.object}, {"account", accountOf(user)}});
            if (post && action == "cancel") {
                // Cancelling a closed order changes nothing but still answers with success, so the
                // request can be repeated.
                if (isOpen(payment.object)) {
                    payment.object["status"] = "cancelled";
                    payment.object["status_text"] = "لغو شد";
                }
                return ok();
            }
            if (post && action == "paid") {
                // Only the first claim starts the review. Repeating it returns the payment as it
                // stands and does not push the due time back.
                if (payment.object["status"] == "awaiting_receipt") {
                    payment.object["claimed"] = true;
                    payment.object["status"] = "review";
                    payment.reviewAt = now() + reviewSeconds_;
                }
                return ok(Json{{"payment", payment.object}});
            }
        }
        return fail(404, "not_found", QStringLiteral("سفارش پیدا نشد."));
    }
    if (!post && path == "/v1/campaigns")
        return ok(campaignsFor(user));
    if (!post && path == "/v1/referral")
        return ok(referralFor(user));
    if (post && path == "/v1/referral/apply") {
        const QString code = text(body, "code").trimmed();
        if (user.account.contains("referred_by"))
            return fail(400, "already", QStringLiteral("کد معرف قبلاً ثبت شده است."));
        if (hasPaid(user.username))
            return fail(400, "too_late",
                        QStringLiteral("بعد از اولین خرید، کد معرف ثبت نمی‌شود."));
        for (const User &other : users_)
            // Codes are compared regardless of case here (the client sends
            // what was typed).
            if (other.referralCode.compare(code, Qt::CaseInsensitive) == 0 && other.username != user.username) {
                // The inviter's own spelling of the code is stored, not what was typed, because
                // markPaid() and referralFor() later compare it exactly.
                user.account["referred_by"] = toStdString(other.referralCode);
                Json out = referralFor(user);
                out["message"] = "کد معرف ثبت شد.";
                return ok(out);
            }
        return fail(400, "bad_referrer", QStringLiteral("کد معرف پیدا نشد."));
    }
    if (path == "/v1/support") {
        // Due replies are delivered before anything else. On a read they are then part of the list
        // whose unread count is cleared; on a post they get lower ids than the new message and
        // stay ahead of it.
        deliverReplies(user.username);
        if (!post) {
            // Read: nothing is unread any more, as the real service counts.
            user.supportUnread = 0;
            // A missing or unreadable "after" becomes 0, and as message ids start at 1 that
            // returns the whole chat.
            const qint64 after =
                QUrlQuery(QString::fromUtf8(request.query())).queryItemValue(QStringLiteral("after")).toLongLong();
            Json list = Json::array();
            for (const Message &m : std::as_const(messages_))
                if (m.username == user.username && m.object["id"].get<qint64>() > after)
                    list.push_back(m.object);
            return ok(Json{{"messages", list}});
        }
        const QString textBody = text(body, "text").trimmed();
        const QByteArray image = QByteArray::fromBase64(text(body, "image").toLatin1());
        if (textBody.isEmpty() && image.isEmpty())
            return fail(400, "empty", QStringLiteral("پیام خالی است."));
        // The limit is on the decoded bytes, not the longer Base64 text: 5 * 1024 * 1024 =
        // 5242880, and exactly that size is still accepted.
        if (image.size() > 5242880)
            return fail(413, "too_large", QStringLiteral("حجم عکس زیاد است (حداکثر ۵ مگابایت)."));
        Message m;
        m.username = user.username;
        m.image = image;
        m.object = Json::object();
        m.object["id"] = nextMessageId_++;
        m.object["from"] = "user";
        m.object["text"] = toStdString(textBody);
        if (!image.isEmpty())
            m.object["image"] = true;
        m.object["at"] = now();
        messages_.append(m);
        // The automatic answer is queued without an id, which deliverReplies() supplies. Its "at"
        // serves both as the due time and as the time shown in the chat.
        Message answer;
        answer.username = user.username;
        answer.object = Json::object();
        answer.object["from"] = "support";
        answer.object["text"] = image.isEmpty()
            ? "پیام شما رسید؛ همکاران ما به‌زودی پاسخ می‌دهند."
            : "تصویر را دریافت کردیم، بررسی می‌کنیم.";
        answer.object["at"] = now() + replySeconds_;
        pendingReplies_.append(answer);
        return ok(Json{{"message", m.object}});
    }
    if (!post && path.startsWith("/v1/support/image/")) {
        const qint64 id = path.mid(int(strlen("/v1/support/image/"))).toLongLong();
        // The chat list carries just an "image" flag; the bytes are fetched here by message id,
        // and only from the user's own chat.
        for (const Message &m : std::as_const(messages_))
            if (m.username == user.username && m.object["id"] == id && !m.image.isEmpty())
                return HttpServer::Response{HttpServer::Action::Respond, 200, m.image, "application/octet-stream"};
        return fail(404, "not_found", QStringLiteral("تصویر پیدا نشد."));
    }
    if (!post && path == "/v1/support/unread") {
        // Delivering first lets a reply that has just come due be counted. Unlike reading the
        // chat, asking for the count does not clear it.
        deliverReplies(user.username);
        return ok(Json{{"unread", user.supportUnread}});
    }
    return std::nullopt;
}

// Changes the shop's state for tests and demos. As in routeShop(), an empty result means that the
// path is not one of these.
std::optional<HttpServer::Response> Backend::controlShop(const QByteArray &path, const Json &body)
{
    if (path == "/control/shop") {
        // A body without "enabled" opens the shop, even one sent only to change the methods.
        shopEnabled_ = body.value("enabled", true);
        if (body.contains("methods"))
            planCatalogue_["methods"] = body["methods"];
        return reply(200, Json{{"enabled", shopEnabled_}});
    }
    if (path == "/control/payment") {
        // {"id": 1001, "status": "paid" | "rejected" | ..., "reject_reason": "..."}:
        // every member given replaces the payment's ("card_number",
        // "amount" as text, ...); null removes one. "paid" grants the plan.
        for (Payment &payment : payments_) {
            // The id has to be a number as in the payment; a body without one compares as null,
            // matches nothing and ends in the 404.
            if (payment.object["id"] != body.value("id", Json()))
                continue;
            for (auto it = body.begin(); it != body.end(); ++it) {
                if (it.key() == "id")
                    continue;
                if (it.value().is_null())
                    payment.object.erase(it.key());
                else
                    payment.object[it.key()] = it.value();
            }
            // By now the loop has already written "paid" into the object. The check for a first
            // purchase still holds, because markPaid() leaves this payment out of it.
            if (body.value("status", std::string()) == "paid")
                markPaid(payment);
            return reply(200, payment.object);
        }
        return reply(404, Json{{"error", "no such payment"}});
    }
    if (path == "/control/plans") {
        // The whole catalogue replaced (payments are checked against it);
        // {} puts the seeded one back.
        if (body.empty()) {
            seedShopCatalogue();
        } else {
            // The methods and the volume device count are part of the catalogue, so they are
            // replaced too, including methods set earlier through "/control/shop".
            planCatalogue_ = body;
        }
        return reply(200, planCatalogue_);
    }
    if (path == "/control/payments") {
        Json list = Json::array();
        for (const Payment &payment : std::as_const(payments_))
            list.push_back(payment.object);
        return reply(200, list);
    }
    if (path == "/control/support-reply") {
        // {"username": "demo", "text": "...", "image": "<Base64>", "at": 1700000000,
        //  "from": "support", "count": 1, "spacing": 60}: a message in the
        // chat, now or at the time given (from support unless "from" says
        // "user"); any bytes are kept as its picture, pictures or not. With
        // a count, that many: the sender alternating from the one given, the
        // text one to five times over, "spacing" seconds apart ending at the
        // time given.
        const int count = std::clamp(body.value("count", 1), 1, 100000);
        const QString username = QString::fromStdString(body.value("username", std::string("demo")));
        const QByteArray image = QByteArray::fromBase64(QByteArray::fromStdString(body.value("image", std::string())));
        const std::string from = body.value("from", std::string("support"));
        const std::string text = body.value("text", std::string(image.isEmpty() ? "پاسخ پشتیبانی" : ""));
        // The time is only what the chat shows. These messages skip the reply queue and can be
        // read at once, even with a time in the future.
        const qint64 at = body.value("at", now());
        const qint64 spacing = body.value("spacing", qint64(60));
        Json last;
        for (int i = 0; i < count; ++i) {
            Message m;
            m.username = username;
            m.image = image;
            m.object = Json::object();
            m.object["id"] = nextMessageId_++;
            // Odd positions take the other side: three messages starting from "support" come as
            // support, user, support. A single message never flips.
            const bool flip = count > 1 && i % 2 == 1;
            m.object["from"] = flip ? (from == "user" ? "support" : "user") : from;
            std::string words = text;
            // Varies the length in a fixed pattern: (i * 7) % 5 runs 0, 2, 4, 1, 3, so the text
            // appears 1, 3, 5, 2 and 4 times and then the cycle repeats. A single message keeps
            // its text as given.
            for (int k = 0; count > 1 && k < (i * 7) % 5; ++k)
                words += " " + text;
            m.object["text"] = words;
            if (!m.image.isEmpty())
                m.object["image"] = true;
            // Counts back from the last message, so ids and times rise together: three messages 60
            // seconds apart are dated at - 120, at - 60 and at.
            m.object["at"] = at - qint64(count - 1 - i) * spacing;
            messages_.append(m);
            auto user = users_.find(m.username);
            if (user != users_.end() && m.object["from"] != "user")
                ++user->supportUnread;
            last = m.object;
        }
        return reply(200, last);
    }
    if (path == "/control/campaigns") {
        // {"items": [...], "won": [...]} replaces the campaigns; {} brings
        // back the built-in ones.
        campaignItems_ = body.contains("items") ? body["items"] : Json();
        campaignWon_ = body.contains("won") ? body["won"] : Json();
        return reply(200, Json::object());
    }
    if (path == "/control/timing") {
        // {"review_seconds": 5, "reply_seconds": 3}
        reviewSeconds_ = body.value("review_seconds", reviewSeconds_);
        replySeconds_ = body.value("reply_seconds", replySeconds_);
        return reply(200, Json{{"review_seconds", reviewSeconds_}, {"reply_seconds", replySeconds_}});
    }
    return std::nullopt;
}

} // namespace devserver
