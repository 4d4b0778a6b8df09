// The connection controller: connect, candidates and teardown.
#include "vpn/vpn_controller.h"

#include "app_state/app_state.h"
#include "common/fa.h"
#include "throttle/throttle.h"
#include "vpn/config_builder.h"
#include "vpn/tunnel_settings.h"
#include "win_proxy/win_proxy.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <tuple>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace zorvik {

namespace {
const QString kNoServer = QStringLiteral("سروری در دسترس نیست.");
const QString kOnlyFailed = QStringLiteral(
    "این سرور از اینترنت شما پاسخ نمی‌دهد؛ سرور دیگر یا حالت هوشمند را امتحان کنید.");
const QString kAllFailed = QStringLiteral(
    "هیچ‌کدام از سرورها از اینترنت شما پاسخ ندادند. کمی بعد دوباره تلاش کنید.");
const QString kStopLabel = QStringLiteral("قطع اتصال");
} // namespace

const QString VpnController::kTunnelLost = QStringLiteral(
    "اتصال تونل بی‌خبر قطع شد و اینترنت شما به حالت عادی برگشت. دوباره وصل شوید.");

// Completed by the first CONNECTED status event after a start, or failed
// when that core ends before it was up.
struct VpnController::StartWait : QObject {
    Q_OBJECT
public:
    bool done = false;
    bool failed = false;
    bool armed = false; // the core of this start is running
    void complete(bool ok = true)
    {
        if (done)
            return;
        done = true;
        failed = !ok;
        Q_EMIT completed();
    }
Q_SIGNALS:
    void completed();
};

VpnController::VpnController(AppState &state, VpnTimings timings, QObject *parent)
    : QObject(parent)
    , app_(state)
    , timings_(timings)
{
    // Tests shorten the probes' limits; the latency test keeps its own wait
    // for the ports its core is still opening.
    const auto opening = pingTest_.limits.refusedFor;
    pingTest_.limits = timings_.probe;
    pingTest_.limits.refusedFor = std::max(opening, timings_.probe.refusedFor);
    QObject::connect(&heartbeatTimer_, &QTimer::timeout, this, [this] { beat(); });
    QObject::connect(&pingTimer_, &QTimer::timeout, this, [this] { measurePing(); });
    QObject::connect(&watchdogTimer_, &QTimer::timeout, this, [this] { watch(); });
}

VpnController::~VpnController() = default;

TunnelCore &VpnController::core()
{
    if (!core_)
        core_ = std::make_unique<TunnelCore>([this](const CoreStatus &status) { onStatus(status); });
    return *core_;
}

void VpnController::set(VpnState state)
{
    state_ = state;
    notify();
}

QString VpnController::speed(qint64 bytesPerSecond)
{
    if (bytesPerSecond < 1024)
        return fa(bytesPerSecond) + QStringLiteral(" B/s");
    if (bytesPerSecond < 1048576)
        return fa(QString::number(double(bytesPerSecond) / 1024.0, 'f', 0)) + QStringLiteral(" KB/s");
    return fa(QString::number(double(bytesPerSecond) / 1048576.0, 'f', 1)) + QStringLiteral(" MB/s");
}

QString VpnController::clock(qint64 seconds)
{
    const qint64 h = seconds / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
    return fa(QStringLiteral("%1:%2:%3")
                  .arg(h, 2, 10, QLatin1Char('0'))
                  .arg(m, 2, 10, QLatin1Char('0'))
                  .arg(s, 2, 10, QLatin1Char('0')));
}

std::optional<std::pair<QString, quint16>> VpnController::endpoint(const Json &outbound)
{
    const Json *settings = json::member(outbound, "settings");
    if (!settings || !settings->is_object())
        return std::nullopt;
    const Json *list = json::member(*settings, "vnext");
    if (!list || list->is_null())
        list = json::member(*settings, "servers");
    if (!list || !list->is_array() || list->empty() || !(*list)[0].is_object())
        return std::nullopt;
    const Json &first = (*list)[0];
    const QString address = json::textOr(first, "address", QString());
    const qint64 port = json::wholeNumber(first, "port", 0);
    if (address.isEmpty() || port <= 0 || port > 65535)
        return std::nullopt;
    return std::make_pair(address, quint16(port));
}

std::optional<Json> VpnController::restrictOf(const Json &value)
{
    if (value.is_object() && json::isTrue(value, "telegram_only"))
        return value;
    return std::nullopt;
}

bool VpnController::sameRestrict(const std::optional<Json> &a, const std::optional<Json> &b)
{
    if (!a && !b)
        return true;
    if (!a || !b)
        return false;
    return a->dump() == b->dump();
}

