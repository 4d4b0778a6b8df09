#include "backend.h"

#include <algorithm>
#include "backend_util.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace devserver {

namespace {

// Builds one catalogue entry. The optional members desc and locked are left out rather than set to
// null or false, so readers must treat a missing locked as open, as candidates() does with
// value("locked", false). The port is a placeholder until attachTunnels writes the real one.
Json server(const char *id, const char *name, const char *desc, int port, bool locked = false)
{
    Json s = Json::object();
    s["id"] = id;
    s["name"] = name;
    if (desc)
        s["desc"] = desc;
    if (locked)
        s["locked"] = true;
    Json ping = Json::object();
    ping["host"] = "127.0.0.1";
    ping["port"] = port;
    s["ping"] = ping;
    return s;
}

Json group(const char *country, const char *name, Json servers)
{
    Json g = Json::object();
    g["country"] = country;
    g["country_name"] = name;
    g["servers"] = std::move(servers);
    return g;
}

} // namespace

Backend::Backend(QObject *parent)
    : QObject(parent)
{
    seed();
    seedShop();
}

// Expects empty containers and fresh counters, because announcements are appended and numbered
// from nextAnnouncementId_. That is why reset() clears everything before calling it again. All
// times are relative to one reading of the clock, so the seeded data looks equally old on every
// start.
void Backend::seed()
{
    const qint64 t = now();
    auto account = [&](const char *plan, bool active, bool trial, qint64 seconds, int devices, qint64 used,
                       qint64 limit) {
        Json a = Json::object();
        a["active"] = active;
        a["is_trial"] = trial;
        a["plan_type"] = plan;
        // Whole days, rounded down: for demo 27 days and 5 hours are 2350800 seconds, which gives
        // 27. The trial account, with just over 5 hours left, shows 0 days, so seconds_left
        // carries the finer value.
        a["days_left"] = seconds / 86400;
        a["seconds_left"] = seconds;
        // An inactive account gets an end date three days in the past whatever seconds says, so
        // the date agrees with the active flag.
        a["expire_at"] = active ? t + seconds : t - 86400 * 3;
        a["max_devices"] = devices;
        Json usage = Json::object();
        usage["used"] = used;
        usage["limit"] = limit;
        // A limit of 0 means no volume cap, hence the first test; without it an uncapped account
        // would count as used up at once. The volume user has used 50 GiB of 50 GiB and so starts
        // limited, while demo with 18.5 GiB and limit 0 does not.
        usage["limited"] = limit > 0 && used >= limit;
        a["usage"] = usage;
        a["telegram_linked"] = true;
        return a;
    };
    const qint64 gib = 1073741824;
    auto add = [&](const char *name, const char *password, Json a) {
        User u;
        u.username = QString::fromLatin1(name);
        u.password = QString::fromLatin1(password);
        u.account = std::move(a);
        // The same ZV plus upper-case username rule is applied at registration, so seeded and
        // newly registered users can both be named as referrers.
        u.referralCode = QStringLiteral("ZV") + u.username.toUpper();
        users_.insert(u.username, u);
    };
    add("demo", "demo1234", account("unlimited", true, false, 86400 * 27 + 3600 * 5, 2, 37 * gib / 2, 0));
    add("trial", "trial1234", account("unlimited", true, true, 3600 * 5 + 120, 1, gib / 3, 0));
    add("expired", "expired1234", account("unlimited", false, false, 0, 1, 12 * gib, 0));
    add("volume", "volume1234", account("volume", true, false, 86400 * 12, 1, 50 * gib, 50 * gib));
    add("full", "full1234", account("unlimited", true, false, 86400 * 9, 1, 3 * gib, 0));
    // Must come after the add() calls: operator[] on a missing key would create an empty user
    // instead of changing the seeded one.
    users_["demo"].supportUnread = 1;
    // "full" is already connected on its one allowed device.
    tokens_.insert(QStringLiteral("seeded-phone-token"),
                   Device{QStringLiteral("full"), QStringLiteral("a-phone-1"), QStringLiteral("Galaxy A52"),
                          QStringLiteral("android")});
    // A session carries no username of its own. Its token must be exactly the key inserted into
    // tokens_ above, since connectSession, the session list and stop-session all find the owner
    // through that lookup.
    Session phone;
    phone.id = QStringLiteral("s-seeded-phone");
    phone.token = QStringLiteral("seeded-phone-token");
    phone.since = t - 3600 * 2;
    phone.serverId = QStringLiteral("de-1");
    sessions_.insert(phone.id, phone);

    appConfig_ = Json::parse(R"({
        "min_version": "1.0.0",
        "latest_version": "1.0.20",
        "bot_username": "Qelmar_bot",
        "promo": {"enabled": true, "badge": "۳۰٪ تخفیف"},
        "referral": {"enabled": true, "days": 7},
        "campaigns": {"enabled": true, "count": 2}
    })");
    appConfig_["download"] = Json::object();
    appConfig_["download"]["windows"] = "https:/"
                                        "/zorvik.example/download/ZorvikVPN-setup.exe";
    appConfig_["promo"]["until"] = t + 86400 * 3;

    Json regular = Json::array();
    regular.push_back(group(
        "de", "آلمان",
        Json::array({server("de-1", "فرانکفورت ۱", "پرسرعت", 20101), server("de-2", "فرانکفورت ۲", nullptr, 20102)})));
    regular.push_back(group("nl", "هلند",
                            Json::array({server("nl-1", "آمستردام", "مناسب بازی", 20103),
                                         server("nl-2", "روتردام", "در دست تعمیر", 20107)})));
    regular.push_back(group("se", "سوئد", Json::array({server("se-1", "استکهلم", nullptr, 20108)})));
    regular.push_back(group("fi", "فنلاند", Json::array({server("fi-1", "هلسینکی", nullptr, 20104, true)})));
    regular.push_back(group("us", "آمریکا",
                            Json::array({server("us-1", "نیویورک", "ویژه", 20105, true),
                                         server("us-2", "لس‌آنجلس", nullptr, 20106, true)})));
    Json fanous = Json::array();
    fanous.push_back(
        group("tr", "ترکیه",
              Json::array({server("f1", "استانبول", "فانوس", 20201), server("f2", "آنکارا", nullptr, 20202)})));
    fanous.push_back(group("ae", "امارات", Json::array({server("f3", "دبی", nullptr, 20203)})));
    // Regular groups sit directly under "groups" and the second tier under "fanous"/"groups".
    // findServer, candidates, attachTunnels and the test-configs route walk both places with at()
    // or fixed keys, so both must exist before a request is handled.
    catalogue_ = Json::object();
    catalogue_["groups"] = regular;
    catalogue_["fanous"] = Json::object();
    catalogue_["fanous"]["groups"] = fanous;

    auto news = [&](const char *title, const char *body, const char *link, bool pinned, qint64 age) {
        Json n = Json::object();
        // The counter starts at 1 after a reset, so the three seeded items get ids 1 to 3 and the
        // next one added through the control path gets 4. They are appended from oldest to newest.
        n["id"] = nextAnnouncementId_++;
        n["title"] = title;
        n["body"] = body;
        if (link)
            n["link"] = link;
        n["pinned"] = pinned ? 1 : 0;
        n["created_at"] = t - age;
        announcements_.push_back(n);
    };
    news("به زورویک خوش آمدید", "سرورهای فانوس برای اینترنت ملی بهینه شده‌اند.",
         nullptr, true, 86400 * 10);
    news("سرور جدید در هلند", "سرور آمستردام با پهنای باند بیشتر اضافه شد.",
         "https:/"
         "/zorvik.example/news/nl",
         false, 3600 * 5);
    news("تخفیف زمستانه", "تا پایان هفته همه‌ی اشتراک‌ها با ۳۰٪ تخفیف.", nullptr,
         false, 600);
}

