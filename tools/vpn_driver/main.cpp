// zorvik_vpn_driver: the client's AppState and VpnController without any
// UI, for tests that need a real client process (a tunnel taken over after
// the client was killed, for instance). Reads the same settings, keyring
// and data folder as the client.
//   zorvik_vpn_driver login USER PASSWORD   sign in, then exit
//   zorvik_vpn_driver connect               connect, report, keep running
//   zorvik_vpn_driver adopt                 start, report what it took over
//   zorvik_vpn_driver disconnect            take over, disconnect, exit
// Each change of state is printed as one line: "state N sid=... server=...";
// the first line is "data DIR", the folder holding the core's records. Its
// steps go to the standard error, for the report of a test that failed.
// Like the client, it gives the system proxy back at start and on SIGTERM
// disconnects before it ends.
#include "app_state/app_state.h"
#include "vpn/vpn_controller.h"
#include "win_proxy/win_proxy.h"

#include <QCoreApplication>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <cstdio>

using namespace zorvik;

namespace {
void report(const VpnController &vpn)
{
    printf("state %d sid=%s server=%s error=%s\n", int(vpn.state()), qPrintable(vpn.sessionId().value_or("-")),
           qPrintable(vpn.serverId().value_or("-")), qPrintable(vpn.errorCode().value_or("-")));
    fflush(stdout);
}

QCoro::Task<int> run(QStringList args)
{
    AppState state;
    co_await state.init();
    qDebug("state read");
    co_await WinProxy::recover(&state.settings());
    qDebug("system proxy recovered");
    if (args.value(1) == QLatin1String("login")) {
        try {
            co_await state.login(args.value(2), args.value(3));
        } catch (const ApiException &e) {
            fprintf(stderr, "login failed: %s\n", qPrintable(e.message));
            co_return 1;
        }
        state.settings().flush();
        co_return 0;
    }
    VpnTimings timings;
    VpnController vpn(state, timings);
    printf("data %s\n", qPrintable(vpn.core().dataDir()));
    fflush(stdout);
    QObject::connect(&vpn, &VpnController::changed, [&vpn] { report(vpn); });
    co_await vpn.init();
    qDebug("controller ready");
    if (args.value(1) == QLatin1String("connect"))
        co_await vpn.connect();
    if (args.value(1) == QLatin1String("disconnect")) {
        QTimer wait;
        wait.setSingleShot(true);
        for (int i = 0; i < 50 && vpn.state() != VpnController::VpnState::Connected; ++i) {
            wait.start(100);
            co_await qCoro(&wait, &QTimer::timeout);
        }
        qDebug("disconnecting");
        co_await vpn.disconnect();
        qDebug("disconnected; waiting for the release");
        // As the client ends: the backend's release is waited for a little.
        for (int i = 0; i < 30 && !vpn.backendSettled(); ++i) {
            wait.start(100);
            co_await qCoro(&wait, &QTimer::timeout);
        }
        state.settings().flush();
        qDebug("done");
        co_return vpn.state() == VpnController::VpnState::Disconnected ? 0 : 1;
    }
    state.settings().flush();
    report(vpn);
    // Keep running until killed.
    QTimer idle;
    idle.start(1000);
    for (;;)
        co_await qCoro(&idle, &QTimer::timeout);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zorvik VPN"));
    QCoreApplication::setOrganizationName(QStringLiteral("Zorvik"));
    int code = 0;
    auto task = [&]() -> QCoro::Task<void> {
        code = co_await run(QCoreApplication::arguments());
        QCoreApplication::exit(code);
    };
    task();
    return app.exec();
}
