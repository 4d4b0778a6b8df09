/*
 * Starts the core as a child process, watches it and reports its state through one status
 * callback. start() checks and rewrites the configuration, spawns the process and leaves
 * waitUntilConnected() polling the SOCKS port; once that answers, a timer runs tick(), which turns
 * the core's traffic counters into speeds. pid_ ties the coroutines together:
 * waitUntilConnected(), tick() and stop() keep the id they began with and compare it with pid_
 * after waiting, because a stop or a new start may have come between. A record file follows pid_
 * from spawn to ended(), and initialise() reads it in a later run to take over the core or stop
 * it.
 */
#include "vpn/tunnel_core.h"

#include "common/process_record.h"

#include "common/fa.h"
#include "vpn/server_latency.h"
#include "vpn/probes.h"
#include "zorvik_platform/process.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

namespace zorvik {

namespace {

// The coroutines here can be resumed from a signal of the very socket or reply they hold. A plain
// delete at that point would destroy an object whose code is still on the call stack, so the
// deletion waits for the event loop.
struct DeleteLater {
    void operator()(QObject *o) const { o->deleteLater(); }
};

// Port 0 lets the system pick. The listener closes on return, so the number is not reserved, only
// free at that moment; it is 0 when listening failed.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Whether a SOCKS5 server on the port answers a greeting, within a moment.
// Woken by the socket itself: the core answers within a millisecond of
// being up, and a poll would add its period to every connect.
QCoro::Task<bool> socksAnswers(quint16 port)
{
    std::unique_ptr<QTcpSocket, DeleteLater> socket(new QTcpSocket);
    // One clock serves both phases: the connection has until 500 ms, the reply until 1000 ms
    // counted from the same start, so a silent port costs about a second in all.
    QElapsedTimer clock;
    clock.start();
    socket->connectToHost(QHostAddress::LocalHost, port);
    while (socket->state() != QAbstractSocket::ConnectedState) {
        if (socket->state() == QAbstractSocket::UnconnectedState || clock.elapsed() > 500)
            co_return false;
        co_await probes::socketChange(socket.get(), 500 - clock.elapsed());
    }
    // Version 5, one method offered, method 0 (no authentication); the expected answer is 05 00.
    // The explicit length is needed because the text holds a zero byte.
    socket->write(QByteArray("\x05\x01\x00", 3));
    QByteArray reply;
    for (;;) {
        // Read before the state is looked at, so that bytes which arrived together with a
        // disconnect still count. The two bytes may also come in separate pieces.
        reply += socket->readAll();
        if (reply.size() >= 2 || socket->state() != QAbstractSocket::ConnectedState || clock.elapsed() > 1000)
            break;
        co_await probes::socketChange(socket.get(), 1000 - clock.elapsed());
    }
    socket->abort();
    co_return reply.size() >= 2 && reply.at(0) == 5 && reply.at(1) == 0;
}

// Protobuf's variable-length integer: seven bits per byte, lowest group first, the high bit set on
// every byte but the last. 300 becomes AC 02: its low seven bits are 2C, plus 80, then 300 >> 7 =
// 2. Zero still gives one byte.
void varint(QByteArray &out, quint64 v)
{
    while (v >= 0x80) {
        out.append(char((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.append(char(v));
}

// The reverse of varint(), moving `at` past the bytes read. False when the input ends before a
// byte without the high bit, or after ten bytes (shifts 0 to 63); v then holds only a partial
// value.
bool readVarint(const QByteArray &in, int &at, quint64 &v)
{
    v = 0;
    for (int shift = 0; at < in.size() && shift < 64; shift += 7) {
        const quint8 b = quint8(in.at(at++));
        v |= quint64(b & 0x7F) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// QueryStatsResponse { repeated Stat stat = 1; } Stat { string name = 1; int64 value = 2; }
QList<std::pair<QByteArray, qint64>> parseStats(const QByteArray &message)
{
    QList<std::pair<QByteArray, qint64>> out;
    int at = 0;
    while (at < message.size()) {
        quint64 key = 0, length = 0;
        // The low three bits of a key are the wire type, and 2 means length-delimited. Anything
        // else ends the parsing, and the entries read so far are still returned.
        if (!readVarint(message, at, key) || (key & 7) != 2 || !readVarint(message, at, length))
            break;
        const QByteArray stat = message.mid(at, int(length));
        at += int(length);
        QByteArray name;
        // Proto3 encoders leave out a field that is zero, so a counter that has seen no traffic
        // arrives with a name only and keeps this 0.
        qint64 value = 0;
        int i = 0;
        while (i < stat.size()) {
            quint64 k = 0;
            if (!readVarint(stat, i, k))
                break;
            // The upper bits of a key are the field number: 0x0A is field 1 with type 2 (the
            // name), 0x10 is field 2 with type 0 (the value).
            if ((k >> 3) == 1 && (k & 7) == 2) {
                quint64 n = 0;
                readVarint(stat, i, n);
                name = stat.mid(i, int(n));
                i += int(n);
            } else if ((k >> 3) == 2 && (k & 7) == 0) {
                quint64 v = 0;
                readVarint(stat, i, v);
                value = qint64(v);
            } else {
                // An unknown field is not skipped but ends this entry; what was read before it is
                // kept.
                break;
            }
        }
        out.append({name, value});
    }
    return out;
}

} // namespace

PortBusyError::PortBusyError(quint16 busy)
    : TunnelCoreError(
        QStringLiteral(
            "درگاه %1 این رایانه در دست برنامه‌ی دیگری است. اگر VPN یا پروکسی دیگری باز است، "
            "آن را ببندید و دوباره وصل شوید.")
            .arg(fa(qint64(busy)))
            .toStdString())
    , port(busy)
{
}

// Tries to listen and lets go on return, so the answer holds for that moment only. Port 0 would
// mean "any port" and tell nothing; localPorts() leaves it out.
bool TunnelCore::portFree(quint16 port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, port);
}

TunnelCore::TunnelCore(StatusCallback onStatus, QObject *parent)
    : QObject(parent)
    , onStatus_(std::move(onStatus))
    , dataDir_(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
    , grpc_(new QNetworkAccessManager(this))
{
    // tick() is a coroutine and its task is dropped here, so it runs on by itself. A timeout can
    // therefore come while an earlier tick still waits; ticking_ handles that.
    connect(&statsTimer_, &QTimer::timeout, this, [this] { tick(); });
}

// Neither the process nor its record is touched here, which is what lets initialise() of the next
// run find the core.
TunnelCore::~TunnelCore() = default;

QString TunnelCore::logFile() const
{
    return QDir(dataDir_).filePath(QStringLiteral("core.log"));
}

QString TunnelCore::recordFile() const
{
    return QDir(dataDir_).filePath(QStringLiteral("core.json"));
}

// Checks only the minimum: a non-empty outbounds array in which every entry names a protocol.
// Inbounds and all other settings are not looked at.
bool TunnelCore::usable(const Json &configuration)
{
    if (!configuration.is_object())
        return false;
    const Json *outbounds = json::member(configuration, "outbounds");
    if (!outbounds || !outbounds->is_array() || outbounds->empty())
        return false;
    for (const Json &outbound : *outbounds) {
        const Json *protocol = json::member(outbound, "protocol");
        if (!protocol || !protocol->is_string() || protocol->get<std::string>().empty())
            return false;
    }
    return true;
}

// Copies the value without null members and without members that are empty objects. Array elements
// keep their places, even null ones, and empty arrays stay: {"a":{"b":null},"c":[null]} becomes
// {"c":[null]}.
Json TunnelCore::prune(const Json &value)
{
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it.value().is_null())
                continue;
            Json inner = prune(it.value());
            // Tested after the recursion, so that an object which only became empty through
            // pruning goes too, level by level upwards.
            if (inner.is_object() && inner.empty())
                continue;
            out[it.key()] = std::move(inner);
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json &element : value)
            out.push_back(prune(element));
        return out;
    }
    return value;
}

Json TunnelCore::prepare(const Json &configuration, quint16 apiPort)
{
    // Pruning has to come first: the empty "stats" object added below is what switches the
    // counters on, and prune() would drop it.
    Json out = prune(configuration);
    // Destinations are nobody's business: no access log.
    Json log = out.contains("log") && out["log"].is_object() ? out["log"] : Json::object();
    log["access"] = "none";
    out["log"] = log;
    // Traffic counters of the outbounds, read through the StatsService.
    out["stats"] = Json::object();
    out["api"] = Json{{"tag", "api"}, {"services", Json::array({"StatsService"})}};
    // Policy settings already in the configuration are kept; only the two outbound counters are
    // forced on.
    Json policy = out.contains("policy") && out["policy"].is_object() ? out["policy"] : Json::object();
    Json system = policy.contains("system") && policy["system"].is_object() ? policy["system"] : Json::object();
    system["statsOutboundUplink"] = true;
    system["statsOutboundDownlink"] = true;
    policy["system"] = system;
    out["policy"] = policy;
    // The way to the counters: a query to apiPort enters by the tag api_in, and the routing rule
    // below sends it to "api", the tag given to the service above. The three places must agree on
    // these names.
    Json inbound = Json::object();
    inbound["tag"] = "api_in";
    inbound["listen"] = "127.0.0.1";
    inbound["port"] = apiPort;
    inbound["protocol"] = "dokodemo-door";
    inbound["settings"] = Json{{"address", "127.0.0.1"}};
    if (!out.contains("inbounds") || !out["inbounds"].is_array())
        out["inbounds"] = Json::array();
    out["inbounds"].push_back(inbound);
    // First, so that no rule of the configuration (the restricted mode's
    // final block among them) catches the counters' queries.
    if (!out.contains("routing") || !out["routing"].is_object())
        out["routing"] = Json::object();
    Json rules = Json::array();
    rules.push_back(Json{{"type", "field"}, {"inboundTag", Json::array({"api_in"})}, {"outboundTag", "api"}});
    if (out["routing"].contains("rules") && out["routing"]["rules"].is_array())
        for (const Json &rule : out["routing"]["rules"])
            rules.push_back(rule);
    out["routing"]["rules"] = rules;
    return out;
}

// Speeds are left at 0 here, and the duration is filled in only for CONNECTED. The totals are the
// last ones known, so DISCONNECTED still carries the final figures of the session.
void TunnelCore::emitStatus(const QString &state)
{
    CoreStatus status;
    status.state = state;
    if (state == QLatin1String("CONNECTED") && startedAt_.isValid())
        status.duration = startedAt_.secsTo(QDateTime::currentDateTimeUtc());
    status.uploadTotal = lastUp_;
    status.downloadTotal = lastDown_;
    if (onStatus_)
        onStatus_(status);
}

QCoro::Task<void> TunnelCore::initialise()
{
    QDir().mkpath(dataDir_);
    QFile::setPermissions(dataDir_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A core this object already runs is not to be replaced by what the record says.
    if (pid_)
        co_return;
    QFile file(recordFile());
    if (!file.open(QIODevice::ReadOnly))
        co_return;
    const std::optional<Json> record = json::parse(file.readAll());
    file.close();
    if (!record || !record->is_object()) {
        qDebug("tunnel core: an unreadable record of an earlier run was removed");
        removeRecord();
        co_return;
    }
    const qint64 pid = json::wholeNumber(*record, "pid", 0);
    const QString executable = json::textOr(*record, "executable", QString());
    const quint16 socks = quint16(json::wholeNumber(*record, "socks_port", 0));
    const Json *started = json::member(*record, "start_time");
    // The recorded process of this boot, and no other that took over its
    // id since.
    if (!process_record::stillLive(*record)) {
        removeRecord();
        co_return;
    }
    const bool ready = json::isTrue(*record, "ready") && co_await socksAnswers(socks);
    if (!ready) {
        // Started by an earlier run that never saw it ready, or no longer
        // answering: nobody would ever stop it.
        qDebug("tunnel core: stopping a core left by an earlier run (pid %lld)", pid);
        platform::terminateProcess(pid);
        // Up to 250 waits of 20 ms, 5 seconds in all; the record is removed afterwards in either
        // case.
        for (int i = 0; i < 250 && platform::processRunning(pid); ++i)
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        removeRecord();
        co_return;
    }
    // A core of an earlier run that is up: report it, so that it can be
    // taken over.
    pid_ = pid;
    startTime_ = started->get<unsigned long long>();
    executable_ = executable;
    socksPort_ = socks;
    apiPort_ = quint16(json::wholeNumber(*record, "api_port", 0));
    service_ = json::textOr(*record, "service", QString());
    startedAt_ = QDateTime::fromSecsSinceEpoch(json::wholeNumber(*record, "started", 0), Qt::UTC);
    connected_ = true;
    lastTick_ = QDateTime::currentDateTimeUtc();
    emitStatus(QStringLiteral("CONNECTED"));
    statsTimer_.start(statsInterval_);
}

// Takes every inbound whatever its protocol, and drops ports that are missing or outside 1 to
// 65535. start() passes the configuration as it was before prepare(), so the API port is not in
// the list.
QList<quint16> TunnelCore::localPorts(const Json &configuration) const
{
    QList<quint16> ports;
    if (const Json *inbounds = json::member(configuration, "inbounds"); inbounds && inbounds->is_array())
        for (const Json &inbound : *inbounds)
            if (const qint64 port = json::wholeNumber(inbound, "port", 0); port > 0 && port < 65536)
                ports.append(quint16(port));
    return ports;
}

QCoro::Task<void> TunnelCore::start(QString configuration, bool proxyOnly, QString remark, QString buttonLabel)
{
    Q_UNUSED(proxyOnly); // proxy-only is the only mode offered
    Q_UNUSED(remark);    // no notification area entry on the desktop
    Q_UNUSED(buttonLabel);
    // Checked before stop(), so that an unusable configuration leaves a running core as it is.
    const std::optional<Json> parsed = json::parse(configuration.toUtf8());
    if (!parsed || !usable(*parsed))
        throw TunnelCoreError("پیکربندی اتصال معتبر نیست.");

    // Must come before the port check below: the previous core would itself be holding those
    // ports.
    co_await stop();
    busyPort_.reset();
    const std::optional<QString> xray = PingTest::xrayPath();
    if (!xray)
        throw TunnelCoreError(
            "برنامه‌ی هسته‌ی اتصال پیدا نشد؛ برنامه را دوباره نصب کنید.");
    if (xray_ != *xray) {
        xray_ = *xray;
        service_.clear(); // learned from the first statistics answer
    }

    // The first SOCKS inbound with a port wins. If it stays 0, waitUntilConnected() has no port to
    // ask and the state remains CONNECTING.
    socksPort_ = 0;
    if (const Json *inbounds = json::member(*parsed, "inbounds"); inbounds && inbounds->is_array())
        for (const Json &inbound : *inbounds)
            if (json::textOr(inbound, "protocol", QString()) == QLatin1String("socks") && socksPort_ == 0)
                socksPort_ = quint16(json::wholeNumber(inbound, "port", 0));
    apiPort_ = freePort();
    const std::string text = prepare(*parsed, apiPort_).dump();

    // Both local ports must be free: a core that cannot bind them exits,
    // and another program's proxy on them must never pass for ours.
    ports_ = localPorts(*parsed);
    for (const quint16 port : ports_)
        if (!portFree(port)) {
            // Kept besides being thrown, so that busyPort() can still tell the port after the
            // exception has been handled.
            busyPort_ = port;
            throw PortBusyError(port);
        }

    QDir().mkpath(dataDir_);
    const auto pid =
        platform::spawnWithInput(xray_.toStdString(), {"run", "-config", "stdin:"},
                                 QFileInfo(xray_).absolutePath().toStdString(), text, logFile().toStdString());
    if (!pid)
        throw TunnelCoreError(
            "هسته‌ی اتصال اجرا نشد؛ دسترسی برنامه به پوشه‌ی داده‌هایش را بررسی کنید.");
    pid_ = *pid;
    // Process ids are given out again after a process ends; the start time recorded beside the id
    // tells the core from a later process with the same number.
    startTime_ = platform::processStartTime(*pid);
    // Read once the core answers: a core started through a launcher (the
    // development stand-in is a script) becomes the core only when the
    // launcher hands over, so its executable now would not be the core's.
    executable_.clear();
    connected_ = false;
    // A new core counts from zero. With an old total of 5000 and a first answer of 300, tick()
    // would see a drop and report no speed.
    lastUp_ = lastDown_ = 0;
    startedAt_ = QDateTime::currentDateTimeUtc();
    // Recorded at once: a client killed before the core is ready leaves a
    // record that the next start uses to stop it.
    writeRecord(false);
    emitStatus(QStringLiteral("CONNECTING"));
    waitUntilConnected(*pid); // runs on; start itself is done
}

// Polls without a time limit of its own. It ends when the port answers, when the process has
// ended, or when pid_ or this object is gone; each start() has its own loop, and an older one
// leaves as soon as pid_ differs.
QCoro::Task<void> TunnelCore::waitUntilConnected(qint64 pid)
{
    // Becomes null when the object is destroyed during a wait. It has to be tested before any
    // member, pid_ included, is read after a co_await.
    QPointer<TunnelCore> self(this);
    for (;;) {
        if (!self || pid_ != pid)
            co_return;
        int code = 0;
        if (platform::processEnded(pid, &code)) {
            reportErrors();
            // Taken meanwhile by another program: say which port.
            for (const quint16 port : ports_)
                if (!busyPort_ && !portFree(port))
                    busyPort_ = port;
            // Comes last because it calls the status callback: whoever hears DISCONNECTED can then
            // already read the port from busyPort().
            ended();
            co_return;
        }
        bool answers = false;
        if (socksPort_ != 0)
            answers = co_await socksAnswers(socksPort_);
        if (!self || pid_ != pid)
            co_return;
        // Only our own core counts: an answer while it is gone is not its.
        if (answers && platform::processRunning(pid))
            break;
        // A refused local connection costs next to nothing; the core is
        // up some 10 ms after its start.
        co_await QCoro::sleepFor(std::chrono::milliseconds(2));
    }
    executable_ = QString::fromStdString(platform::processExecutable(pid).value_or(""));
    writeRecord(true);
    connected_ = true;
    // Set again here, so that the reported duration counts from the moment the core answered and
    // not from its spawn.
    startedAt_ = QDateTime::currentDateTimeUtc();
    lastTick_ = startedAt_;
    emitStatus(QStringLiteral("CONNECTED"));
    statsTimer_.start(statsInterval_);
}

QCoro::Task<std::optional<std::pair<qint64, qint64>>> TunnelCore::queryStats()
{
    // Once a name is known only that one is asked; a failure is returned as it is, and tick() then
    // turns to the SOCKS port.
    if (!service_.isEmpty()) {
        auto stats = co_await queryStats(service_);
        co_return stats;
    }
    // The core's statistics service under Xray's name, or under the older
    // one of cores built from the same sources; the first that answers is
    // kept (and recorded, for a later run that takes the core over).
    QPointer<TunnelCore> self(this);
    for (const QString &candidate : {QStringLiteral("xray.app.stats.command.StatsService"),
                                     QStringLiteral("v2ray.core.app.stats.command.StatsService")}) {
        auto stats = co_await queryStats(candidate);
        if (!self)
            co_return std::nullopt;
        if (stats) {
            service_ = candidate;
            // writeRecord() needs pid_, which a stop() during the query may have cleared; and it
            // marks the core as ready, which must not happen before it is.
            if (pid_ && connected_)
                writeRecord(true);
            co_return stats;
        }
    }
    co_return std::nullopt;
}

// The name is taken by value because the coroutine suspends, and service_ may be changed or
// cleared before it goes on.
QCoro::Task<std::optional<std::pair<qint64, qint64>>> TunnelCore::queryStats(QString service)
{
    // gRPC over HTTP/2 with prior knowledge: QueryStatsRequest{pattern = 1}.
    QByteArray message;
    // Xray names its counters outbound>>>tag>>>traffic>>>direction, so only the outbound tagged
    // "proxy" is counted and traffic through other outbounds does not appear in the figures.
    const QByteArray pattern = "outbound>>>proxy>>>traffic>>>";
    // Field 1, length-delimited: (1 << 3) | 2. With the 29 bytes of the pattern the message is 0A
    // 1D and the text, 31 bytes.
    message.append(char(0x0A));
    varint(message, quint64(pattern.size()));
    message.append(pattern);
    // A gRPC frame is a compression flag (0, none), the length as four bytes with the highest
    // first, then the message; here the header is 00 00 00 00 1F.
    QByteArray frame(1, '\0');
    const quint32 n = quint32(message.size());
    frame.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    frame.append(message);

    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/%2/QueryStats").arg(apiPort_).arg(service)));
    request.setAttribute(QNetworkRequest::Http2DirectAttribute, true);
    request.setRawHeader("Content-Type", "application/grpc");
    request.setRawHeader("TE", "trailers");
    // Bounds the wait for a core that accepts the request but stays silent; until the reply ends,
    // ticking_ makes every further tick return at once.
    request.setTransferTimeout(2000);
    // Nothing of this is cached (Qt's HTTP/2 path complains otherwise).
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(grpc_->post(request, frame));
    co_await reply.get();
    const QByteArray body = reply->readAll();
    // gRPC can report a failure, such as an unknown service, with HTTP 200 and no body, so a body
    // shorter than the frame header also counts as no answer. A header with an empty message does
    // count, and gives 0 for both totals.
    if (reply->error() != QNetworkReply::NoError || body.size() < 5)
        co_return std::nullopt;
    qint64 up = 0, down = 0;
    for (const auto &[name, value] : parseStats(body.mid(5))) {
        if (name.endsWith(">>>uplink"))
            up = value;
        else if (name.endsWith(">>>downlink"))
            down = value;
    }
    co_return std::make_pair(up, down);
}

QCoro::Task<void> TunnelCore::tick()
{
    // One tick at a time: a query may take longer than the timer's interval, and overlapping ones
    // would both measure against the same last totals.
    if (ticking_ || !pid_)
        co_return;
    ticking_ = true;
    QPointer<TunnelCore> self(this);
    const qint64 pid = *pid_;
    if (platform::processEnded(pid)) {
        reportErrors();
        ended();
        ticking_ = false;
        co_return;
    }
    const auto stats = co_await queryStats();
    if (!self)
        co_return;
    // Cleared before the checks that follow, so that none of their returns leaves the flag set and
    // the statistics halted.
    ticking_ = false;
    // The figures belong to a core that was stopped or replaced meanwhile; going on would report
    // CONNECTED after its DISCONNECTED.
    if (pid_ != pid)
        co_return;
    // An adopted core is nobody's child: its SOCKS port tells whether it is there.
    if (!stats) {
        const bool answers = co_await socksAnswers(socksPort_);
        if (!self || pid_ != pid)
            co_return;
        // Both are needed: a port that answers while the process is gone belongs to another
        // program. If both hold, the event below still goes out, with speeds of 0 and the old
        // totals.
        if (!answers || !platform::processRunning(pid)) {
            ended();
            co_return;
        }
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // At least 1 ms, also when the system clock was set back, so the divisions below stay valid. A
    // total going from 10000 to 25000 in 1500 ms gives 15000 / 1.5 = 10000 bytes per second.
    const double seconds = std::max<qint64>(1, lastTick_.msecsTo(now)) / 1000.0;
    CoreStatus status;
    status.state = QStringLiteral("CONNECTED");
    status.duration = startedAt_.secsTo(now);
    if (stats) {
        status.uploadSpeed = qint64(std::max<qint64>(0, stats->first - lastUp_) / seconds);
        status.downloadSpeed = qint64(std::max<qint64>(0, stats->second - lastDown_) / seconds);
        lastUp_ = stats->first;
        lastDown_ = stats->second;
    }
    status.uploadTotal = lastUp_;
    status.downloadTotal = lastDown_;
    lastTick_ = now;
    if (onStatus_)
        onStatus_(status);
}

QCoro::Task<void> TunnelCore::stop()
{
    if (!pid_)
        co_return;
    const qint64 pid = *pid_;
    emitStatus(QStringLiteral("DISCONNECTING"));
    // Stopped before the wait, so that no new tick begins while the core is shutting down.
    statsTimer_.stop();
    platform::terminateProcess(pid);
    // The same 5-second limit as in initialise(), spent in short sleeps that leave the event loop
    // running.
    for (int i = 0; i < 250 && !platform::processEnded(pid); ++i)
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    // waitUntilConnected() or tick() may have noticed the end first and called ended(). A second
    // call would report DISCONNECTED twice, or clear the id of a core started since.
    if (pid_ == pid)
        ended();
}

// The one place where a core's state is cleared. The status goes out last, so that the callback
// finds pid_ empty and the record gone.
void TunnelCore::ended()
{
    statsTimer_.stop();
    pid_.reset();
    startTime_.reset();
    connected_ = false;
    removeRecord();
    emitStatus(QStringLiteral("DISCONNECTED"));
}

// Copies up to eight matching lines of the core's log to the debug output, searching from the end,
// so the newest comes first.
void TunnelCore::reportErrors() const
{
    QFile log(logFile());
    if (!log.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = log.readAll().split('\n');
    int shown = 0;
    for (qsizetype i = lines.size() - 1; i >= 0 && shown < 8; --i) {
        const QByteArray &line = lines[i];
        if (line.contains("[Error]") || line.contains("failed") || line.contains("panic")) {
            qDebug("tunnel core: %s", line.constData());
            ++shown;
        }
    }
}

// Needs pid_ to be set. `ready` decides what a later initialise() does with a live core: false has
// it stopped, true has it taken over if its SOCKS port answers.
void TunnelCore::writeRecord(bool ready)
{
    Json record = Json::object();
    record["pid"] = *pid_;
    record["start_time"] = startTime_ ? Json(*startTime_) : Json();
    record["ready"] = ready;
    record["executable"] = toStdString(executable_);
    record["boot"] = platform::bootIdentity();
    record["socks_port"] = socksPort_;
    record["api_port"] = apiPort_;
    record["service"] = toStdString(service_);
    record["started"] = startedAt_.toSecsSinceEpoch();
    QFile file(recordFile());
    // Rewritten whole each time, readable by the owner only when newly created. If it cannot be
    // opened, the connection goes on without a record.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        file.write(json::dump(record));
}

void TunnelCore::removeRecord()
{
    QFile::remove(recordFile());
}

} // namespace zorvik
