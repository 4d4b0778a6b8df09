/*
 * Runs the openssl command line to fill one folder with PEM files, then loads them as Qt
 * certificates and keys. ensure() has to succeed before the getters are used, since they only read
 * what is on disk at that moment and cache nothing.
 */
#include "certificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace devserver {

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    // An unreadable file gives empty data, from which Qt builds a null certificate or key rather
    // than raising an error.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

Certificates::Certificates(QString directory)
    : dir_(std::move(directory))
{
}

QString Certificates::path(const char *name) const
{
    return QDir(dir_).filePath(QString::fromLatin1(name));
}

bool Certificates::run(const QStringList &arguments)
{
    QProcess openssl;
    // openssl reports its errors on standard error; merging the channels lets the one readAll() in
    // the warning pick them up.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    // Blocks the caller for up to 60 seconds. The wait also returns false when openssl could not
    // be started.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        qWarning("openssl %s failed: %s", qPrintable(arguments.join(u' ')), openssl.readAll().constData());
        return false;
    }
    return true;
}

bool Certificates::ensure()
{
    if (!QDir().mkpath(dir_))
        return false;
    // The private keys are written unencrypted (-nodes), so the folder is open to its owner only.
    QFile::setPermissions(dir_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // If either file is missing, all four commands run again. That replaces the CA too, so a
    // client holding the old ca.pem must load the new one.
    if (QFile::exists(path("server.pem")) && QFile::exists(path("rogue.pem")))
        return true;
    QFile ext(path("server.ext"));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write("basicConstraints=CA:FALSE\n"
              "keyUsage=digitalSignature,keyEncipherment\n"
              "extendedKeyUsage=serverAuth\n"
              "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    ext.close();
    // The order matters: the third command signs server.csr from the second with the CA key from
    // the first. The first failure stops the chain.
    return run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30", "-subj", "/CN=Zorvik Development CA",
                "-keyout", path("ca.key"), "-out", path("ca.pem"), "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign"})
        && run({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", path("server.key"), "-out",
                path("server.csr")})
        && run({"x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"),
                "-CAcreateserial", "-days", "30", "-extfile", path("server.ext"), "-out", path("server.pem")})
        && run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30", "-subj", "/CN=127.0.0.1", "-addext",
                "subjectAltName=IP:127.0.0.1", "-keyout", path("rogue.key"), "-out", path("rogue.pem")});
}

QString Certificates::caFile() const
{
    return path("ca.pem");
}

QSslCertificate Certificates::serverCertificate() const
{
    return QSslCertificate(readAll(path("server.pem")));
}

QSslKey Certificates::serverKey() const
{
    return QSslKey(readAll(path("server.key")), QSsl::Rsa);
}

QSslCertificate Certificates::untrustedCertificate() const
{
    return QSslCertificate(readAll(path("rogue.pem")));
}

QSslKey Certificates::untrustedKey() const
{
    return QSslKey(readAll(path("rogue.key")), QSsl::Rsa);
}

} // namespace devserver
