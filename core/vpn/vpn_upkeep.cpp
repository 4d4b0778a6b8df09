// The controller's session upkeep (heartbeat, restricted mode, watchdog,
// location switch) and its persistence and teardown.
#include "vpn/vpn_controller.h"

#include "api/endpoints.h"
#include "app_state/app_state.h"
#include "throttle/throttle.h"
#include "win_proxy/win_proxy.h"

#include <QDebug>
#include <QScopeGuard>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace zorvik {

namespace {
const QString kDefaultStop = QStringLiteral("اتصال توسط سرور قطع شد.");
const QString kRestrictOn =
    QStringLiteral("حالت محدود فعال شد: فقط تلگرام باز می‌شود.");
const QString kRestrictOff = QStringLiteral("حالت محدود برداشته شد؛ اتصال به حالت عادی برگشت.");
const QString kRestartFailed = QStringLiteral("اتصال دوباره برقرار نشد؛ یک بار قطع و وصل کنید.");
const QString kNoOtherLocation =
    QStringLiteral("ارتباط سرور قطع شد و لوکیشن دیگری هم پاسخ نداد. اینترنت خود را بررسی کنید و دوباره وصل شوید.");

// An absent value is stored as JSON null instead of dropping its key, and textOrNone turns null
// back into no value, so the two mirror each other for the session record.
Json nullable(const std::optional<QString> &value)
{
    return value ? Json(toStdString(*value)) : Json();
}

std::optional<QString> textOrNone(const Json &object, const char *key)
{
    const Json *value = json::member(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    return json::textForm(value);
}
} // namespace

// --- Heartbeat ---

void VpnController::startHeartbeat()
{
    // The timer is rearmed with the interval held now, so heartbeatInterval_ must be set before
    // this call; a later change has no effect until the next one.
    heartbeatTimer_.stop();
    heartbeatTimer_.start(std::chrono::seconds(heartbeatInterval_));
}

QCoro::Task<void> VpnController::beat()
{
    if (!sessionId_)
        co_return;
    // Copied because sessionId_ can be reset or replaced while the request is awaited. The copy
    // keys beating_ and shows later whether the answer still concerns the current session.
    const QString reported = *sessionId_;
    // A backend that does not answer must not collect a heartbeat every
    // interval: they would fill the connections that the ending's release
    // needs.
    if (beating_.contains(reported))
        co_return;
    beating_.insert(reported);
    Json body = Json::object();
    body["session_id"] = toStdString(reported);
    body["bytes"] = bytes_;
    // During a switch serverId_ can still name the location being left, so the server is reported
    // in the Connected state alone.
    if (state_ == VpnState::Connected && serverId_)
        body["server"] = toStdString(*serverId_);
    QPointer<VpnController> self(this);
    Json answer;
    // C++ does not allow co_await in a catch handler, so the exception is carried out of it and
    // handled below, where cleanup can be awaited.
    std::optional<ApiException> failure;
    try {
        answer = co_await app_.api().post(endpoints::heartbeat, body);
    } catch (const ApiException &e) {
        failure = e;
    }
    if (!self)
        co_return;
    // Taken out before the failure is looked at, so a beat that failed does not block the next one
    // for the same session.
    beating_.remove(reported);
    if (failure) {
        // A 401 ends the connection. Other failures leave the tunnel and the timer as they are,
        // and a later beat tries again.
        if (failure->status == 401) {
            error_ = failure->message;
            co_await cleanup(false);
            if (self)
                Q_EMIT alert(failure->message);
        }
        co_return;
    }
    // Account data is applied before the session check below: it holds for the user even when the
    // session that asked has been replaced.
    const Json *account = json::member(answer, "account");
    if (account && !account->is_null())
        app_.updateAccount(*account);
    if (sessionId_ != reported)
        co_return; // a new connection or switch replaced this session
    // A location switch asks for a new session, and the backend ends this
    // one as it grants it: a heartbeat answered before the switch's answer
    // comes hears "stop". The switch replaces the session either way (or
    // hears the backend's real objection in its own answer).
    if (doing(Activity::Switching) && json::isTrue(answer, "stop")) {
        qDebug("a stop for the session being replaced by the switch is left to the switch");
        co_return;
    }
    if (json::isTrue(answer, "stop")) {
        const Json *reason = json::member(answer, "reason");
        errorCode_ = reason && !reason->is_null() ? json::textForm(reason) : QString();
        errorBody_ = answer;
        const Json *message = json::member(answer, "message");
        error_ = message && !message->is_null() ? json::textForm(message) : kDefaultStop;
        stopMessage_ = error_;
        // The backend has already ended this session. Forgetting it before the wait in cleanup
        // keeps a further beat from reporting it meanwhile.
        sessionId_.reset();
        co_await cleanup(false);
        if (!self)
            co_return;
        Q_EMIT alert(*stopMessage_);
        app_.refreshMe(); // started, not waited for
        co_return;
    }
    // An answer without this key leaves the present mode alone; it does not lift it.
    if (const Json *restrict = json::member(answer, "restrict"))
        co_await applyRestrict(restrictOf(*restrict));
}

// --- Restricted mode ---

QCoro::Task<void> VpnController::applyRestrict(std::optional<Json> next)
{
    // Heartbeats repeat the same rules, and a repeat must not restart the core. A change that
    // arrives during a restart is not stored either, so a later heartbeat that carries it still
    // differs from restrict_ and gets applied.
    if (sameRestrict(restrict_, next) || doing(Activity::Restarting))
        co_return;
    restrict_ = next;
    if (state_ != VpnState::Connected) {
        notify();
        co_return;
    }
    // An adopted tunnel has its id and name restored but no server entry, so there is nothing to
    // restart from. The session is given back and a full connect made instead.
    if (!currentServer_) {
        co_await cleanup(true);
        co_await connect(false);
        co_return;
    }
    begin(Activity::Restarting);
    // The number marks this attempt. If epoch_ goes from 7 to 8 here and cleanup raises it to 9
    // during a wait, current() turns false and the restart leaves the state to whoever took over.
    const quint64 attempt = ++epoch_;
    QPointer<VpnController> self(this);
    auto current = [&] { return self && epoch_ == attempt && state_ == VpnState::Connecting; };
    std::optional<QString> failure;
    try {
        pingTimer_.stop();
        set(VpnState::Connecting);
        co_await stopNative();
        co_await Throttle::stop();
        if (!current()) {
            if (self)
                end(Activity::Restarting);
            co_return;
        }
        bytes_ = 0;
        // A copy, since cleanup resets currentServer_ and may do so while start is still waiting.
        const Json candidate = *currentServer_;
        co_await start(candidate);
        const int ms = co_await testTunnel();
        if (!self)
            co_return;
        if (!current()) {
            end(Activity::Restarting);
            co_return;
        }
        // A result below 1 means the test got no answer. Other servers still count as connected,
        // with -1 as their ping (0 becomes -1, 42 stays 42), because the watchdog can judge them
        // later.
        if (ms < 1 && serverId_ && AppState::isFanous(*serverId_)) {
            // No watchdog would ever judge a fanous tunnel that does not
            // answer: end it instead of showing it connected.
            failure = kRestartFailed;
        } else {
            notice_ = next ? kRestrictOn : kRestrictOff;
            co_await onConnected(ms < 1 ? -1 : ms, attempt);
        }
    } catch (const PortBusyError &e) {
        failure = QString::fromStdString(e.what());
    } catch (const std::exception &) {
        failure = kRestartFailed;
    }
    if (!self)
        co_return;
    // If the epoch has moved on, the attempt was already given up: a second cleanup would hit
    // whatever replaced it, and the alert would concern a connection that is no longer there.
    if (failure && epoch_ == attempt) {
        error_ = *failure;
        co_await cleanup(true);
        if (!self)
            co_return;
        Q_EMIT alert(*failure);
    }
    end(Activity::Restarting);
}

// --- Watchdog and location switch ---

void VpnController::startWatchdog()
{
    // Stopped before the check, so that moving to a fanous server leaves no timer running from the
    // connection before it.
    watchdogTimer_.stop();
    if (serverId_ && !AppState::isFanous(*serverId_))
        watchdogTimer_.start(timings_.watchdog);
}

QCoro::Task<void> VpnController::watch()
{
    // A round with its probes and pause can outlast the timer's interval; the Watching flag keeps
    // a second round from overlapping it.
    if (state_ != VpnState::Connected || doing(Activity::Watching))
        co_return;
    begin(Activity::Watching);
    const quint64 attempt = epoch_;
    QPointer<VpnController> self(this);
    // The connection judged is still the one up: not ended, restarted or
    // replaced while a probe or the pause ran.
    auto current = [&] { return self && epoch_ == attempt && state_ == VpnState::Connected; };
    // Two failed probes, watchRetry apart, are needed to leave a location. With results 0 and then
    // 35 the tunnel stays; with 0 and 0 the switch begins.
    int result = co_await probe();
    if (result < 1 && current()) {
        co_await QCoro::sleepFor(timings_.watchRetry);
        if (current())
            result = co_await probe();
    }
    if (result < 1 && current())
        co_await switchLocation();
    if (self)
        end(Activity::Watching);
}

QCoro::Task<void> VpnController::switchLocation()
{
    // Kept aside because trying other servers replaces both fields. The id leaves the lost
    // location out of the candidates, and the name goes into the notice after a move.
    const std::optional<QString> lostId = serverId_;
    const std::optional<QString> lostName = serverName_;
    watchdogTimer_.stop();
    pingTimer_.stop();
    pingMs_.reset();
    begin(Activity::Switching);
    // Here epoch is the fixed mark of the whole switch, while attempt in the loop below counts its
    // rounds. All rounds share one mark, so a single cleanup ends them together.
    const quint64 epoch = ++epoch_;
    set(VpnState::Connecting);
    QPointer<VpnController> self(this);
    // However the switch ends, it is over (unless the controller is gone).
    const auto over = qScopeGuard([&] {
        if (self)
            end(Activity::Switching);
    });
    auto current = [&] { return self && epoch_ == epoch && state_ == VpnState::Connecting; };
    co_await stopNative();
    if (!self)
        co_return;

    // Up to four rounds, each asking for a session of its own and pausing after failure. A round
    // that connects, is given up or meets a lasting error returns; running out of rounds leads to
    // the final message below.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (!current())
            co_return;
        std::optional<ApiException> accountError;
        std::optional<int> result;
        bool cancelled = false;
        try {
            Json body = Json::object();
            body["server_id"] = "smart";
            // The check is handed along so that the claim can tell whether the switch still
            // stands. No result means it was given up, and the switch ends without an alert.
            const std::optional<Json> granted = co_await claimSession(std::move(body), current);
            if (!granted)
                co_return;
            const Json &answer = *granted;
            startHeartbeat();
            const Json *restrict = json::member(answer, "restrict");
            // Unlike in a heartbeat, a missing key means no restriction here: the new session does
            // not inherit the rules of the old one.
            restrict_ = restrict ? restrictOf(*restrict) : std::nullopt;
            co_await Throttle::stop();
            Json servers = Json::array();
            const Json *all = json::member(answer, "servers");
            if (all && all->is_array()) {
                for (const Json &entry : *all)
                    if (!lostId || json::textForm(json::member(entry, "id")) != *lostId)
                        servers.push_back(entry);
                // When the lost location was the sole candidate, it gets another chance. With "a"
                // lost, [a, b] becomes [b], but [a] becomes empty and so goes back to [a].
                if (servers.empty())
                    servers = *all;
            }
            // Thrown to share the handler below, which counts this code among the passing
            // failures, so an empty list leads to another round.
            if (servers.empty())
                throw ApiException(404, QStringLiteral("no_server"), QString());
            result = co_await tryServers(servers, true, epoch);
            if (!self)
                co_return;
            // No value means the attempt was given up, which ends the switch. A value below 1
            // means that no server answered, which leads to the next round.
            cancelled = !result.has_value();
        } catch (const ApiException &e) {
            // These three codes may pass, so they are dropped and the next round tries again.
            // Others, such as "expired", would meet the same refusal and are kept to end the
            // switch.
            if (e.code != QLatin1String("network") && e.code != QLatin1String("upstream")
                && e.code != QLatin1String("no_server"))
                accountError = e;
        } catch (const PortBusyError &e) {
            // Another program holds a local port: no retry will free it.
            accountError = ApiException(0, QStringLiteral("port_busy"), QString::fromStdString(e.what()));
        } catch (const std::exception &) {
        }
        if (!self)
            co_return;
        if (cancelled)
            co_return;
        if (!current())
            co_return;
        if (result && *result > 0) {
            tryingName_.reset();
            notice_ = QStringLiteral("ارتباط لوکیشن «%1» قطع شد؛ خودکار به «%2» وصل شدید.")
                          .arg(lostName.value_or(QString()), serverName_.value_or(QString()));
            // Copied before the wait, as notice_ may have changed by the time the alert is sent.
            const QString moved = *notice_;
            const bool applied = co_await onConnected(*result, epoch);
            if (applied && self)
                Q_EMIT alert(moved);
            co_return;
        }
        if (accountError) {
            errorCode_ = accountError->code;
            errorBody_ = accountError->body;
            error_ = accountError->message;
            tryingName_.reset();
            if (accountError->code == QLatin1String("expired") || accountError->code == QLatin1String("device_limit"))
                app_.refreshMe();
            co_await cleanup(sessionId_.has_value());
            if (!self)
                co_return;
            // The scope guard ends this activity once more on return, so end has to accept one
            // that is already over.
            end(Activity::Switching); // before the alert, as the state it ends in
            Q_EMIT alert(accountError->message);
            co_return;
        }
        if (!current())
            co_return;
        tryingName_.reset();
        // Tells listeners before the pause, so that they do not go on showing the last server
        // tried.
        notify();
        co_await QCoro::sleepFor(timings_.switchPause);
        if (!self)
            co_return;
    }
    if (current()) {
        tryingName_.reset();
        error_ = kNoOtherLocation;
        co_await cleanup(true);
        if (!self)
            co_return;
        end(Activity::Switching); // before the alert, as above
        Q_EMIT alert(kNoOtherLocation);
    }
}

