// zorvik_devserver: the development backend. Serves the "/v1" API over HTTPS
// on 127.0.0.1 with a CA of its own, and a control API over plain HTTP on a
// second loopback port. The first line on standard output is a JSON object
// with the addresses and the CA file, for scripts and tests.
#include "backend.h"
#include "certificates.h"
#include "http_server.h"
#include "tunnels.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
// SIGTERM and SIGINT end the event loop, so the proxy core is stopped too.
int signalPipe[2] = {-1, -1};
// A signal handler may call only async-signal-safe functions. write() is one and
// QCoreApplication::quit() is not, so a byte goes through the pipe and the notifier in main()
// calls quit() from the event loop.
void onSignal(int)
{
    const char byte = 1;
    (void)!write(signalPipe[1], &byte, 1);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The handlers are installed only once the pipe and its notifier exist, so onSignal() has a
    // valid descriptor to write to. If pipe() fails, the signals keep their default effect and end
    // the process directly.
    if (pipe(signalPipe) == 0) {
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Zorvik VPN development backend"));
    parser.addHelpOption();
    QCommandLineOption port(QStringLiteral("port"), QStringLiteral("HTTPS port of the API (0: any free one)"),
                            QStringLiteral("port"), QStringLiteral("0"));
    QCommandLineOption controlPort(QStringLiteral("control-port"),
                                   QStringLiteral("HTTP port of the control API (0: any free one)"),
                                   QStringLiteral("port"), QStringLiteral("0"));
    QCommandLineOption stateDir(QStringLiteral("state-dir"),
                                QStringLiteral("Folder for the CA and certificates (kept between runs)"),
                                QStringLiteral("dir"), QDir::current().filePath(QStringLiteral("devserver-state")));
    // The command line wins over the environment variable, which wins over the plain name "xray".
    // The check hosts below follow the same order.
    QCommandLineOption xray(QStringLiteral("xray"), QStringLiteral("The proxy core for the demo tunnels"),
                            QStringLiteral("path"), qEnvironmentVariable("ZORVIK_XRAY", QStringLiteral("xray")));
    QCommandLineOption checkHosts(
        QStringLiteral("check-hosts"), QStringLiteral("Comma-separated connectivity-check host names to serve"),
        QStringLiteral("hosts"),
        qEnvironmentVariable("ZORVIK_CHECK_HOSTS", QStringLiteral("check1.zorvik.test,check2.zorvik.test")));
    QCommandLineOption noTunnels(QStringLiteral("no-tunnels"), QStringLiteral("Serve the API without a proxy core"));
    parser.addOptions({port, controlPort, stateDir, xray, checkHosts, noTunnels});
    // Prints the help or an error and exits the process itself for --help or an unknown option, so
    // nothing below runs then.
    parser.process(app);

    devserver::Certificates certificates(parser.value(stateDir));
    // Comes before the servers, since the API server loads its certificate and key from these
    // files when it is constructed.
    if (!certificates.ensure()) {
        fprintf(stderr, "devserver: could not make certificates in %s\n", qPrintable(parser.value(stateDir)));
        return 1;
    }

    // Locals are destroyed in reverse order: first the two servers, whose handlers hold a
    // reference to the backend, then the tunnels, then the backend. Keep this order of declaration
    // when adding objects.
    devserver::Backend backend;
    std::unique_ptr<devserver::Tunnels> tunnels;
    // With --no-tunnels the pointer stays null, the backend gets no tunnels attached, and the
    // ready line leaves out the two tunnel host names.
    if (!parser.isSet(noTunnels)) {
        tunnels = std::make_unique<devserver::Tunnels>(parser.value(stateDir), parser.value(xray),
                                                       parser.value(checkHosts).split(u',', Qt::SkipEmptyParts));
        // The whole plan is added before start(), and the tunnels are attached only after it
        // succeeded.
        for (const auto &[id, kind] : devserver::Backend::tunnelPlan())
            tunnels->add(id, kind);
        if (!tunnels->start()) {
            fprintf(stderr, "devserver: %s\n", qPrintable(tunnels->error()));
            return 1;
        }
        backend.attachTunnels(tunnels.get());
    }
    devserver::HttpServer api(certificates.serverCertificate(), certificates.serverKey());
    api.setHandler([&](const devserver::HttpServer::Request &r) { return backend.handleApi(r); });
    devserver::HttpServer control;
    control.setHandler([&](const devserver::HttpServer::Request &r) { return backend.handleControl(r); });
    // A port of 0 takes any free one, so the real addresses are known only after both calls. If
    // either server cannot listen, the program ends with status 1 and prints no ready line.
    if (!api.listen(parser.value(port).toUShort()) || !control.listen(parser.value(controlPort).toUShort())) {
        fprintf(stderr, "devserver: could not listen\n");
        return 1;
    }

    // Set before app.exec(), so the backend knows its address before the event loop hands it a
    // first request.
    backend.setApiOrigin(api.origin());
    devserver::Json ready = devserver::Json::object();
    ready["api"] = api.origin().toStdString();
    ready["control"] = control.origin().toStdString();
    // Made absolute because a script reading this line may run in another working directory than
    // the server.
    ready["ca"] = QDir(parser.value(stateDir)).absoluteFilePath(QStringLiteral("ca.pem")).toStdString();
    ready["assets"] = QDir(parser.value(stateDir)).absolutePath().toStdString();
    ready["check_hosts"] = parser.value(checkHosts).toStdString();
    if (tunnels) {
        ready["download_host"] = devserver::Tunnels::kDownloadHost;
        ready["site_host"] = devserver::Tunnels::kSiteHost;
    }
    // Printed after both servers are listening, so a script may connect as soon as it has read the
    // line; early connections wait in the backlog until the event loop starts.
    printf("%s\n", ready.dump().c_str());
    // Standard output is usually block-buffered when it goes to a pipe. Without the flush a
    // waiting script would not see the line while the server runs.
    fflush(stdout);
    // The readable summary goes to standard error, which keeps the JSON line alone on standard
    // output here.
    fprintf(stderr, "devserver: API %s, control %s, CA %s\n", qPrintable(api.origin()), qPrintable(control.origin()),
            ready["ca"].get<std::string>().c_str());
    return app.exec();
}
