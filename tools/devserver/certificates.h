#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace devserver {

// Certificates made with the openssl command line in a folder: a CA of its
// own ("ca.pem") with a server certificate for 127.0.0.1 and localhost, and
// a self-signed certificate that nobody trusts. Files already there are kept.
class Certificates {
public:
    explicit Certificates(QString directory);
    // Makes whatever is missing; false when openssl failed.
    bool ensure();

    QString caFile() const;
    QSslCertificate serverCertificate() const;
    QSslKey serverKey() const;
    QSslCertificate untrustedCertificate() const;
    QSslKey untrustedKey() const;

private:
    QString path(const char *name) const;
    bool run(const QStringList &arguments);
    QString dir_;
};

} // namespace devserver
