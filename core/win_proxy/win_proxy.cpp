#include "win_proxy/win_proxy.h"

#include "vpn/probes.h"
#include "vpn/tunnel_settings.h"

#include <QProcess>
#include <QStandardPaths>

#include <qcoro/qcoroprocess.h>

#ifdef Q_OS_WIN
#include "zorvik_platform/win_proxy.h"

#include <QtConcurrent>
#include <qcoro/qcorofuture.h>
#endif

namespace zorvik {

namespace {

#ifndef Q_OS_WIN
constexpr const char *kSchema = "org.gnome.system.proxy";
const QString kIgnoreHosts = QStringLiteral(
    "['localhost', '127.0.0.0/8', '::1', '10.0.0.0/8', '172.16.0.0/12', '192.168.0.0/16']");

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

// Whether GNOME's setting points at the core.
QCoro::Task<bool> pointsAtCore()
{
    // Argument lists are built before the waits: GCC 12 mishandles braced
    // lists of literals inside a co_await expression.
    const QString schema = QString::fromLatin1(kSchema);
    const QString http = schema + QStringLiteral(".http");
    const QStringList modeQuery{QStringLiteral("get"), schema, QStringLiteral("mode")};
    const QStringList hostQuery{QStringLiteral("get"), http, QStringLiteral("host")};
    const QStringList portQuery{QStringLiteral("get"), http, QStringLiteral("port")};
    const auto mode = co_await gsettings(modeQuery);
    const auto host = co_await gsettings(hostQuery);
    const auto port = co_await gsettings(portQuery);
    const bool ours = mode.value_or(QString()) == QLatin1String("'manual'")
                      && host.value_or(QString()) == QLatin1String("'127.0.0.1'")
                      && port.value_or(QString()) == QString::number(kHttpPort);
    co_return ours;
}
#endif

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

QCoro::Task<bool> WinProxy::useHttp()
{
#ifdef Q_OS_WIN
    co_return co_await QtConcurrent::run([] { return platform::winproxy::useHttp(); });
#else
    const bool ready = co_await httpReady();
    if (!ready || !gnomeAvailable())
        co_return false;
    const QString http = QStringLiteral("%1.http").arg(kSchema);
    const QString https = QStringLiteral("%1.https").arg(kSchema);
    const QList<QStringList> steps{
        {"set", http, "host", "127.0.0.1"},
        {"set", http, "port", QString::number(kHttpPort)},
        {"set", https, "host", "127.0.0.1"},
        {"set", https, "port", QString::number(kHttpPort)},
        {"set", kSchema, "ignore-hosts", kIgnoreHosts},
        {"set", kSchema, "mode", "manual"},
    };
    for (const QStringList &step : steps) {
        const auto done = co_await gsettings(step);
        if (!done)
            co_return false;
    }
    co_return true;
#endif
}

QCoro::Task<void> WinProxy::recover()
{
#ifdef Q_OS_WIN
    co_await QtConcurrent::run([] { platform::winproxy::recover(); });
#else
    co_await switchOff();
#endif
}

QCoro::Task<bool> WinProxy::switchOff()
{
#ifdef Q_OS_WIN
    co_return co_await QtConcurrent::run([] { return platform::winproxy::switchOff(); });
#else
    if (!gnomeAvailable())
        co_return false;
    const bool ours = co_await pointsAtCore();
    if (!ours)
        co_return false;
    const QStringList off{QStringLiteral("set"), QString::fromLatin1(kSchema), QStringLiteral("mode"),
                          QStringLiteral("none")};
    const auto done = co_await gsettings(off);
    co_return done.has_value();
#endif
}

} // namespace zorvik
