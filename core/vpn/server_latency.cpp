#include "vpn/server_latency.h"

#include "common/build_settings.h"
#include "common/dev_overrides.h"
#include "vpn/tunnel_settings.h"
#include "zorvik_platform/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "zorvik_platform/process.h"
#include "common/process_record.h"

namespace zorvik {

bool killProcess(qint64 pid)
{
    return platform::terminateProcess(pid);
}

bool processAlive(qint64 pid)
{
    return platform::processRunning(pid);
}

PingTest::PingTest(QObject *parent)
    : QObject(parent)
    , checkHosts(TunnelSettings::current().checkHosts)
    , dataDir_(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
{
    // A port of a live core that refuses is one it has not opened yet (a
    // port it cannot open ends the core): the order is not fixed, and on a
    // busy machine the last may open well after the first.
    limits.refusedFor = std::chrono::milliseconds(3000);
}

QString PingTest::recordFile() const
{
    return QDir(dataDir_).filePath(QStringLiteral("ping.json"));
}

void PingTest::writeRecord(qint64 pid, const QString &file, bool up)
{
    QDir().mkpath(dataDir_);
    Json record = Json::object();
    process_record::describe(record, pid, up);
    record["config"] = toStdString(QFileInfo(file).fileName());
    QFile out(recordFile());
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        out.write(json::dump(record));
}

void PingTest::removeRecord()
{
    QFile::remove(recordFile());
}

void PingTest::recoverLeftover()
{
    if (pid_)
        return; // the record is this run's own
    QFile in(recordFile());
    if (!in.open(QIODevice::ReadOnly))
        return;
    const std::optional<Json> record = json::parse(in.readAll());
    in.close();
    removeRecord();
    if (!record || !record->is_object())
        return;
    const qint64 pid = json::wholeNumber(*record, "pid", 0);
    if (process_record::stillLive(*record)) {
        qDebug("latency test: stopping a core left by an earlier run (pid %lld)", pid);
        killProcess(pid);
    }
    // Only a file of ours, by its name, in the temporary folder.
    const QString name = json::textOr(*record, "config", QString());
    static const QRegularExpression pattern(QStringLiteral("^zv-ping-[0-9a-f-]{36}\\.json$"));
    if (pattern.match(name).hasMatch())
        QFile::remove(QDir(QDir::tempPath()).filePath(name));
}

PingTest::~PingTest()
{
    *alive_ = false;
    stopPingTest();
    // With the core gone every probe ends at once (its connection closes);
    // none may still report to this object when it is gone.
    QElapsedTimer waited;
    waited.start();
    while (inFlight_->load() > 0 && waited.elapsed() < 3000)
        QThread::msleep(2);
    stopWorkers();
    // A test waiting for its probes' outcomes ends (false) without this
    // object, removing its configuration file.
    for (QTimer *done : std::as_const(waiting_))
        done->start(0);
}

void PingTest::startWorkers(int count)
{
    while (int(workers_.size()) < count) {
        Worker worker;
        worker.thread = std::make_unique<QThread>();
        worker.thread->setObjectName(QStringLiteral("latency probes"));
        worker.context = new QObject;
        worker.context->moveToThread(worker.thread.get());
        QObject::connect(worker.thread.get(), &QThread::finished, worker.context, &QObject::deleteLater);
        worker.thread->start();
        workers_.push_back(std::move(worker));
    }
}

void PingTest::stopWorkers()
{
    for (Worker &worker : workers_) {
        worker.thread->quit();
        worker.thread->wait();
    }
    workers_.clear();
}

std::optional<QString> PingTest::xrayPath()
{
    QString path = devOverride("ZORVIK_XRAY").value_or(QString());
    if (path.isEmpty()) {
#ifdef Q_OS_WIN
        path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("xray/xray.exe"));
#else
        path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("xray/xray"));
#endif
    }
    const QFileInfo file(path);
    if (!file.exists() || !file.isFile())
        return std::nullopt;
    return file.absoluteFilePath();
}

