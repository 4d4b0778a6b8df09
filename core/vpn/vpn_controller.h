#pragma once

#include "api/api_exception.h"
#include "common/json.h"
#include "vpn/probes.h"
#include "vpn/server_latency.h"
#include "vpn/tunnel_core.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zorvik {

class AppState;

// Waiting times of the controller; tests shorten them, the defaults are the
// product's.
struct VpnTimings {
    std::chrono::milliseconds ping{30000};
    std::chrono::milliseconds watchdog{120000};
    std::chrono::milliseconds watchRetry{5000};
    std::chrono::milliseconds switchPause{15000};
    std::chrono::milliseconds startWaitProxy{10000};
    std::chrono::milliseconds startWaitFull{45000};
    std::chrono::milliseconds rankConnect{4000};
    // Releasing a session at the backend once it is ended here: the user
    // never waits for it, so it has a short limit of its own.
    std::chrono::milliseconds release{5000};
    probes::Limits probe;
};

// The connection controller: session, candidates, core, probes, upkeep and
// teardown. Public operations never throw; failures end in error,
// errorCode, errorBody and the disconnected state.
class VpnController : public QObject {
    Q_OBJECT
    Q_PROPERTY(int state READ stateValue NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(QString errorCode READ errorCodeText NOTIFY changed)
    Q_PROPERTY(QString serverName READ serverNameText NOTIFY changed)
    Q_PROPERTY(QString serverCountry READ serverCountryText NOTIFY changed)
    Q_PROPERTY(QString tryingName READ tryingNameText NOTIFY changed)
    Q_PROPERTY(QString notice READ noticeText NOTIFY changed)
    Q_PROPERTY(bool switching READ switching NOTIFY changed)
    Q_PROPERTY(int pingMs READ pingValue NOTIFY changed)
    Q_PROPERTY(bool pinging READ pinging NOTIFY changed)
    Q_PROPERTY(qint64 duration READ duration NOTIFY trafficChanged)
    Q_PROPERTY(qint64 uploadSpeed READ uploadSpeed NOTIFY trafficChanged)
    Q_PROPERTY(qint64 downloadSpeed READ downloadSpeed NOTIFY trafficChanged)
    Q_PROPERTY(bool restricted READ restricted NOTIFY changed)
public:
    enum class VpnState { Disconnected, Connecting, Connected, Disconnecting };
    Q_ENUM(VpnState)

    explicit VpnController(AppState &state, VpnTimings timings = {}, QObject *parent = nullptr);
    ~VpnController() override;

    QCoro::Task<void> init();
    QCoro::Task<void> connect(bool takeover = false);
    QCoro::Task<void> disconnect();
    QCoro::Task<void> toggle();
    QCoro::Task<void> measurePing();

    // The latency test of the servers sheet.
    QCoro::Task<bool> pingServers(Json entries, PingTest::ResultHandler onResult);
    void stopPingTest() { pingTest_.stopPingTest(); }
    static bool otherVpnActive() { return PingTest::otherVpnActive(); }
    static QCoro::Task<int> tcpPing(QString host, quint16 port) { return probes::tcpPing(std::move(host), port); }

    // Whether no request that made or ends a backend session is still
    // under way (a given-up /v1/connect, a release); the application waits
    // a little for them when it ends, then leaves the rest to the records.
    bool backendSettled() const { return backendWork_ == 0; }
    // Waits until it is, at most the release limit (and a little): for a
    // step that must come after the release, such as signing out, whose
    // token the release still needs.
    QCoro::Task<void> settle();

    // Shown when the tunnel ends without anybody asking.
    static const QString kTunnelLost;

    static QString speed(qint64 bytesPerSecond);
    static QString clock(qint64 seconds);

    // Fields the screens read.
    VpnState state() const { return state_; }
    const std::optional<QString> &error() const { return error_; }
    const std::optional<QString> &errorCode() const { return errorCode_; }
    const Json &errorBody() const { return errorBody_; }
    const std::optional<QString> &serverName() const { return serverName_; }
    const std::optional<QString> &serverCountry() const { return serverCountry_; }
    const std::optional<QString> &serverId() const { return serverId_; }
    const std::optional<QString> &tryingName() const { return tryingName_; }
    const std::optional<QString> &notice() const { return notice_; }
    void clearNotice() { notice_.reset(); }
    bool switching() const { return doing(Activity::Switching); }
    std::optional<int> pingMs() const { return pingMs_; }
    bool pinging() const { return doing(Activity::Pinging); }
    qint64 duration() const { return duration_; }
    qint64 uploadSpeed() const { return uploadSpeed_; }
    qint64 downloadSpeed() const { return downloadSpeed_; }
    qint64 bytes() const { return bytes_; }
    const std::optional<Json> &restrict() const { return restrict_; }
    const std::optional<QString> &stopMessage() const { return stopMessage_; }

    // Pure helpers, exposed for tests.
    static std::optional<std::pair<QString, quint16>> endpoint(const Json &outbound);
    static std::optional<Json> restrictOf(const Json &value);
    static bool sameRestrict(const std::optional<Json> &a, const std::optional<Json> &b);
    const std::optional<QString> &sessionId() const { return sessionId_; }
    int heartbeatInterval() const { return heartbeatInterval_; }
    bool fullTunnel() const { return fullTunnel_; }
    TunnelCore &core();

Q_SIGNALS:
    // The state, the server, errors, notices, the latency.
    void changed();
    // The core's once-a-second figures: duration and speeds.
    void trafficChanged();
    // The connection ended, or moved to another server, without the user
    // asking; the text says what happened (the one the screens show).
    void alert(const QString &message);
    // backendSettled() became true.
    void settled();

private:
    int stateValue() const { return int(state_); }
    QString errorText() const { return error_.value_or(QString()); }
    QString errorCodeText() const { return errorCode_.value_or(QString()); }
    QString serverNameText() const { return serverName_.value_or(QString()); }
    QString serverCountryText() const { return serverCountry_.value_or(QString()); }
    QString tryingNameText() const { return tryingName_.value_or(QString()); }
    QString noticeText() const { return notice_.value_or(QString()); }
    int pingValue() const { return pingMs_.value_or(-2); }
    bool restricted() const { return restrict_.has_value(); }

    void set(VpnState state);
    void notify() { Q_EMIT changed(); }
    void onStatus(const CoreStatus &status);

    QCoro::Task<std::optional<int>> tryServers(Json candidates, bool ranking, quint64 attempt);
    QCoro::Task<Json> rank(Json candidates);
    QCoro::Task<void> start(const Json &candidate);
    QCoro::Task<int> testTunnel();
    // False when the attempt was given up meanwhile (nothing applied).
    QCoro::Task<bool> onConnected(int ms, quint64 attempt);
    // Releases a session that the backend granted after its attempt was
    // given up.
    void releaseLate(const Json &answer);
    // POST /v1/connect, counted as backend work while it is under way.
    QCoro::Task<Json> requestSession(Json body);
    // requestSession, then the session taken and recorded; nothing when the
    // attempt is no longer current() once the backend has answered (that
    // session is released) or the controller is gone.
    QCoro::Task<std::optional<Json>> claimSession(Json body, std::function<bool()> current);
    // Whether the local ports are free now; the Persian message otherwise.
    std::optional<QString> busyPortMessage() const;
    QCoro::Task<int> probe();
    QByteArray buildConfig(const Json &outbound) const;
    void takeSession(const Json &answer);

    // Upkeep.
    void startHeartbeat();
    QCoro::Task<void> beat();
    QCoro::Task<void> applyRestrict(std::optional<Json> next);
    void startWatchdog();
    QCoro::Task<void> watch();
    QCoro::Task<void> switchLocation();
    void startPingTimer();

    // Persistence and teardown. A record saved as pending holds a session
    // granted by the backend whose connection was never established: a
    // later run releases it rather than taking its tunnel over.
    void saveSession(bool pending = false);
    // Releases a session in the background with the release limit; until
    // the backend has answered it stays in a record of its own, which a
    // later run sends again (releaseRecorded).
    void releaseSession(const QString &sessionId, qint64 bytes);
    void releaseRecorded();
    // The session of a record that no running core carries any more.
    void releaseStaleRecord();
    void beginBackendWork() { ++backendWork_; }
    void endBackendWork();
    void clearSession();
    QCoro::Task<void> adopt();
    QCoro::Task<void> releaseStaleTunnel();
    QCoro::Task<void> stopNative();
    QCoro::Task<void> cleanup(bool release);

    AppState &app_;
    VpnTimings timings_;
    std::unique_ptr<TunnelCore> core_;
    PingTest pingTest_;

    VpnState state_ = VpnState::Disconnected;
    std::optional<QString> error_, errorCode_, serverName_, serverCountry_, serverId_, tryingName_, notice_,
        stopMessage_, sessionId_;
    Json errorBody_ = Json::object();
    std::optional<int> pingMs_;
    qint64 duration_ = 0, uploadSpeed_ = 0, downloadSpeed_ = 0, bytes_ = 0;
    std::optional<Json> restrict_;
    int heartbeatInterval_ = 60;
    std::optional<Json> currentServer_;
    bool fullTunnel_ = false;
    bool initialised_ = false;
    // What the controller is doing besides its state. Each has a lifetime
    // of its own and they overlap (a user's disconnect while an adoption
    // puts the proxy back, a teardown inside a switch or a restart), so
    // they are a set of marks, not one value: a new activity is one more
    // member here, set and cleared where it begins and ends.
    enum class Activity : quint16 {
        // A running core found at start is being taken over or stopped
        // (adopt); a CONNECTED event meanwhile starts no second adoption.
        Adopting = 1 << 0,
        // The user's disconnect is tearing the tunnel down: the core's
        // DISCONNECTED is no tunnel lost.
        UserStopping = 1 << 1,
        // The core is restarted on the same server for a new restricted
        // mode (applyRestrict); a second change waits for it.
        Restarting = 1 << 2,
        // A location switch is under way (switchLocation): a heartbeat's
        // "stop" for the session being replaced is left to the switch.
        Switching = 1 << 3,
        // A teardown (cleanup) is stopping the core itself: not a tunnel
        // lost either.
        TearingDown = 1 << 4,
        // The watchdog's probes are running (watch): one at a time.
        Watching = 1 << 5,
        // The live latency probe is running (measurePing): one at a time.
        Pinging = 1 << 6,
    };
    Q_DECLARE_FLAGS(Activities, Activity)
    bool doing(Activity activity) const { return doing_.testFlag(activity); }
    void begin(Activity activity) { doing_.setFlag(activity); }
    void end(Activity activity) { doing_.setFlag(activity, false); }
    Activities doing_;
    int backendWork_ = 0;
    // Sessions with a heartbeat under way: a tick never sends a second.
    QSet<QString> beating_;
    // Bumped by every connect, restart, switch and teardown: a step that
    // finds it changed after a wait belongs to an attempt given up.
    quint64 epoch_ = 0;

    // The one-shot wait of a start, completed by the first CONNECTED event.
    struct StartWait;
    std::shared_ptr<StartWait> startWait_;

    QTimer heartbeatTimer_;
    QTimer pingTimer_;
    QTimer watchdogTimer_;
};

} // namespace zorvik
