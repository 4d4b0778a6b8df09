#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>

// Certificates made for one test run with the openssl command line: a CA of
// its own with a server certificate for 127.0.0.1 and localhost, and a
// self-signed certificate that nobody trusts.
class TlsFixture {
public:
    TlsFixture();
    bool ok() const { return ok_; }

    QString caFile() const { return dir_.filePath(QStringLiteral("ca.pem")); }
    QSslCertificate serverCertificate() const;
    QSslKey serverKey() const;
    QSslCertificate untrustedCertificate() const;
    QSslKey untrustedKey() const;

private:
    bool run(const QStringList &arguments);
    QTemporaryDir dir_;
    bool ok_ = false;
};