QByteArray VpnController::buildConfig(const Json &outbound) const
{
    return zorvik::buildConfig(outbound, ConfigInputs{fullTunnel_, restrict_, app_.bypassIran()});
}

QCoro::Task<void> VpnController::init()
{
    if (initialised_)
        co_return;
    // A latency test of a run that was killed leaves its core and its
    // configuration (the servers' credentials) behind.
    pingTest_.setDataDir(core().dataDir());
    pingTest_.recoverLeftover();
    QPointer<VpnController> self(this);
    try {
        co_await core().initialise();
        if (!self)
            co_return;
        initialised_ = true;
    } catch (const std::exception &e) {
        qDebug("tunnel core could not be initialised: %s", e.what());
        co_return;
    }
    // Sessions of earlier runs: those whose release was never confirmed,
    // and the recorded one when no core of that run carries it any more
    // (a running one was reported and is being taken over or stopped).
    releaseRecorded();
    if (state_ == VpnState::Disconnected && !doing(Activity::Adopting) && !core().pid())
        releaseStaleRecord();
    try {
        const bool granted = co_await core().requestPermission();
        fullTunnel_ = granted;
        if (fullTunnel_)
            co_await releaseStaleTunnel();
    } catch (const std::exception &e) {
        qDebug("tunnel permission: %s", e.what());
        fullTunnel_ = false;
    }
}

void VpnController::takeSession(const Json &answer)
{
    if (const Json *account = json::member(answer, "account"))
        app_.updateAccount(*account);
    const Json *sid = json::member(answer, "session_id");
    sessionId_ = sid && !sid->is_null() ? std::optional<QString>(json::textForm(sid)) : std::nullopt;
    const Json *hb = json::member(answer, "heartbeat_interval");
    heartbeatInterval_ = hb && hb->is_number() ? int(json::wholeNumberOf(hb).value_or(60)) : 60;
    if (heartbeatInterval_ <= 0)
        heartbeatInterval_ = 60;
}

std::optional<QString> VpnController::busyPortMessage() const
{
    for (const quint16 port : {kSocksPort, kHttpPort}) {
        if (port == kHttpPort && fullTunnel_)
            continue;
        if (!TunnelCore::portFree(port))
            return QString::fromStdString(PortBusyError(port).what());
    }
    return std::nullopt;
}

QCoro::Task<std::optional<Json>> VpnController::claimSession(Json body, std::function<bool()> current)
{
    QPointer<VpnController> self(this);
    const Json answer = co_await requestSession(std::move(body));
    if (!self)
        co_return std::nullopt;
    if (!current()) {
        // Given up while the backend answered: its session is released,
        // never beaten.
        releaseLate(answer);
        co_return std::nullopt;
    }
    takeSession(answer);
    // Recorded before anything is tried: a run that ends in any way from
    // here on leaves a later run a session to release.
    saveSession(true);
    co_return answer;
}

void VpnController::releaseLate(const Json &answer)
{
    const Json *sid = json::member(answer, "session_id");
    if (sid && !sid->is_null())
        releaseSession(json::textForm(sid), 0);
}

QCoro::Task<void> VpnController::connect(bool takeover)
{
    stopPingTest();
    error_.reset();
    errorCode_.reset();
    stopMessage_.reset();
    errorBody_ = Json::object();
    bytes_ = 0;
    const quint64 attempt = ++epoch_;
    set(VpnState::Connecting);
    QPointer<VpnController> self(this);
    auto current = [&] { return self && epoch_ == attempt; };
    bool failed = false;
    std::optional<ApiException> apiError;
    try {
        co_await init();
        if (!current())
            co_return;
        // Another program on the core's ports: say so now rather than
        // after every candidate has failed.
        if (const auto busy = busyPortMessage())
            throw ApiException(0, QStringLiteral("port_busy"), *busy);
        Json body = Json::object();
        body["server_id"] = toStdString(app_.serverId());
        if (takeover)
            body["takeover"] = true;
        const std::optional<Json> granted = co_await claimSession(std::move(body), current);
        if (!granted)
            co_return;
        const Json &answer = *granted;
        const Json *servers = json::member(answer, "servers");
        if (!servers || !servers->is_array() || servers->empty())
            throw ApiException(404, QStringLiteral("no_server"), kNoServer);
        const Json *restrict = json::member(answer, "restrict");
        restrict_ = restrict ? restrictOf(*restrict) : std::nullopt;
        co_await Throttle::stop();
        if (!current())
            co_return;
        startHeartbeat();
        const Json candidates = *servers;
        const std::optional<int> result = co_await tryServers(candidates, candidates.size() > 1, attempt);
        if (!result || !current())
            co_return; // cancelled: the state belongs to whoever changed it
        tryingName_.reset();
        if (*result < 0)
            throw ApiException(0, QStringLiteral("no_working"), candidates.size() == 1 ? kOnlyFailed : kAllFailed);
        co_await onConnected(*result, attempt);
        co_return;
    } catch (const ApiException &e) {
        apiError = e;
    } catch (const PortBusyError &e) {
        apiError = ApiException(0, QStringLiteral("port_busy"), QString::fromStdString(e.what()));
    } catch (const std::exception &e) {
        failed = true;
        error_ = QStringLiteral("اتصال برقرار نشد: %1").arg(QString::fromUtf8(e.what()));
    }
    if (!current())
        co_return; // a failure of an attempt that was given up tells nothing
    tryingName_.reset();
    if (apiError) {
        errorCode_ = apiError->code;
        errorBody_ = apiError->body;
        error_ = apiError->message;
        if (apiError->code == QLatin1String("expired") || apiError->code == QLatin1String("device_limit"))
            app_.refreshMe(); // started, not waited for
        co_await cleanup(sessionId_.has_value());
    } else if (failed) {
        co_await cleanup(true);
    }
}