// Returns a fresh copy, not a view: a reply built before the account changes must call this again
// to show the new numbers, as heartbeat does. The username is written first, so a member of the
// same name inside the account data would replace it.
Json Backend::accountOf(const User &user) const
{
    Json a = Json::object();
    a["username"] = toStdString(user.username);
    for (auto it = user.account.begin(); it != user.account.end(); ++it)
        a[it.key()] = it.value();
    return a;
}

// Resolves the bearer token to a user in two lookups, token to device and username to user.
// Returns null for a missing or differently prefixed header, an unknown token or a user that is
// gone. The pointer refers into users_, so it must not be kept across an insert or a reset.
Backend::User *Backend::authorised(const HttpServer::Request &request)
{
    const QByteArray header = request.header("Authorization");
    if (!header.startsWith("Bearer "))
        return nullptr;
    // Seven is the length of "Bearer " with its space. The logout and connect routes cut the
    // header the same way and rely on this check having passed first.
    const QString token = QString::fromUtf8(header.mid(7));
    const auto it = tokens_.find(token);
    if (it == tokens_.end())
        return nullptr;
    const auto user = users_.find(it->username);
    return user == users_.end() ? nullptr : &*user;
}

// Issues a new token on each call and leaves earlier ones in place, so one account can be signed
// in on several devices. The device details are stored with the token, and connectSession later
// uses device_id to tell a reconnect from a second device.
Json Backend::signIn(User &user, const Json &body, const char *message)
{
    const QString token = randomHex(40);
    tokens_.insert(token,
                   Device{user.username, text(body, "device_id"), text(body, "device_name"), text(body, "platform")});
    Json out = Json::object();
    out["token"] = toStdString(token);
    out["account"] = accountOf(user);
    if (message)
        out["message"] = message;
    return out;
}