// --- Persistence and teardown ---

void VpnController::saveSession(bool pending)
{
    if (!app_.initialised())
        return;
    Json record = Json::object();
    // These keys are the stored format that adopt reads back, and releaseStaleRecord depends on
    // "sid". Renaming one would cut off records written by an earlier run.
    record["sid"] = nullable(sessionId_);
    record["hb"] = heartbeatInterval_;
    record["name"] = nullable(serverName_);
    record["country"] = nullable(serverCountry_);
    record["id"] = nullable(serverId_);
    record["restrict"] = restrict_ ? *restrict_ : Json();
    // Written just when true, so a record without the key stands for an established tunnel. With
    // it, adopt releases the session and stops the core instead of taking over.
    if (pending)
        record["pending"] = true;
    app_.settings().set(settings::vpnSession, toQString(record.dump()));
    // On disk at once: the record is what a crashed client's next run needs.
    app_.settings().flush();
}

void VpnController::clearSession()
{
    if (!app_.initialised())
        return;
    app_.settings().remove(settings::vpnSession);
    app_.settings().flush();
}

namespace {
// A missing or undecodable setting, or one that is not an array, counts as an empty queue, and the
// next write replaces it.
Json releaseQueue(SettingsStore &settings)
{
    const std::optional<Json> queue = json::parse(settings.find(settings::vpnRelease).value_or(QString()).toUtf8());
    return queue && queue->is_array() ? *queue : Json::array();
}

void writeReleaseQueue(SettingsStore &settings, const Json &queue)
{
    if (queue.empty())
        settings.remove(settings::vpnRelease);
    else
        settings.set(settings::vpnRelease, toQString(queue.dump()));
    settings.flush();
}
} // namespace

