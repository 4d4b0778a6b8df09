// zorvik_devserver: the development backend. Serves the "/v1" API over HTTPS
// on 127.0.0.1 with a CA of its own, and a control API over plain HTTP on a
// second loopback port. The first line on standard output is a JSON object
// with the addresses and the CA file, for scripts and tests.
#include "backend.h"
#include "certificates.h"
#include "http_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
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
    parser.addOptions({port, controlPort, stateDir});
    parser.process(app);

    devserver::Certificates certificates(parser.value(stateDir));
    if (!certificates.ensure()) {
        fprintf(stderr, "devserver: could not make certificates in %s\n", qPrintable(parser.value(stateDir)));
        return 1;
    }

    devserver::Backend backend;
    devserver::HttpServer api(certificates.serverCertificate(), certificates.serverKey());
    api.setHandler([&](const devserver::HttpServer::Request &r) { return backend.handleApi(r); });
    devserver::HttpServer control;
    control.setHandler([&](const devserver::HttpServer::Request &r) { return backend.handleControl(r); });
    if (!api.listen(parser.value(port).toUShort()) || !control.listen(parser.value(controlPort).toUShort())) {
        fprintf(stderr, "devserver: could not listen\n");
        return 1;
    }

    devserver::Json ready = devserver::Json::object();
    ready["api"] = api.origin().toStdString();
    ready["control"] = control.origin().toStdString();
    ready["ca"] = QDir(parser.value(stateDir)).absoluteFilePath(QStringLiteral("ca.pem")).toStdString();
    printf("%s\n", ready.dump().c_str());
    fflush(stdout);
    fprintf(stderr, "devserver: API %s, control %s, CA %s\n", qPrintable(api.origin()), qPrintable(control.origin()),
            ready["ca"].get<std::string>().c_str());
    return app.exec();
}