void Backend::log(const HttpServer::Request &request)
{
    Json entry = Json::object();
    entry["method"] = request.method.toStdString();
    entry["path"] = request.path().toStdString();
    entry["query"] = request.query().toStdString();
    // Parsing with exceptions turned off yields a discarded value for bad input. The body is then
    // kept as a plain string, so malformed and empty bodies still appear in the log.
    Json body = Json::parse(request.body.toStdString(), nullptr, false);
    entry["body"] = body.is_discarded() ? Json(request.body.toStdString()) : body;
    // Whether a token came along, never the token itself.
    entry["authorization"] = request.hasHeader("Authorization");
    entry["content_type"] = request.header("Content-Type").toStdString();
    log_.push_back(entry);
    console(QStringLiteral("%1 %2").arg(QString::fromUtf8(request.method), QString::fromUtf8(request.path())));
}

// Logging comes first, so overridden and malformed requests are recorded too. An override is
// looked up before the body is parsed, which lets a scripted answer apply even to a body that
// would otherwise get a 400.
HttpServer::Response Backend::handleApi(const HttpServer::Request &request)
{
    log(request);
    const QByteArray path = request.path();
    int delayMs = 0;
    const auto o = overrides_.find(path);
    // remaining counts the uses left: a negative number never runs out, and zero disables the
    // override. An empty method matches every method.
    if (o != overrides_.end() && o->remaining != 0 && (o->method.isEmpty() || o->method == request.method)) {
        // The answer, the delay and the pass flag are copied out here because erasing the override
        // below invalidates the iterator.
        HttpServer::Response response{o->hang ? HttpServer::Action::Hang : HttpServer::Action::Respond, o->status,
                                      o->body, o->contentType, o->delayMs};
        delayMs = o->delayMs;
        const bool pass = o->pass;
        // Only positive counts go down. With "times": 2 the first request leaves 1, the second
        // reaches 0 and removes the entry, and the third gets the normal answer. The default of -1
        // skips the decrement.
        if (o->remaining > 0 && --o->remaining == 0)
            overrides_.erase(o);
        if (!pass)
            return response;
    }
    Json body = Json::object();
    if (!request.body.isEmpty()) {
        body = Json::parse(request.body.toStdString(), nullptr, false);
        // Arrays, numbers and strings are valid JSON but are refused here, because the routes call
        // value() on the body and that throws on anything but an object. An empty body has already
        // become an empty object.
        if (body.is_discarded() || !body.is_object())
            return fail(400, "bad_request", QStringLiteral("درخواست نامعتبر است."));
    }
    HttpServer::Response response = route(request, path, body);
    // Reached with a nonzero delay only through a "pass" override. Taking the larger value means
    // the override can lengthen a delay set by the route but never shorten it.
    response.delayMs = std::max(response.delayMs, delayMs);
    return response;
}

// Pairs each of the eleven seeded server ids with the kind of tunnel it should get. The ids must
// stay in step with seed(), because tunnels are matched to servers by id alone; a server without a
// tunnel keeps its placeholder port and is left out of candidates().
QList<QPair<QString, Tunnels::Kind>> Backend::tunnelPlan()
{
    using K = Tunnels::Kind;
    return {{"de-1", K::VlessTcp}, {"de-2", K::VmessWs},  {"nl-1", K::VlessTcp}, {"nl-2", K::Refusing},
            {"se-1", K::Silent},   {"fi-1", K::VlessTcp}, {"us-1", K::VmessWs},  {"us-2", K::VlessTcp},
            {"f1", K::VlessTcp},   {"f2", K::VmessWs},    {"f3", K::VlessTcp}};
}

// Everything is emptied before seeding, since seed() appends and would otherwise leave old entries
// beside the new ones. The tunnels pointer survives; attaching it again at the end is needed
// because seeding has put the placeholder ports back into the catalogue.
void Backend::reset()
{
    users_.clear();
    tokens_.clear();
    sessions_.clear();
    restrict_ = Json();
    heartbeatInterval_ = 60;
    botFails_ = false;
    aliases_.clear();
    appConfig_ = Json::object();
    catalogue_ = Json::object();
    announcements_ = Json::array();
    plans_ = Json::object();
    log_ = Json::array();
    overrides_.clear();
    nextAnnouncementId_ = 1;
    planCatalogue_ = Json::object();
    shopEnabled_ = true;
    payments_.clear();
    campaignItems_ = Json();
    campaignWon_ = Json();
    nextPaymentId_ = 1001;
    messages_.clear();
    pendingReplies_.clear();
    nextMessageId_ = 1;
    reviewSeconds_ = 5;
    replySeconds_ = 3;
    seed();
    seedShop();
    if (tunnels_)
        attachTunnels(tunnels_);
}

// Keeps the pointer for later requests without taking ownership here, so the tunnels must outlive
// its use. Servers with a tunnel get its real port in both tiers; the others are left untouched.
void Backend::attachTunnels(Tunnels *tunnels)
{
    tunnels_ = tunnels;
    auto patch = [&](Json &groups) {
        for (Json &g : groups)
            for (Json &srv : g["servers"]) {
                const QString id = QString::fromStdString(srv["id"].get<std::string>());
                if (tunnels->has(id))
                    srv["ping"]["port"] = tunnels->port(id);
            }
    };
    patch(catalogue_["groups"]);
    patch(catalogue_["fanous"]["groups"]);
}