void VpnController::endBackendWork()
{
    --backendWork_;
    // Told once the caller's step is over: a session answered for a given-up
    // attempt is released in the same step, and is work again.
    QTimer::singleShot(0, this, [this] {
        // The count is read when the timer fires. Two pieces of work that end in one step queue
        // two checks, and both can find 0, so listeners must cope with a repeated signal.
        if (backendWork_ == 0)
            Q_EMIT settled();
    });
}

QCoro::Task<void> VpnController::settle()
{
    // Needed before the wait: with no work left the signal may not come again, and the caller
    // would sit out the whole timeout.
    if (backendSettled())
        co_return;
    // The limit exceeds the timeout of a release by half a second, so one that runs its full time
    // can still report before the wait gives up.
    co_await qCoro(this, &VpnController::settled, timings_.release + std::chrono::milliseconds(500));
}

QCoro::Task<Json> VpnController::requestSession(Json body)
{
    beginBackendWork();
    QPointer<VpnController> self(this);
    Json answer;
    std::optional<ApiException> failure;
    try {
        answer = co_await app_.api().post(endpoints::connect, std::move(body));
    } catch (const ApiException &e) {
        failure = e;
    }
    if (self)
        endBackendWork();
    // Thrown again after the count has dropped; otherwise a failed request would count as work for
    // good and settled would not be sent.
    if (failure)
        throw *failure;
    co_return answer;
}

