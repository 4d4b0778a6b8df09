#include "win_proxy/win_proxy.h"

#include "app_state/settings_store.h"
#include "common/json.h"
#include "common/local_ports.h"
#include "common/sockets.h"
#include "zorvik_platform/proxy_values.h"

#include <qcoro/qcorotimer.h>

#include <algorithm>

#ifndef Q_OS_WIN
#include "zorvik_platform/gnome_proxy.h"
#endif

#ifdef Q_OS_WIN
#include "zorvik_platform/win_proxy.h"
#endif

#include <QtConcurrent>
#include <qcoro/qcorofuture.h>

namespace zorvik {

namespace proxy = platform::proxy;

namespace {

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
    const auto text = store->find(settings::proxyBackup);
    if (!text)
        return std::nullopt;
    const auto parsed = json::parse(text->toUtf8());
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    proxy::Values values;
    for (auto it = parsed->begin(); it != parsed->end(); ++it)
        values[it.key()] =
            it.value().is_string() ? std::optional<std::string>(it.value().get<std::string>()) : std::nullopt;
    return values;
}

void saveBackup(SettingsStore *store, const proxy::Values &values)
{
    if (!store)
        return;
    Json object = Json::object();
    for (const auto &[key, value] : values)
        object[key] = value ? Json(*value) : Json();
    store->set(settings::proxyBackup, toQString(object.dump()));
    store->flush(); // a crash must not lose them
}

void dropBackup(SettingsStore *store)
{
    if (!store)
        return;
    store->remove(settings::proxyBackup);
    store->flush();
}

#ifndef Q_OS_WIN
const proxy::Shape &gnomeShape()
{
    static const proxy::Shape shape{
        "mode",
        "http.host",
        "'none'",
        {{"mode", "'manual'"},
         {"http.host", "'127.0.0.1'"},
         {"http.port", std::to_string(kHttpPort)},
         {"https.host", "'127.0.0.1'"},
         {"https.port", std::to_string(kHttpPort)},
         {"ignore-hosts", "['localhost', '127.0.0.0/8', '::1', '10.0.0.0/8', '172.16.0.0/12', '192.168.0.0/16']"}}};
    return shape;
}

// Every value of the proxy schema and its children; nothing without the
// schema. Off the UI thread, as every call of the platform layer. The
// futures are named here and below: GCC 12 destroys a temporary that lives
// across a co_await twice (a crash when it holds a captured value).
QCoro::Task<std::optional<proxy::Values>> readGnome()
{
    auto reading = QtConcurrent::run([] { return platform::gnomeproxy::read(); });
    const auto values = co_await reading;
    co_return values;
}

// The mode first or last as asked, the other values in name order. A write
// waits for dconf's service, which may be slow to answer.
QCoro::Task<bool> writeGnome(const proxy::Values &changes, bool modeFirst)
{
    std::vector<std::pair<std::string, std::optional<std::string>>> steps(changes.begin(), changes.end());
    std::stable_partition(steps.begin(), steps.end(),
                          [modeFirst](const auto &step) { return (step.first == "mode") == modeFirst; });
    auto writing = QtConcurrent::run([steps = std::move(steps)] { return platform::gnomeproxy::write(steps); });
    const bool done = co_await writing;
    co_return done;
}
#endif

// The user's values back where ours still stand; without remembered
// values, our setting switched off. True when something changed.
QCoro::Task<bool> takeBack(SettingsStore *store)
{
    const std::optional<proxy::Values> user = loadBackup(store);
#ifdef Q_OS_WIN
    if (user) {
        auto restoring = QtConcurrent::run([values = *user] { return platform::winproxy::restore(values); });
        const bool done = co_await restoring;
        if (done)
            dropBackup(store);
        co_return true;
    }
    auto switching = QtConcurrent::run([] { return platform::winproxy::switchOff(); });
    const bool ours = co_await switching;
    if (!ours) {
        auto recovering = QtConcurrent::run([] { platform::winproxy::recover(); });
        co_await recovering;
    }
    co_return ours;
#else
    // Without the proxy schema the read fails: nothing to do.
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
    return platform::gnomeproxy::available();
#endif
}

QCoro::Task<bool> WinProxy::httpReady()
{
    const int ms = co_await sockets::tcpPing(QStringLiteral("127.0.0.1"), kHttpPort, std::chrono::milliseconds(2000));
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
    auto reading = QtConcurrent::run([] { return platform::winproxy::read(); });
    const proxy::Values current = co_await reading;
    // Remembered once: values left from a connection that never ended are
    // the user's from before it, not ours.
    if (!loadBackup(store))
        saveBackup(store, proxy::userValues(platform::winproxy::shape(), current));
    auto writing = QtConcurrent::run([] { return platform::winproxy::useHttp(); });
    const bool written = co_await writing;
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
    auto reading = QtConcurrent::run(
        [] { return platform::proxy::isOurs(platform::winproxy::shape(), platform::winproxy::read()); });
    const bool ours = co_await reading;
    co_return ours;
#else
    const auto current = co_await readGnome();
    co_return (current && proxy::isOurs(gnomeShape(), *current));
#endif
}

} // namespace zorvik