// Maps a server id to the id of the tunnel that carries it. An added server such as x-5 gives
// de-1, while an id with no alias, such as de-2, gives itself.
QString Backend::tunnelOf(const QString &id) const
{
    return aliases_.value(id, id);
}

// Searches the regular tier first, then the fanous one, and returns null if neither has the id.
// The flag is written only on a hit, so callers should set it beforehand. The result points into
// catalogue_ and does not survive a change to it, such as adding a group.
const Json *Backend::findServer(const QString &id, bool *fanous) const
{
    const std::string key = id.toStdString();
    int tier = 0;
    for (const Json *groups : {&catalogue_.at("groups"), &catalogue_.at("fanous").at("groups")}) {
        for (const Json &g : *groups)
            for (const Json &srv : g["servers"])
                if (srv["id"] == key) {
                    if (fanous)
                        *fanous = tier == 1;
                    return &srv;
                }
        ++tier;
    }
    return nullptr;
}

// Lists the servers a client may try, each with its outbound. "smart" takes the unlocked regular
// servers and "fsmart" the unlocked fanous ones; any other value selects by id. With the seeded
// data and all tunnels attached, "smart" gives de-1, de-2, nl-1, nl-2 and se-1. An unknown id
// gives an empty array.
Json Backend::candidates(const QString &serverId) const
{
    Json out = Json::array();
    auto entry = [&](const Json &g, const Json &srv) {
        // The tunnel is looked up through the alias, but the entry keeps the catalogue id, so the
        // client sees x-5 even though de-1 carries it.
        const QString id = tunnelOf(QString::fromStdString(srv["id"].get<std::string>()));
        if (!tunnels_ || !tunnels_->has(id))
            return;
        Json c = Json::object();
        c["name"] = srv["name"];
        c["country"] = g["country"];
        c["id"] = srv["id"];
        c["outbound"] = tunnels_->outbound(id);
        out.push_back(c);
    };
    const bool smart = serverId == QLatin1String("smart");
    const bool fsmart = serverId == QLatin1String("fsmart");
    if (smart || fsmart) {
        const Json &groups = fsmart ? catalogue_.at("fanous").at("groups") : catalogue_.at("groups");
        for (const Json &g : groups)
            for (const Json &srv : g["servers"])
                if (!srv.value("locked", false))
                    entry(g, srv);
        return out;
    }
    for (const Json *groups : {&catalogue_.at("groups"), &catalogue_.at("fanous").at("groups")})
        for (const Json &g : *groups)
            for (const Json &srv : g["servers"])
                if (srv["id"] == serverId.toStdString())
                    entry(g, srv);
    return out;
}

// Refusals are tested in a fixed order: expired account, used-up volume, locked server, then
// device limit. An account that is both expired and out of volume therefore reports "expired". No
// new session is stored until all of them have passed.
HttpServer::Response Backend::connectSession(const QString &token, User &user, const Json &body)
{
    if (!user.account.value("active", false))
        return fail(403, "expired", QStringLiteral("اشتراک شما به پایان رسیده است. برای اتصال، اشتراک را تمدید کنید."));
    if (user.account["usage"].value("limited", false))
        return fail(403, "fair_use", QStringLiteral("حجم اشتراک شما تمام شده است."));
    const QString serverId = text(body, "server_id");
    // The smart choices are not catalogue ids, so this is null for them and the lock test is
    // skipped; candidates() leaves locked servers out of those lists itself.
    const Json *chosen = findServer(serverId);
    if (chosen && chosen->value("locked", false))
        return fail(403, "locked", QStringLiteral("این سرور برای اشتراک شما باز نیست."));

    const Device device = tokens_.value(token);
    // Sessions of this account on other devices.
    QList<Session *> others;
    QStringList devicesSeen;
    // The collected pointers refer to elements of sessions_, so the new session is inserted only
    // after the last use of them. A session whose token was removed by logout yields an empty
    // device here and no longer counts against the account.
    for (Session &session : sessions_) {
        if (!session.active)
            continue;
        const Device d = tokens_.value(session.token);
        if (d.username != user.username)
            continue;
        if (d.deviceId == device.deviceId) {
            session.active = false; // the same device reconnects
            continue;
        }
        others.append(&session);
        // The limit is about devices, not sessions, so each device id is counted once even if it
        // holds several live sessions.
        if (!devicesSeen.contains(d.deviceId))
            devicesSeen.append(d.deviceId);
    }
    const qint64 allowed = user.account.value("max_devices", 1);
    // The caller's own device is not in the list, hence "at least" rather than "more than". User
    // "full" allows one device and has the phone connected: 1 >= 1, so another device is refused
    // with 409. Demo allows two, so one other device gives 1 >= 2, which is false, and it
    // connects.
    if (devicesSeen.size() >= allowed) {
        if (!body.value("takeover", false)) {
            Json devices = Json::array();
            for (Session *other : others) {
                const Device d = tokens_.value(other->token);
                devices.push_back(Json{{"name", toStdString(d.deviceName)},
                                       {"platform", toStdString(d.platform)},
                                       {"since", other->since}});
            }
            return fail(409, "device_limit", QStringLiteral("این اشتراک روی %1 دستگاه همزمان وصل است.").arg(allowed),
                        Json{{"devices", devices}, {"max_devices", allowed}});
        }
        // Take over: the oldest other device is stopped at its next beat.
        Session *oldest = others.first();
        for (Session *other : others)
            if (other->since < oldest->since)
                oldest = other;
        // The old session is only marked here and stays active until it reports. heartbeat() then
        // passes on this reason and message and ends it.
        oldest->stop = Json{{"reason", "takeover"}, {"message", "این اشتراک روی دستگاه دیگری وصل شد."}};
    }

    Session session;
    session.id = QStringLiteral("s-") + randomHex(16);
    session.token = token;
    session.since = now();
    session.serverId = serverId;
    sessions_.insert(session.id, session);

    Json out = Json::object();
    out["account"] = accountOf(user);
    out["session_id"] = toStdString(session.id);
    out["heartbeat_interval"] = heartbeatInterval_;
    out["servers"] = candidates(serverId);
    out["restrict"] = restrict_;
    return ok(out);
}