QString PingTest::uuid()
{
    quint8 bytes[16];
    for (quint8 &b : bytes)
        b = quint8(QRandomGenerator::system()->bounded(256));
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    QString out;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.append(u'-');
        out.append(QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')));
    }
    return out;
}

Json PingTest::buildPingConfig(const Json &entries, const QList<quint16> &ports)
{
    Json inbounds = Json::array();
    Json outbounds = Json::array();
    Json rules = Json::array();
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string n = std::to_string(i);
        Json inbound = Json::object();
        inbound["tag"] = "t" + n;
        inbound["listen"] = "127.0.0.1";
        inbound["port"] = ports.value(qsizetype(i));
        inbound["protocol"] = "socks";
        inbound["settings"] = Json{{"auth", "noauth"}};
        inbounds.push_back(inbound);

        const Json *outbound = json::member(entries[i], "outbound");
        if (!outbound || !outbound->is_object())
            throw std::invalid_argument("an entry without an outbound object");
        Json copy = *outbound;
        copy["tag"] = "o" + n;
        outbounds.push_back(copy);

        Json rule = Json::object();
        rule["type"] = "field";
        rule["inboundTag"] = Json::array({"t" + n});
        rule["outboundTag"] = "o" + n;
        rules.push_back(rule);
    }
    outbounds.push_back(Json{{"tag", "direct"}, {"protocol", "freedom"}});
    Json config = Json::object();
    config["log"] = Json{{"loglevel", "none"}};
    config["inbounds"] = inbounds;
    config["outbounds"] = outbounds;
    config["routing"] = Json{{"rules", rules}};
    return config;
}

void PingTest::stopPingTest()
{
    ++stops_;
    if (stopped_)
        stopped_->store(true);
    stopped_.reset();
    if (!pid_)
        return;
    const qint64 pid = *pid_;
    pid_.reset();
    killProcess(pid);
    removeRecord();
}