void VpnController::releaseSession(const QString &sessionId, qint64 bytes)
{
    // The session goes into the stored queue before the request is sent and leaves it once
    // answered. If the program ends or the backend is out of reach in between, releaseRecorded can
    // send it again.
    if (app_.initialised()) {
        Json queue = releaseQueue(app_.settings());
        bool known = false;
        // Entries sent again by releaseRecorded are already in the queue and must not be added
        // twice.
        for (const Json &entry : queue)
            known = known || json::textOr(entry, "sid", QString()) == sessionId;
        if (!known) {
            Json entry = Json::object();
            entry["sid"] = toStdString(sessionId);
            entry["bytes"] = bytes;
            queue.push_back(entry);
            // A backend out of reach for many runs: the oldest go first.
            while (queue.size() > 16)
                queue.erase(queue.begin());
            writeReleaseQueue(app_.settings(), queue);
        }
    }
    beginBackendWork();
    // The lambda captures nothing on purpose: its closure is a temporary that is gone after this
    // statement, while parameters are copied into the coroutine's frame and last across the wait.
    // That also covers sessionId, which the outer function holds by reference.
    [](QPointer<VpnController> self, QString sessionId, qint64 bytes) -> QCoro::Task<void> {
        Json body = Json::object();
        body["session_id"] = toStdString(sessionId);
        body["bytes"] = bytes;
        bool answered = false;
        try {
            co_await self->app_.api().post(endpoints::disconnect, body, self->timings_.release);
            answered = true;
        } catch (const ApiException &e) {
            // Refused by the backend: sending it again would change nothing.
            answered = e.status != 0 && e.status < 500;
        }
        if (!self)
            co_return;
        if (answered && self->app_.initialised()) {
            // Read afresh, since other releases may have changed the queue during the wait;
            // writing back an older copy would lose their entries.
            Json queue = releaseQueue(self->app_.settings());
            Json rest = Json::array();
            for (const Json &entry : queue)
                if (json::textOr(entry, "sid", QString()) != sessionId)
                    rest.push_back(entry);
            if (rest.size() != queue.size())
                writeReleaseQueue(self->app_.settings(), rest);
        }
        self->endBackendWork();
    }(this, sessionId, bytes);
}