// Counts traffic first, then delivers a pending stop, then a pending restriction. That order lets
// the beat that uses up the volume also carry the stop. A session that is unknown or already ended
// is answered with a stop and reason "ended", and its bytes are not counted.
HttpServer::Response Backend::heartbeat(User &user, const Json &body)
{
    const auto it = sessions_.find(text(body, "session_id"));
    Json out = Json::object();
    out["account"] = accountOf(user);
    if (it == sessions_.end() || !it->active) {
        out["stop"] = true;
        out["reason"] = "ended";
        out["message"] = "این نشست پایان یافته است.";
        return ok(out);
    }
    const qint64 bytes = body.value("bytes", qint64(0));
    // The client reports a running total for the session, so only the growth is charged. After
    // 1000 bytes a report of 1500 adds 500; repeating 1500, or sending a smaller number, adds
    // nothing.
    if (bytes > it->bytes) {
        Json &usage = user.account["usage"];
        usage["used"] = usage.value("used", qint64(0)) + (bytes - it->bytes);
        it->bytes = bytes;
        const qint64 limit = usage.value("limit", qint64(0));
        // Uncapped accounts have limit 0 and never get here. Setting the flag also makes
        // connectSession refuse the next attempt, so the user cannot simply reconnect.
        if (limit > 0 && usage["used"].get<qint64>() >= limit) {
            usage["limited"] = true;
            it->stop = Json{{"reason", "fair_use"}, {"message", "حجم اشتراک شما تمام شد."}};
        }
        // The copy made at the top still holds the old usage, so it is replaced.
        out["account"] = accountOf(user);
    }
    // stop holds an object only once an order has been given. Its members are copied to the top
    // level of the reply, and the session is closed, so a further beat would get "ended" instead.
    if (it->stop.is_object()) {
        it->active = false;
        out["stop"] = true;
        for (auto m = it->stop.begin(); m != it->stop.end(); ++m)
            out[m.key()] = m.value();
        return ok(out);
    }
    // Sent once per change. The restrict member may be null, which tells the client that an
    // earlier restriction was lifted; without a change the member is absent.
    if (it->restrictPending) {
        it->restrictPending = false;
        out["restrict"] = restrict_;
    }
    return ok(out);
}