QCoro::Task<Json> VpnController::rank(Json candidates)
{
    const int n = int(candidates.size());
    auto scores = std::make_shared<std::vector<qint64>>(size_t(n), -1);
    auto pending = std::make_shared<int>(n);
    auto done = std::make_shared<QTimer>();
    done->setSingleShot(true);
    probes::Limits limits = timings_.probe;
    limits.tcpConnect = timings_.rankConnect;
    for (int i = 0; i < n; ++i) {
        const auto target =
            endpoint(json::member(candidates[size_t(i)], "outbound") ? candidates[size_t(i)]["outbound"] : Json());
        [](std::optional<std::pair<QString, quint16>> target, int i, probes::Limits limits,
           std::shared_ptr<std::vector<qint64>> scores, std::shared_ptr<int> pending,
           std::shared_ptr<QTimer> done) -> QCoro::Task<void> {
            if (target) {
                // One connect, timed; a refusal fails at once.
                const int ms = co_await probes::connectTime(target->first, target->second, limits.tcpConnect);
                if (ms >= 0)
                    (*scores)[size_t(i)] = ms;
            }
            if (--*pending == 0)
                done->start(0);
        }(target, i, limits, scores, pending, done);
    }
    if (*pending > 0)
        co_await qCoro(done.get(), &QTimer::timeout);
    std::vector<int> order(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const qint64 sa = (*scores)[size_t(a)], sb = (*scores)[size_t(b)];
        if ((sa >= 0) != (sb >= 0))
            return sa >= 0;
        if (sa < 0)
            return false;
        return sa < sb;
    });
    Json ranked = Json::array();
    for (int i : order)
        ranked.push_back(candidates[size_t(i)]);
    co_return ranked;
}

QCoro::Task<std::optional<int>> VpnController::tryServers(Json candidates, bool ranking, quint64 attempt)
{
    QPointer<VpnController> self(this);
    auto current = [&] { return self && epoch_ == attempt && state_ == VpnState::Connecting; };
    if (ranking) {
        const Json ranked = co_await rank(candidates);
        if (!current())
            co_return std::nullopt;
        candidates = Json::array();
        for (size_t i = 0; i < ranked.size() && i < 6; ++i)
            candidates.push_back(ranked[i]);
    }
    for (const Json &candidate : candidates) {
        if (!current())
            co_return std::nullopt;
        serverName_ = json::textForm(json::member(candidate, "name"));
        serverCountry_ = json::textForm(json::member(candidate, "country"));
        serverId_ = json::textForm(json::member(candidate, "id"));
        currentServer_ = candidate;
        tryingName_ = serverName_;
        notify();
        bytes_ = 0;
        co_await start(candidate);
        if (!current())
            co_return std::nullopt;
        const int ms = co_await testTunnel();
        if (!current())
            co_return std::nullopt;
        if (ms > 0)
            co_return ms;
        co_await stopNative();
    }
    co_return -1;
}

QCoro::Task<void> VpnController::start(const Json &candidate)
{
    startWait_ = std::make_shared<StartWait>();
    const Json *outbound = json::member(candidate, "outbound");
    const QByteArray config = buildConfig(outbound ? *outbound : Json::object());
    const std::shared_ptr<StartWait> wait = startWait_;
    co_await core().start(QString::fromUtf8(config), !fullTunnel_,
                          QStringLiteral("Zorvik - %1").arg(json::textForm(json::member(candidate, "name"))),
                          kStopLabel);
    wait->armed = true;
    if (!core().pid())
        wait->complete(false); // ended before the start returned
}

