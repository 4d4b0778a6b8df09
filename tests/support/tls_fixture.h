#pragma once

#include "certificates.h"

#include <QTemporaryDir>

// Certificates made for one test run (a CA of its own, a server certificate
// it signed, and an untrusted one), in a temporary folder.
class TlsFixture {
public:
    TlsFixture()
        : certificates_(dir_.path())
        , ok_(dir_.isValid() && certificates_.ensure())
    {
    }
    bool ok() const { return ok_; }
    QString caFile() const { return certificates_.caFile(); }
    QSslCertificate serverCertificate() const { return certificates_.serverCertificate(); }
    QSslKey serverKey() const { return certificates_.serverKey(); }
    QSslCertificate untrustedCertificate() const { return certificates_.untrustedCertificate(); }
    QSslKey untrustedKey() const { return certificates_.untrustedKey(); }

private:
    QTemporaryDir dir_;
    devserver::Certificates certificates_;
    bool ok_;
};