void VpnController::releaseRecorded()
{
    if (!app_.initialised())
        return;
    // The loop walks its own decoded copy, so releaseSession can rewrite the stored queue
    // meanwhile. Entries without a session id are skipped.
    for (const Json &entry : releaseQueue(app_.settings()))
        if (const QString sid = json::textOr(entry, "sid", QString()); !sid.isEmpty())
            releaseSession(sid, json::wholeNumber(entry, "bytes", 0));
}

void VpnController::releaseStaleRecord()
{
    if (!app_.initialised())
        return;
    const auto text = app_.settings().find(settings::vpnSession);
    if (!text)
        return;
    const std::optional<Json> record = json::parse(text->toUtf8());
    const Json *sid = record && record->is_object() ? json::member(*record, "sid") : nullptr;
    if (sid && !sid->is_null()) {
        qDebug("releasing the session of an earlier run whose tunnel is gone");
        // The record holds no byte count, hence 0. This call must come before clearSession: it
        // puts the id into the queue on disk before the record goes.
        releaseSession(json::textForm(sid), 0);
    }
    clearSession();
}

QCoro::Task<void> VpnController::adopt()
{
    // Takes over a tunnel left running by an earlier run when its record names an established
    // session. Otherwise the core is stopped, and a session that was granted but not established
    // is released.
    begin(Activity::Adopting);
    QPointer<VpnController> self(this);
    try {
        std::optional<Json> record;
        if (app_.initialised()) {
            if (const auto text = app_.settings().find(settings::vpnSession)) {
                record = json::parse(text->toUtf8());
                // Unreadable: nobody could ever own this tunnel, so it is
                // stopped like one without a record.
                if (!record || !record->is_object()) {
                    qDebug("tunnel not adopted: undecodable session record");
                    record.reset();
                }
            }
        }
        // A connection already under way owns the state and the record, so both are left
        // untouched.
        if (state_ != VpnState::Disconnected) {
            end(Activity::Adopting);
            co_return;
        }
        // Points into record, which must therefore stay unchanged for as long as sid is used.
        const Json *sid = record ? json::member(*record, "sid") : nullptr;
        // Granted, but never established: not a tunnel to keep.
        const bool pending = record && json::isTrue(*record, "pending");
        if (sid && !sid->is_null() && !pending) {
            sessionId_ = json::textForm(sid);
            const Json *hb = json::member(*record, "hb");
            // A missing, non-numeric or non-positive interval becomes 60 seconds: 30 stays 30,
            // while 0 gives 60. A timer with a zero interval would fire without pause.
            heartbeatInterval_ = hb && hb->is_number() ? int(json::wholeNumberOf(hb).value_or(60)) : 60;
            if (heartbeatInterval_ <= 0)
                heartbeatInterval_ = 60;
            serverName_ = textOrNone(*record, "name");
            serverCountry_ = textOrNone(*record, "country");
            serverId_ = textOrNone(*record, "id");
            const Json *restrict = json::member(*record, "restrict");
            restrict_ = restrict ? restrictOf(*restrict) : std::nullopt;
            startHeartbeat();
            startPingTimer();
            startWatchdog();
            const quint64 attempt = ++epoch_;
            set(VpnState::Connected);
            beat();
            measurePing();
            // The start-up recovery gave the system proxy back; the tunnel
            // taken over must carry the traffic again.
            if (!fullTunnel_) {
                co_await WinProxy::useHttp(&app_.settings());
                // The proxy operations take turns in no fixed order, so the switch-off made by
                // cleanup may have come before this write. A changed epoch therefore means
                // switching off once more.
                if (self && epoch_ != attempt)
                    co_await WinProxy::switchOff(&app_.settings()); // ended meanwhile
            }
        } else {
            if (sid && !sid->is_null())
                releaseSession(json::textForm(sid), 0);
            co_await stopNative();
            if (self && app_.initialised())
                clearSession();
        }
    } catch (const std::exception &e) {
        qDebug("tunnel not adopted: %s", e.what());
    }
    if (self)
        end(Activity::Adopting);
}