QCoro::Task<int> VpnController::testTunnel()
{
    std::shared_ptr<StartWait> wait = startWait_;
    bool up = wait && wait->done;
    if (wait && !up) {
        const auto limit = fullTunnel_ ? timings_.startWaitFull : timings_.startWaitProxy;
        const auto fired = co_await qCoro(wait.get(), &StartWait::completed, limit);
        up = fired.has_value() || wait->done;
    }
    if (wait && wait->failed) {
        // The core ended before it was up: another program took one of its
        // ports, or this candidate's configuration does not run.
        if (const auto port = core().busyPort())
            throw PortBusyError(*port);
        co_return -1;
    }
    if (!up && fullTunnel_)
        co_return -1;
    const int ms = co_await probe();
    co_return ms;
}

QCoro::Task<int> VpnController::probe()
{
    const int ms =
        co_await probes::probe(fullTunnel_, TunnelSettings::current().checkHosts, kSocksPort, timings_.probe);
    co_return ms;
}

void VpnController::startPingTimer()
{
    pingTimer_.stop();
    pingTimer_.start(timings_.ping);
}

QCoro::Task<bool> VpnController::onConnected(int ms, quint64 attempt)
{
    if (epoch_ != attempt)
        co_return false;
    if (!fullTunnel_) {
        QPointer<VpnController> self(this);
        co_await WinProxy::useHttp(&app_.settings());
        if (!self)
            co_return false;
        if (epoch_ != attempt) {
            // Given up while the setting was written: whoever ended the
            // attempt may have switched it off before the write finished.
            co_await WinProxy::switchOff(&app_.settings());
            co_return false;
        }
    }
    saveSession();
    pingMs_ = ms;
    startPingTimer();
    startWatchdog();
    set(VpnState::Connected);
    co_return true;
}

QCoro::Task<void> VpnController::disconnect()
{
    if (state_ == VpnState::Disconnected)
        co_return;
    begin(Activity::UserStopping);
    set(VpnState::Disconnecting);
    co_await cleanup(true);
    end(Activity::UserStopping);
}

QCoro::Task<void> VpnController::toggle()
{
    switch (state_) {
    case VpnState::Connected:
    case VpnState::Connecting: co_await disconnect(); break;
    case VpnState::Disconnected: co_await connect(false); break;
    case VpnState::Disconnecting: break;
    }
}

void VpnController::onStatus(const CoreStatus &status)
{
    const bool traffic =
        duration_ != status.duration || uploadSpeed_ != status.uploadSpeed || downloadSpeed_ != status.downloadSpeed;
    const auto before = std::make_tuple(state_, error_, doing(Activity::Adopting));
    duration_ = status.duration;
    uploadSpeed_ = status.uploadSpeed;
    downloadSpeed_ = status.downloadSpeed;
    bytes_ = std::max(bytes_, status.uploadTotal + status.downloadTotal);
    if (status.state == QLatin1String("CONNECTED")) {
        if (startWait_ && !startWait_->done)
            startWait_->complete();
        else if (state_ == VpnState::Disconnected && !doing(Activity::Adopting))
            adopt();
    } else if (status.state == QLatin1String("DISCONNECTED")) {
        if (startWait_ && startWait_->armed && !startWait_->done)
            startWait_->complete(false);
        // Our own teardown stopping the core is not the tunnel dropping.
        if (state_ == VpnState::Connected && !doing(Activity::UserStopping) && !doing(Activity::TearingDown)) {
            // Nobody asked for this: tell the user why the tunnel is gone.
            error_ = kTunnelLost;
            errorCode_ = QStringLiteral("tunnel_lost");
            errorBody_ = Json::object();
            state_ = VpnState::Disconnecting;
            cleanup(true);
            Q_EMIT alert(kTunnelLost);
        }
    }
    if (traffic)
        Q_EMIT trafficChanged();
    // A status that only moved the figures is no news for the rest.
    if (before != std::make_tuple(state_, error_, doing(Activity::Adopting)))
        notify();
}

QCoro::Task<void> VpnController::measurePing()
{
    if (state_ != VpnState::Connected || doing(Activity::Pinging))
        co_return;
    begin(Activity::Pinging);
    notify();
    QPointer<VpnController> self(this);
    const int ms = co_await probe();
    if (!self)
        co_return;
    end(Activity::Pinging);
    if (state_ == VpnState::Connected) {
        pingMs_ = ms > 0 ? ms : -1;
        notify();
    }
}

QCoro::Task<bool> VpnController::pingServers(Json entries, PingTest::ResultHandler onResult)
{
    const bool ran = co_await pingTest_.pingServers(std::move(entries), std::move(onResult),
                                                    [this] { return state_ == VpnState::Disconnected; });
    co_return ran;
}

} // namespace zorvik

#include "vpn_controller.moc"
