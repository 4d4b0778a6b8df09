#pragma once

#include "common/json.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace zorvik {

// One status event of the tunnel core.
struct CoreStatus {
    qint64 duration = 0;    // seconds connected
    qint64 uploadSpeed = 0; // bytes per second
    qint64 downloadSpeed = 0;
    qint64 uploadTotal = 0; // bytes
    qint64 downloadTotal = 0;
    QString state = QStringLiteral("DISCONNECTED");
};

// A failure of the core's start; what() is a Persian text for the user.
class TunnelCoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One of the core's local ports is held by another program.
class PortBusyError : public TunnelCoreError {
public:
    explicit PortBusyError(quint16 port);
    quint16 port;
};

// Runs the Xray core as a child process that may outlive the client: the
// configuration goes in through standard input, output to an owner-only log
// in the user's data folder, traffic figures come from the core's own
// StatsService. A core left running by an earlier run is reported at
// initialise so that the controller can take it over.
class TunnelCore : public QObject {
    Q_OBJECT
public:
    using StatusCallback = std::function<void(const CoreStatus &)>;
    explicit TunnelCore(StatusCallback onStatus, QObject *parent = nullptr);
    ~TunnelCore() override; // leaves a running core running

    // Takes over a core of an earlier run that is up; stops one that never
    // got ready or no longer answers (only when the recorded process is
    // still the one that was started, never a reused process id).
    QCoro::Task<void> initialise();
    // A device-wide tunnel is not offered: proxy-only mode.
    QCoro::Task<bool> requestPermission() { co_return false; }
    // Completes once the core was started; CONNECTED follows when its SOCKS
    // port answers. Throws TunnelCoreError for an unusable configuration or a
    // core that cannot be started.
    QCoro::Task<void> start(QString configuration, bool proxyOnly, QString remark, QString buttonLabel);
    QCoro::Task<void> stop();

    // Validation and normalisation of a configuration text.
    static bool usable(const Json &configuration);
    static Json prune(const Json &value);
    // The configuration as the core gets it: pruned, access log off, and
    // the stats service on an API inbound at apiPort.
    static Json prepare(const Json &configuration, quint16 apiPort);

    std::optional<qint64> pid() const { return pid_; }
    // The local port that kept the last core from running, when one did.
    std::optional<quint16> busyPort() const { return busyPort_; }
    // Whether a local port can be listened on now.
    static bool portFree(quint16 port);
    QString dataDir() const { return dataDir_; }
    QString logFile() const;
    QString recordFile() const;
    // Where the record and log live (the user's data folder by default).
    void setDataDir(QString dir) { dataDir_ = std::move(dir); }
    void setStatsInterval(std::chrono::milliseconds interval) { statsInterval_ = interval; }

private:
    void emitStatus(const QString &state);
    QCoro::Task<void> waitUntilConnected(qint64 pid);
    QCoro::Task<void> tick();
    QCoro::Task<std::optional<std::pair<qint64, qint64>>> queryStats();
    QCoro::Task<std::optional<std::pair<qint64, qint64>>> queryStats(QString service);
    void writeRecord(bool ready);
    QList<quint16> localPorts(const Json &configuration) const;
    void removeRecord();
    void ended();
    void reportErrors() const;

    StatusCallback onStatus_;
    QString dataDir_;
    std::chrono::milliseconds statsInterval_{1000};
    std::optional<qint64> pid_;
    std::optional<unsigned long long> startTime_;
    std::optional<quint16> busyPort_;
    QList<quint16> ports_;
    QString executable_;
    QString xray_;
    quint16 socksPort_ = 0;
    quint16 apiPort_ = 0;
    QString service_;
    QDateTime startedAt_;
    qint64 lastUp_ = 0;
    qint64 lastDown_ = 0;
    QDateTime lastTick_;
    bool connected_ = false;
    bool ticking_ = false;
    QTimer statsTimer_;
    QNetworkAccessManager *grpc_ = nullptr;
};

} // namespace zorvik