QCoro::Task<bool> PingTest::pingServers(Json entries, ResultHandler onResult, std::function<bool()> canRun)
{
    // 1-2.
    stopPingTest();
    const quint64 stops = stops_;
    // Set to false when this object goes while the test waits.
    const std::shared_ptr<bool> alive = alive_;
    const std::optional<QString> xray = xrayPath();
    if (!xray || !entries.is_array() || entries.empty() || (canRun && !canRun()))
        co_return false;

    // 3. Ports: bound, recorded, released for the core to take.
    QList<quint16> ports;
    {
        std::vector<std::unique_ptr<QTcpServer>> held;
        for (size_t i = 0; i < entries.size(); ++i) {
            auto server = std::make_unique<QTcpServer>();
            if (!server->listen(QHostAddress(QHostAddress::LocalHost), 0))
                co_return false;
            ports.append(server->serverPort());
            held.push_back(std::move(server));
            // A thousand servers take most of a tenth of a second to bind:
            // the window keeps drawing in between.
            if (i % 64 == 63)
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        }
    }
    // Stopped, or no longer allowed, while the ports were taken.
    if (!*alive || stops != stops_ || (canRun && !canRun()))
        co_return false;

    // 4. The configuration, readable by the owner only: it holds the
    // servers' credentials.
    const QString file = QDir(QDir::tempPath()).filePath(QStringLiteral("zv-ping-%1.json").arg(uuid()));
    lastFile_ = file;
    {
        const QByteArray text = json::dump(buildPingConfig(entries, ports)); // throws for a bad entry
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            || out.write(text) != text.size()) {
            out.close();
            QFile::remove(file);
            co_return false;
        }
    }
    // From here on only the entries' ids are needed: the configurations
    // (megabytes for a thousand servers) go.
    QStringList ids;
    ids.reserve(qsizetype(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
        ids << json::textForm(json::member(entries[i], "id"));
    entries = Json();
    auto cleanup = [this, file] {
        stopPingTest();
        QFile::remove(file);
    };

    // 5. Ours only while this process lives: it ends with the client
    // (unlike the tunnel core, which outlives it by design), so that a
    // killed client leaves no core holding the ports and the credentials.
    const auto spawned = platform::spawnTied(xray->toStdString(), {"run", "-config", file.toStdString()},
                                             QFileInfo(*xray).absolutePath().toStdString());
    const qint64 pid = spawned.value_or(0);
    if (pid <= 0) {
        cleanup();
        co_return false;
    }
    pid_ = pid;
    writeRecord(pid, file, false);
    const qint64 testId = pid;
    auto current = [this, testId, alive] { return *alive && pid_ == testId; };

    // 6. Readiness: the first port. The core does not open its ports in the
    // order of the configuration, so no single port says that all are open:
    // a probe that finds its port still closed tries again for a moment
    // (limits.refusedFor).
    bool ready = false;
    probes::Limits readyLimits;
    readyLimits.tcpConnect = std::chrono::milliseconds(300);
    for (int attempt = 0; attempt < 50 && current() && !ready; ++attempt) {
        ready = co_await probes::tcpPing(QStringLiteral("127.0.0.1"), ports.first(), readyLimits) > 0;
        if (!ready)
            co_await QCoro::sleepFor(std::chrono::milliseconds(100));
    }
    if (!*alive) {
        QFile::remove(file);
        co_return false;
    }
    if (!ready) {
        if (current())
            cleanup();
        else
            QFile::remove(file);
        co_return false;
    }
    // Up by now: a core started through a script is the core itself.
    if (current())
        writeRecord(pid, file, true);

    // 7. Every entry at once. The probes' sockets live on a few threads of
    // their own: with a thousand connections their system calls and
    // wake-ups kept one core busy for a quarter of a second, which on the
    // window's thread also held up its frames. Each outcome comes back to
    // this thread, where the test's being current is decided.
    int pending = int(ids.size());
    QTimer done;
    done.setSingleShot(true);
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    stopped_ = stopped;
    // Called on this thread only; it lives in this frame, which waits for
    // every probe's outcome.
    const std::function<void(const QString &, int)> finish = [&](const QString &id, int result) {
        if (current() && onResult)
            onResult(id, result < 1 ? -2 : result);
        if (--pending == 0)
            done.start(0);
    };
    const auto *sink = &finish;
    const int threads = probeThreadsFor(ids.size());
    ++activeTests_;
    startWorkers(threads);
    for (int w = 0; w < threads; ++w) {
        QList<QPair<QString, quint16>> share;
        share.reserve(ids.size() / threads + 1);
        for (qsizetype i = w; i < ids.size(); i += threads)
            share.append({ids[i], ports[i]});
        QMetaObject::invokeMethod(
            workers_[size_t(w)].context,
            [this, sink, share = std::move(share), hosts = checkHosts, probeLimits = limits, stopped,
             inFlight = inFlight_] {
                for (const auto &[id, port] : share) {
                    inFlight->fetch_add(1);
                    [](PingTest *test, const std::function<void(const QString &, int)> *sink, quint16 port, QString id,
                       QStringList hosts, probes::Limits limits, std::shared_ptr<std::atomic<bool>> stopped,
                       std::shared_ptr<std::atomic<int>> inFlight) -> QCoro::Task<void> {
                        int result = co_await probes::socksProbe(port, hosts.value(0), limits, stopped);
                        if (result < 1 && !stopped->load() && hosts.size() > 1)
                            result = co_await probes::socksProbe(port, hosts.value(1), limits, stopped);
                        QMetaObject::invokeMethod(
                            test, [sink, id, result] { (*sink)(id, result); }, Qt::QueuedConnection);
                        inFlight->fetch_sub(1);
                    }(this, sink, port, id, hosts, probeLimits, stopped, inFlight);
                }
            },
            Qt::QueuedConnection);
    }
    waiting_.append(&done);
    co_await qCoro(&done, &QTimer::timeout);
    if (!*alive) {
        QFile::remove(file);
        co_return false;
    }
    waiting_.removeOne(&done);
    if (--activeTests_ == 0)
        stopWorkers();

    // 8.
    if (current())
        stopPingTest();
    QFile::remove(file);
    // A thousand probes' buffers are free again: give them back.
    platform::releaseFreeMemory();
    co_return true;
}

} // namespace zorvik