// The order of the blocks matters. Sign-in, registration, password recovery, configuration,
// announcements and payment pages are answered before the token check; whatever follows it can
// rely on a valid user. An unknown path without a token therefore gives 401, not 404.
HttpServer::Response Backend::route(const HttpServer::Request &request, const QByteArray &path, const Json &body)
{
    const bool post = request.method == "POST";

    if (post && path == "/v1/auth/login") {
        const auto it = users_.find(text(body, "username"));
        if (it == users_.end() || it->password != text(body, "password"))
            return fail(400, "bad_credentials", QStringLiteral("نام کاربری یا رمز عبور اشتباه است."));
        return ok(signIn(*it, body));
    }
    if (post && path == "/v1/auth/register") {
        const QString username = text(body, "username");
        if (username.size() < 3)
            return fail(400, "bad_username",
                        QStringLiteral("نام کاربری باید دست‌کم ۳ حرف باشد."));
        if (users_.contains(username))
            return fail(409, "taken", QStringLiteral("این نام کاربری قبلاً گرفته شده است."));
        const QString referrer = text(body, "referrer");
        if (!referrer.isEmpty()) {
            bool known = false;
            // Referral codes are compared without regard to case, so "zvdemo" finds ZVDEMO. The
            // code is stored in upper case below to match the form used elsewhere.
            for (const User &u : users_)
                known = known || u.referralCode.compare(referrer, Qt::CaseInsensitive) == 0;
            if (!known)
                return fail(400, "bad_referrer", QStringLiteral("کد معرف پیدا نشد."));
        }
        User user;
        user.username = username;
        user.password = text(body, "password");
        user.referralCode = QStringLiteral("ZV") + username.toUpper();
        const qint64 t = now();
        user.account = Json::parse(R"({"active":true,"is_trial":true,"plan_type":"unlimited","days_left":1,
            "seconds_left":86400,"max_devices":1,"usage":{"used":0,"limit":0,"limited":false},"telegram_linked":false})");
        user.account["expire_at"] = t + 86400;
        if (!referrer.isEmpty())
            user.account["referred_by"] = toStdString(referrer.toUpper());
        users_.insert(username, user);
        // The map holds its own copy of the new user, so it is looked up again; signIn then works
        // on the stored account rather than the local variable.
        return ok(signIn(users_[username], body, "حساب شما ساخته شد و یک روز اشتراک هدیه گرفتید."));
    }
    if (post && path == "/v1/auth/forgot") {
        const auto it = users_.find(text(body, "username"));
        if (it == users_.end())
            return fail(404, "not_found", QStringLiteral("کاربری با این نام پیدا نشد."));
        if (!it->account.value("telegram_linked", false))
            return fail(400, "no_telegram", QStringLiteral("این حساب به تلگرام وصل نیست."));
        // Tested before the time of sending is recorded, so a failed delivery does not start the
        // 60-second wait.
        if (botFails_)
            return fail(502, "tg_failed", QStringLiteral("ارسال پیام با ربات تلگرام ممکن نشد. کمی بعد تلاش کنید."));
        if (now() - it->resetSentAt < 60)
            return fail(429, "too_soon", QStringLiteral("کمی صبر کنید و دوباره تلاش کنید."));
        // bounded(900000) gives 0 to 899999, so the code lies between 100000 and 999999 and always
        // has six digits.
        it->resetCode = QString::number(100000 + QRandomGenerator::system()->bounded(900000));
        it->resetSentAt = now();
        console(QStringLiteral("[bot] reset code for %1: %2").arg(it->username, it->resetCode));
        return ok(Json{{"message", "کد بازیابی به ربات تلگرام فرستاده شد."}});
    }
    if (post && path == "/v1/auth/reset") {
        const auto it = users_.find(text(body, "username"));
        // The test for an empty stored code is essential: without it an empty code in the request
        // would match an account that never asked for a reset. The code is cleared after use, so
        // it works once.
        if (it == users_.end() || it->resetCode.isEmpty() || it->resetCode != text(body, "code"))
            return fail(400, "bad_code", QStringLiteral("کد وارد شده درست نیست."));
        it->password = text(body, "new_password");
        it->resetCode.clear();
        return ok(signIn(*it, body, "رمز عبور تازه ذخیره شد."));
    }

    // Open to signed-out clients too: the boot and the login screen read them.
    if (!post && path == "/v1/app-config")
        return ok(appConfig_);
    if (!post && path == "/v1/announcements")
        return ok(Json{{"items", announcements_}});

    if (!post && path.startsWith("/pay/"))
        return payPage(path);

    User *user = authorised(request);
    if (!user)
        return fail(401, "unauthorized", QStringLiteral("لطفاً دوباره وارد شوید."));

    // The shop gets the first look at signed-in requests. An empty result means the path is not
    // one of its own and the search continues below.
    if (auto shop = routeShop(request, *user, path, body))
        return *shop;

    if (post && path == "/v1/auth/logout") {
        // Only this device's token goes. Its sessions stay in the list but can no longer be traced
        // to the account.
        tokens_.remove(QString::fromUtf8(request.header("Authorization").mid(7)));
        return ok();
    }
    if (!post && path == "/v1/me")
        return ok(Json{{"account", accountOf(*user)}});
    if (post && path == "/v1/auth/change-password") {
        if (user->password != text(body, "old_password"))
            return fail(400, "wrong_password", QStringLiteral("رمز فعلی درست نیست."));
        user->password = text(body, "new_password");
        return ok(Json{{"message", "رمز عبور عوض شد."}});
    }
    if (post && path == "/v1/auth/set-password") {
        user->password = text(body, "new_password");
        return ok();
    }
    if (post && path == "/v1/telegram/link")
        return ok(Json{{"url",
                        "https:/"
                        "/t.me/Qelmar_bot?start=link_"
                            + randomHex(12).toStdString()}});
    if (post && path == "/v1/tv/approve") {
        const QString code = text(body, "code");
        if (code.size() != 6)
            return fail(400, "bad_code", QStringLiteral("کد تلویزیون درست نیست."));
        return ok(Json{{"message", "تلویزیون وارد حساب شد."}});
    }
    if (!post && path == "/v1/buy-link")
        return ok(Json{{"url",
                        "https:/"
                        "/t.me/Qelmar_bot?start=buy_"
                            + user->username.toStdString()}});
    if (!post && path == "/v1/servers")
        return ok(catalogue_);
    if (post && path == "/v1/connect")
        return connectSession(QString::fromUtf8(request.header("Authorization").mid(7)), *user, body);
    if (post && path == "/v1/heartbeat")
        return heartbeat(*user, body);
    if (post && path == "/v1/disconnect") {
        const auto it = sessions_.find(text(body, "session_id"));
        if (it != sessions_.end()) {
            it->active = false;
            // The total never moves backwards, even if the client sends a smaller number or none.
            // An unknown session id is also answered with ok, so disconnecting twice does no harm.
            it->bytes = std::max(it->bytes, body.value("bytes", qint64(0)));
        }
        return ok();
    }
    // Unlike candidates(), this includes locked servers as well, so their latency can be measured
    // too. Servers without an attached tunnel are skipped, and aliased ones share the outbound of
    // their target.
    if (post && path == "/v1/test-configs") {
        Json list = Json::array();
        for (const Json *groups : {&catalogue_.at("groups"), &catalogue_.at("fanous").at("groups")})
            for (const Json &g : *groups)
                for (const Json &srv : g["servers"]) {
                    const QString id = tunnelOf(QString::fromStdString(srv["id"].get<std::string>()));
                    if (tunnels_ && tunnels_->has(id))
                        list.push_back(Json{{"id", srv["id"]}, {"outbound", tunnels_->outbound(id)}});
                }
        return ok(Json{{"servers", list}});
    }

    return fail(404, "not_found", QStringLiteral("مسیر پیدا نشد."));
}