QCoro::Task<void> VpnController::releaseStaleTunnel()
{
    try {
        co_await core().start(QStringLiteral("{}"), false, QStringLiteral("cleanup"), QString());
    } catch (const std::exception &) {
        // Refused by validation, as expected: stopping does the work.
    }
    // Runs whether or not start threw, so anything it did bring up is stopped as well.
    co_await stopNative();
}

QCoro::Task<void> VpnController::stopNative()
{
    try {
        // A failure is logged and not passed on, because callers such as cleanup must still give
        // the proxy back and reset their state. Returning is therefore no proof that the core
        // stopped.
        co_await core().stop();
    } catch (const std::exception &e) {
        qDebug("stopping the core: %s", e.what());
    }
}

QCoro::Task<void> VpnController::cleanup(bool release)
{
    ++epoch_; // whatever was under way is given up
    // The timers stop before the first wait, so that none of them fires into a half-finished
    // teardown.
    heartbeatTimer_.stop();
    pingTimer_.stop();
    watchdogTimer_.stop();
    pingMs_.reset();
    end(Activity::Pinging);
    QPointer<VpnController> self(this);
    begin(Activity::TearingDown);
    co_await stopNative();
    if (!self)
        co_return;
    end(Activity::TearingDown);
    // The system proxy must not keep pointing at a closed port.
    if (!fullTunnel_)
        co_await WinProxy::switchOff(app_.initialised() ? &app_.settings() : nullptr);
    co_await Throttle::stop();
    restrict_.reset();
    currentServer_.reset();
    // The user waits for the core and the proxy, not for the backend: the
    // session is released in the background (and by a later run should
    // this one end first).
    if (release && sessionId_)
        releaseSession(*sessionId_, bytes_);
    // Comes after the release, which needs the id. With settings available, the id is in the
    // release queue on disk before clearSession removes the record, so a crash between the two
    // does not lose it.
    sessionId_.reset();
    clearSession();
    duration_ = 0;
    uploadSpeed_ = 0;
    downloadSpeed_ = 0;
    set(VpnState::Disconnected);
}

} // namespace zorvik
