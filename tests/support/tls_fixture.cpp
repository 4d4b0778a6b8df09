/*
 * Makes throwaway certificates with the openssl command line in a temporary folder: a CA, a server
 * certificate signed by it, and a self-signed one outside that CA. The constructor does all the
 * generating, and the accessors read the resulting PEM files afresh on each call.
 */
#include "tls_fixture.h"

#include <QFile>
#include <QProcess>

TlsFixture::TlsFixture()
{
    const QString d = dir_.path() + QLatin1Char('/');
    QFile ext(d + QStringLiteral("server.ext"));
    if (!ext.open(QIODevice::WriteOnly))
        return;
    ext.write("basicConstraints=CA:FALSE\n"
              "keyUsage=digitalSignature,keyEncipherment\n"
              "extendedKeyUsage=serverAuth\n"
              "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    ext.close();
    // Order matters: signing the server request needs the CA's key and certificate from the first
    // step. The chain stops at the first failure, leaving ok_ false.
    ok_ = run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Zorvik Test CA",
               "-keyout", d + "ca.key", "-out", d + "ca.pem",
               "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"})
          && run({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
                  "-keyout", d + "server.key", "-out", d + "server.csr"})
          && run({"x509", "-req", "-in", d + "server.csr", "-CA", d + "ca.pem", "-CAkey", d + "ca.key",
                  "-CAcreateserial", "-days", "2", "-extfile", d + "server.ext", "-out", d + "server.pem"})
          && run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                  "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", d + "rogue.key", "-out", d + "rogue.pem"});
}

bool TlsFixture::run(const QStringList &arguments)
{
    QProcess openssl;
    // Puts openssl's error output into the same stream that the warning below prints.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    // A program that cannot be started also ends up here, since waitForFinished() then returns
    // false.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        qWarning("openssl %s failed: %s", qPrintable(arguments.join(u' ')), openssl.readAll().constData());
        return false;
    }
    return true;
}

// An unreadable file gives empty data, from which the accessors build a null certificate or key.
static QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QSslCertificate TlsFixture::serverCertificate() const
{
    return QSslCertificate(readAll(dir_.filePath("server.pem")));
}

QSslKey TlsFixture::serverKey() const
{
    return QSslKey(readAll(dir_.filePath("server.key")), QSsl::Rsa);
}

QSslCertificate TlsFixture::untrustedCertificate() const
{
    return QSslCertificate(readAll(dir_.filePath("rogue.pem")));
}

QSslKey TlsFixture::untrustedKey() const
{
    return QSslKey(readAll(dir_.filePath("rogue.key")), QSsl::Rsa);
}
