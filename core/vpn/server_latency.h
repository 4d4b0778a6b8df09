#pragma once

#include "common/json.h"
#include "vpn/probes.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace zorvik {

// The servers sheet's latency test: one separate core process with a SOCKS
// port per server, each routed to that server's outbound, probed all at
// once.
class PingTest : public QObject {
    Q_OBJECT
public:
    using ResultHandler = std::function<void(const QString &id, int value)>;

    explicit PingTest(QObject *parent = nullptr);
    ~PingTest() override;

    // True when the test ran to its end; false when it could not start.
    // onResult gets milliseconds (at least 1) or -2 for each entry while the
    // test is current. canRun is asked when the test is about to start (the
    // controller passes "am I disconnected").
    QCoro::Task<bool> pingServers(Json entries, ResultHandler onResult, std::function<bool()> canRun = {});
    void stopPingTest();
    bool running() const { return pid_.has_value(); }
    std::optional<qint64> pid() const { return pid_; }

    // The core executable beside the program, or the development override.
    static std::optional<QString> xrayPath();
    // An RFC 4122 version-4 UUID from a secure random source.
    static QString uuid();
    static bool otherVpnActive() { return false; }
    // The test configuration for entries and their ports.
    static Json buildPingConfig(const Json &entries, const QList<quint16> &ports);

    // Tests shorten the probe limits and point the check hosts elsewhere.
    probes::Limits limits;
    QStringList checkHosts;
    // The probes' threads: one for every so many servers, at most this many.
    int probesPerThread = 200;
    int maxProbeThreads = 4;
    // How many threads a test of `count` servers probes on.
    int probeThreadsFor(qsizetype count) const
    {
        return int(
            std::clamp<qsizetype>((count + probesPerThread - 1) / probesPerThread, 1, std::max(1, maxProbeThreads)));
    }
    // Where the configuration file went (kept for tests; empty when none).
    QString lastConfigFile() const { return lastFile_; }

    // A running test is recorded in this folder (the client's data folder),
    // so that a run killed during a test does not leave its core and
    // configuration behind: the next start calls recoverLeftover.
    void setDataDir(QString dir) { dataDir_ = std::move(dir); }
    QString recordFile() const;
    void recoverLeftover();

private:
    // up: the core answers (and is the core itself, not a launcher).
    void writeRecord(qint64 pid, const QString &file, bool up);
    void removeRecord();

    void startWorkers(int count);
    void stopWorkers();

    struct Worker {
        std::unique_ptr<QThread> thread;
        QObject *context = nullptr; // lives in the thread, goes with it
    };
    std::vector<Worker> workers_;
    int activeTests_ = 0;
    // Probes still running on the workers, of any test.
    std::shared_ptr<std::atomic<int>> inFlight_ = std::make_shared<std::atomic<int>>(0);
    // Set when the test it belongs to is stopped; read by the workers.
    std::shared_ptr<std::atomic<bool>> stopped_;
    // False once this object is being destroyed; the tests' frames hold it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The tests waiting for their probes' outcomes.
    QList<QTimer *> waiting_;

    std::optional<qint64> pid_;
    quint64 stops_ = 0; // each stop ends a test still being prepared
    QString lastFile_;
    QString dataDir_;
};

// Ends a process by id (SIGKILL / TerminateProcess); false when it was not
// there. Never by name.
bool killProcess(qint64 pid);
bool processAlive(qint64 pid);

} // namespace zorvik