// Handles the test controls, chosen by path alone whatever the method. These requests are not
// written to the log here, so reading or clearing it leaves no trace in it.
HttpServer::Response Backend::handleControl(const HttpServer::Request &request)
{
    const QByteArray path = request.path();
    // An empty or unparsable body counts as an empty object, so each control falls back to its
    // defaults instead of failing.
    Json body = Json::parse(request.body.isEmpty() ? QByteArray("{}").toStdString() : request.body.toStdString(),
                            nullptr, false);
    if (body.is_discarded())
        body = Json::object();

    if (path == "/control/log")
        return reply(200, log_);
    if (path == "/control/reset") {
        reset();
        return reply(200, Json::object());
    }
    if (path == "/control/log/clear") {
        log_ = Json::array();
        return reply(200, Json::object());
    }
    if (path == "/control/override") {
        // {"path": "/v1/me", "status": 502, "body": "<html>", "content_type": "text/html",
        //  "delay_ms": 0, "hang": false, "times": -1, "method": "POST"}; with
        //  "pass": true the normal answer comes, after delay_ms; with a
        //  method, only requests of that method are meant
        Override o;
        o.status = body.value("status", 200);
        // A string is sent exactly as given, which allows HTML or broken JSON as an answer; any
        // other value is written out as JSON. A JSON string body therefore needs its own quotes
        // inside the string.
        const Json answer = body.value("body", Json::object());
        o.body = answer.is_string() ? QByteArray::fromStdString(answer.get<std::string>())
                                    : QByteArray::fromStdString(answer.dump());
        o.contentType = QByteArray::fromStdString(body.value("content_type", std::string("application/json")));
        o.delayMs = body.value("delay_ms", 0);
        o.hang = body.value("hang", false);
        o.pass = body.value("pass", false);
        o.remaining = body.value("times", -1);
        o.method = QByteArray::fromStdString(body.value("method", std::string()));
        overrides_.insert(QByteArray::fromStdString(body.value("path", std::string())), o);
        return reply(200, Json::object());
    }
    if (path == "/control/override/clear") {
        if (body.contains("path"))
            overrides_.remove(QByteArray::fromStdString(body.value("path", std::string())));
        else
            overrides_.clear();
        return reply(200, Json::object());
    }
    // Only top-level members are merged. Sending {"promo": {"enabled": false}} replaces the whole
    // promo object, so its badge and end time are gone unless sent again.
    if (path == "/control/app-config") {
        // Members given replace those of the configuration; null removes one.
        for (auto it = body.begin(); it != body.end(); ++it) {
            if (it.value().is_null())
                appConfig_.erase(it.key());
            else
                appConfig_[it.key()] = it.value();
        }
        return reply(200, appConfig_);
    }
    if (path == "/control/account") {
        // {"username": "demo", "account": {...members to replace...}}
        const auto it = users_.find(QString::fromStdString(body.value("username", std::string())));
        if (it == users_.end())
            return reply(404, Json{{"error", "no such user"}});
        // Replaces whole members, as for the configuration, but a null is stored rather than
        // removing the member. To change one usage figure, send used, limit and limited together;
        // the limited flag is not worked out here.
        const Json patch = body.value("account", Json::object());
        for (auto m = patch.begin(); m != patch.end(); ++m)
            it->account[m.key()] = m.value();
        if (body.contains("support_unread"))
            it->supportUnread = body.value("support_unread", 0);
        return reply(200, accountOf(*it));
    }
    if (path == "/control/announcement") {
        Json item = body;
        if (!item.contains("id"))
            item["id"] = nextAnnouncementId_;
        // Keeps the counter above every id seen. With the counter at 4, an item with id 10 moves
        // it to 11, while one with id 2 leaves it at 4. An item without an id takes 4 and moves it
        // to 5.
        nextAnnouncementId_ = std::max(nextAnnouncementId_, item.value("id", qint64(0)) + 1);
        if (!item.contains("created_at"))
            item["created_at"] = now();
        announcements_.push_back(item);
        return reply(200, item);
    }
    if (path == "/control/stop-session") {
        // {"username": "demo", "reason": "admin", "message": "..."}: every
        // live session of the account is told to stop at its next beat.
        Json order = Json::object();
        order["reason"] = body.value("reason", std::string("admin"));
        order["message"] = body.value("message", std::string("اتصال توسط پشتیبانی قطع شد."));
        int stopped = 0;
        for (Session &session : sessions_)
            if (session.active
                && tokens_.value(session.token).username
                    == QString::fromStdString(body.value("username", std::string()))) {
                session.stop = order;
                ++stopped;
            }
        return reply(200, Json{{"stopped", stopped}});
    }
    if (path == "/control/restrict") {
        // {"restrict": {"telegram_only": true, ...}} or {"restrict": null}:
        // handed out with new connections and the next beat of live ones.
        restrict_ = body.value("restrict", Json());
        // Ended sessions have any pending mark cleared. If the rules change twice between two
        // beats, only the latest is delivered, because the mark holds no copy of the value.
        for (Session &session : sessions_)
            session.restrictPending = session.active;
        return reply(200, Json{{"restrict", restrict_}});
    }
    if (path == "/control/inbound") {
        // {"id": "de-1", "alive": false}
        const QString id = QString::fromStdString(body.value("id", std::string()));
        // The id is not resolved through the aliases, so it has to name the tunnel itself.
        // Switching de-1 affects every server added by seed-servers, since they all share it.
        if (!tunnels_ || !tunnels_->has(id))
            return reply(404, Json{{"error", "no such server"}});
        const bool done = tunnels_->setAlive(id, body.value("alive", true));
        return reply(done ? 200 : 500, Json{{"ok", done}});
    }
    if (path == "/control/bot") {
        // {"fail": true}: the bot cannot deliver reset codes.
        botFails_ = body.value("fail", false);
        return reply(200, Json{{"fail", botFails_}});
    }
    if (path == "/control/heartbeat-interval") {
        // The value is handed out in the connect reply only, so sessions already open are not told
        // of the change by their heartbeats.
        heartbeatInterval_ = body.value("seconds", 60);
        return reply(200, Json{{"seconds", heartbeatInterval_}});
    }
    if (path == "/control/sessions") {
        Json list = Json::array();
        // Ended sessions are listed as well, with active false. After a logout the token lookup
        // gives an empty device, so username and device_id come back empty.
        for (const Session &session : std::as_const(sessions_)) {
            const Device d = tokens_.value(session.token);
            list.push_back(Json{{"id", toStdString(session.id)},
                                {"username", toStdString(d.username)},
                                {"device_id", toStdString(d.deviceId)},
                                {"server_id", toStdString(session.serverId)},
                                {"bytes", session.bytes},
                                {"active", session.active}});
        }
        return reply(200, list);
    }
    if (path == "/control/seed-servers") {
        // {"count": 300}: more regular servers, all carried by the first
        // demo server's inbound (for the latency test with many servers).
        const int count = body.value("count", 0);
        Json servers = Json::array();
        for (int i = 0; i < count; ++i) {
            const std::string id = "x-" + std::to_string(i + 1);
            Json srv = server(id.c_str(), ("سرور " + std::to_string(i + 1)).c_str(), nullptr,
                              tunnels_ ? tunnels_->port(QStringLiteral("de-1")) : 1);
            servers.push_back(srv);
            // The alias is what makes the server usable: no tunnel is created under its own id, so
            // candidates() finds an outbound for it only through de-1.
            aliases_.insert(QString::fromStdString(id), QStringLiteral("de-1"));
        }
        catalogue_["groups"].push_back(group("ca", "کانادا", servers));
        return reply(200, Json{{"added", count}});
    }
    if (auto shop = controlShop(path, body))
        return *shop;
    if (path == "/control/reset-code") {
        const auto it = users_.find(QString::fromStdString(body.value("username", std::string())));
        if (it == users_.end())
            return reply(404, Json{{"error", "no such user"}});
        // Empty if no reset was asked for or the code has been used. This lets a test finish the
        // recovery without reading the console.
        return reply(200, Json{{"code", it->resetCode.toStdString()}});
    }
    return reply(404, Json{{"error", "unknown control path"}});
}

} // namespace devserver
