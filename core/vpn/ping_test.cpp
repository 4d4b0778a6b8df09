#include "vpn/ping_test.h"

#include "common/build_settings.h"
#include "common/dev_overrides.h"
#include "vpn/tunnel_settings.h"
#include "zorvik_platform/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <memory>

#include "zorvik_platform/process.h"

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
}

QString PingTest::recordFile() const
{
    return QDir(dataDir_).filePath(QStringLiteral("ping.json"));
}

void PingTest::writeRecord(qint64 pid, const QString &file)
{
    QDir().mkpath(dataDir_);
    Json record = Json::object();
    record["pid"] = pid;
    const auto started = platform::processStartTime(pid);
    record["start_time"] = started ? Json(*started) : Json();
    record["config"] = ss(QFileInfo(file).fileName());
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
    const qint64 pid = json::cut(*record, "pid", 0);
    const Json *started = json::member(*record, "start_time");
    if (pid > 0 && started && started->is_number_unsigned()
        && platform::sameProcess(pid, started->get<unsigned long long>())) {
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
    stopPingTest();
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
    if (stops != stops_ || (canRun && !canRun()))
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

    // 5. Detached, so that it is ours only through its id.
    qint64 pid = 0;
    if (!QProcess::startDetached(*xray, {QStringLiteral("run"), QStringLiteral("-config"), file},
                                 QFileInfo(*xray).absolutePath(), &pid)
        || pid <= 0) {
        cleanup();
        co_return false;
    }
    pid_ = pid;
    writeRecord(pid, file);
    const qint64 testId = pid;
    auto current = [this, testId] { return pid_ == testId; };

    // 6. Readiness: the first port and the last. The core opens its
    // inbounds in the order of the configuration, so the first alone does
    // not say that the others are open (with a thousand, some were not).
    bool ready = false;
    probes::Limits readyLimits;
    readyLimits.tcpConnect = std::chrono::milliseconds(300);
    for (int attempt = 0; attempt < 50 && current() && !ready; ++attempt) {
        const int first = co_await probes::tcpPing(QStringLiteral("127.0.0.1"), ports.first(), readyLimits);
        ready = first > 0;
        if (ready && ports.size() > 1 && current()) {
            const int last = co_await probes::tcpPing(QStringLiteral("127.0.0.1"), ports.last(), readyLimits);
            ready = last > 0;
        }
        if (!ready)
            co_await QCoro::sleepFor(std::chrono::milliseconds(100));
    }
    if (!ready) {
        if (current())
            cleanup();
        else
            QFile::remove(file);
        co_return false;
    }

    // 7. Every entry at once.
    int pending = int(ids.size());
    auto done = std::make_shared<QTimer>();
    done->setSingleShot(true);
    const QStringList hosts = checkHosts;
    const probes::Limits probeLimits = limits;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const QString id = ids[i];
        const quint16 port = ports[i];
        [](quint16 port, QString id, QStringList hosts, probes::Limits limits, std::function<bool()> current,
           ResultHandler onResult, int *pending, std::shared_ptr<QTimer> done) -> QCoro::Task<void> {
            int result = co_await probes::socksProbe(port, hosts.value(0), limits);
            if (result < 1 && current() && hosts.size() > 1)
                result = co_await probes::socksProbe(port, hosts.value(1), limits);
            if (current() && onResult)
                onResult(id, result < 1 ? -2 : result);
            if (--*pending == 0)
                done->start(0);
        }(port, id, hosts, probeLimits, current, onResult, &pending, done);
    }
    if (pending > 0)
        co_await qCoro(done.get(), &QTimer::timeout);

    // 8.
    if (current())
        stopPingTest();
    QFile::remove(file);
    // A thousand probes' buffers are free again: give them back.
    platform::releaseFreeMemory();
    co_return true;
}

} // namespace zorvik
