#include "win_proxy/win_proxy.h"

#include "app_state/settings_store.h"
#include "common/json.h"
#include "vpn/probes.h"
#include "vpn/tunnel_settings.h"
#include "zorvik_platform/proxy_values.h"

#include <QProcess>
#include <QStandardPaths>

#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>

#ifdef Q_OS_WIN
#include "zorvik_platform/win_proxy.h"

#include <QtConcurrent>
#include <qcoro/qcorofuture.h>
#endif

namespace zorvik {

namespace proxy = platform::proxy;

namespace {

const QString kBackupKey = QStringLiteral("proxy_backup");

// One operation at a time: a switch-off asked for while our setting is
// being written waits for the write, then undoes it.
bool busy = false;

struct Turn {
    Turn() = default;
    Turn(const Turn &) = delete;
    ~Turn() { busy = false; }
};

QCoro::Task<void> waitTurn()
{
    while (busy)
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    busy = true;
}

std::optional<proxy::Values> loadBackup(SettingsStore *store)
{
    if (!store)
        return std::nullopt;
    const auto text = store->getString(kBackupKey);
    if (!text)
        return std::nullopt;
    const auto parsed = json::parse(text->toUtf8());
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    proxy::Values values;
    for (auto it = parsed->begin(); it != parsed->end(); ++it)
        values[it.key()] = it.value().is_string() ? std::optional<std::string>(it.value().get<std::string>())
                                                  : std::nullopt;
    return values;
}

void saveBackup(SettingsStore *store, const proxy::Values &values)
{
    if (!store)
        return;
    Json object = Json::object();
    for (const auto &[key, value] : values)
        object[key] = value ? Json(*value) : Json();
    store->setString(kBackupKey, qs(object.dump()));
    store->flush(); // a crash must not lose them
}

void dropBackup(SettingsStore *store)
{
    if (!store)
        return;
    store->remove(kBackupKey);
    store->flush();
}

#ifndef Q_OS_WIN
constexpr const char *kSchema = "org.gnome.system.proxy";

const proxy::Shape &gnomeShape()
{
    static const proxy::Shape shape{
        "mode", "http.host", "'none'",
        {{"mode", "'manual'"},
         {"http.host", "'127.0.0.1'"},
         {"http.port", std::to_string(kHttpPort)},
         {"https.host", "'127.0.0.1'"},
         {"https.port", std::to_string(kHttpPort)},
         {"ignore-hosts",
          "['localhost', '127.0.0.0/8', '::1', '10.0.0.0/8', '172.16.0.0/12', '192.168.0.0/16']"}}};
    return shape;
}

// Runs gsettings with separate arguments; its standard output, or nothing
// when it failed.
QCoro::Task<std::optional<QString>> gsettings(QStringList arguments)
{
    QProcess process;
    process.setProgram(QStringLiteral("gsettings"));
    process.setArguments(arguments);
    co_await qCoro(process).start();
    const bool finished = co_await qCoro(process).waitForFinished(std::chrono::seconds(10));
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        co_return std::nullopt;
    co_return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Every value of the proxy schema and its children, in one run.
QCoro::Task<std::optional<proxy::Values>> readGnome()
{
    const QStringList list{QStringLiteral("list-recursively"), QString::fromLatin1(kSchema)};
    const auto output = co_await gsettings(list);
    if (!output)
        co_return std::nullopt;
    proxy::Values values;
    const QString prefix = QString::fromLatin1(kSchema);
    for (const QString &line : output->split(u'\n')) {
        const QStringList parts = line.split(u' ');
        if (parts.size() < 3 || !parts[0].startsWith(prefix))
            continue;
        const QString child = parts[0].mid(prefix.size() + 1);
        const QString key = child.isEmpty() ? parts[1] : child + u'.' + parts[1];
        values[ss(key)] = ss(parts.mid(2).join(u' '));
    }
    co_return values;
}

// One gsettings run a value, the mode first or last as asked. One after the
// other: with the key-file backend each run rewrites the whole file, so
// runs side by side would lose each other's values.
QCoro::Task<bool> writeGnome(proxy::Values changes, bool modeFirst)
{
    std::vector<std::pair<std::string, std::optional<std::string>>> steps(changes.begin(), changes.end());
    std::stable_partition(steps.begin(), steps.end(),
                          [modeFirst](const auto &step) { return (step.first == "mode") == modeFirst; });
    bool ok = true;
    for (const auto &[key, value] : steps) {
        const QString name = qs(key);
        const qsizetype dot = name.indexOf(u'.');
        const QString schema = dot < 0 ? QString::fromLatin1(kSchema) : QString::fromLatin1(kSchema) + u'.' + name.left(dot);
        const QString leaf = dot < 0 ? name : name.mid(dot + 1);
        QStringList arguments = value ? QStringList{QStringLiteral("set"), schema, leaf, qs(*value)}
                                      : QStringList{QStringLiteral("reset"), schema, leaf};
        const auto done = co_await gsettings(arguments);
        ok = ok && done.has_value();
    }
    co_return ok;
}
#endif

// The user's values back where ours still stand; without remembered
// values, our setting switched off. True when something changed.
QCoro::Task<bool> takeBack(SettingsStore *store)
{
    const std::optional<proxy::Values> user = loadBackup(store);
#ifdef Q_OS_WIN
    if (user) {
        const bool done = co_await QtConcurrent::run([values = *user] { return platform::winproxy::restore(values); });
        if (done)
            dropBackup(store);
        co_return true;
    }
    const bool ours = co_await QtConcurrent::run([] { return platform::winproxy::switchOff(); });
    if (!ours)
        co_await QtConcurrent::run([] { platform::winproxy::recover(); });
    co_return ours;
#else
    // Without gsettings or its proxy schema the read fails: nothing to do.
    const auto current = co_await readGnome();
    if (!current)
        co_return false;
    if (user) {
        const proxy::Values changes = proxy::restoreChanges(gnomeShape(), *current, *user);
        const bool written = co_await writeGnome(changes, true);
        if (written)
            dropBackup(store);
        co_return !changes.empty();
    }
    // Without remembered values only our exact address counts as ours: a
    // local proxy of the user's own on another port is not.
    if (!proxy::isOurs(gnomeShape(), *current) || current->count("http.port") == 0
        || current->at("http.port") != gnomeShape().ours.at("http.port"))
        co_return false;
    const proxy::Values off{{"mode", gnomeShape().switchOff}};
    const bool done = co_await writeGnome(off, true);
    co_return done;
#endif
}

} // namespace

bool WinProxy::gnomeAvailable()
{
#ifdef Q_OS_WIN
    return false;
#else
    // Asked once per run: the answer does not change, and the probe blocks.
    static const bool available = [] {
        if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
            return false;
        QProcess probe;
        probe.start(QStringLiteral("gsettings"), {QStringLiteral("list-keys"), QString::fromLatin1(kSchema)});
        return probe.waitForFinished(5000) && probe.exitCode() == 0;
    }();
    return available;
#endif
}

QCoro::Task<bool> WinProxy::httpReady()
{
    probes::Limits limits;
    limits.tcpConnect = std::chrono::milliseconds(2000);
    const int ms = co_await probes::tcpPing(QStringLiteral("127.0.0.1"), kHttpPort, limits);
    co_return ms > 0;
}

QCoro::Task<bool> WinProxy::useHttp(SettingsStore *store)
{
    co_await waitTurn();
    Turn turn;
    const bool ready = co_await httpReady();
    if (!ready)
        co_return false;
#ifdef Q_OS_WIN
    const proxy::Values current = co_await QtConcurrent::run([] { return platform::winproxy::read(); });
    // Remembered once: values left from a connection that never ended are
    // the user's from before it, not ours.
    if (!loadBackup(store))
        saveBackup(store, proxy::userValues(platform::winproxy::shape(), current));
    const bool written = co_await QtConcurrent::run([] { return platform::winproxy::useHttp(); });
    co_return written;
#else
    const auto current = co_await readGnome();
    if (!current)
        co_return false;
    if (!loadBackup(store))
        saveBackup(store, proxy::userValues(gnomeShape(), *current));
    proxy::Values changes;
    for (const auto &[key, value] : gnomeShape().ours)
        if (current->count(key) == 0 || current->at(key) != value)
            changes[key] = value;
    const bool written = co_await writeGnome(changes, false);
    co_return written;
#endif
}

QCoro::Task<void> WinProxy::recover(SettingsStore *store)
{
    // At start-up the same as after a connection: the user's values back
    // where ours still stand.
    co_await switchOff(store);
}

QCoro::Task<bool> WinProxy::switchOff(SettingsStore *store)
{
    co_await waitTurn();
    Turn turn;
    const bool changed = co_await takeBack(store);
    co_return changed;
}

QCoro::Task<bool> WinProxy::inForce()
{
#ifdef Q_OS_WIN
    const bool ours = co_await QtConcurrent::run(
        [] { return platform::proxy::isOurs(platform::winproxy::shape(), platform::winproxy::read()); });
    co_return ours;
#else
    const auto current = co_await readGnome();
    co_return current && proxy::isOurs(gnomeShape(), *current);
#endif
}

} // namespace zorvik
