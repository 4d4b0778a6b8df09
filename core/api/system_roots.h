#pragma once

#include <QList>
#include <QSslCertificate>
#include <QStringList>

namespace zorvik {

// The root certificates the operating system trusts. On Linux they are read
// here, each certificate once: the distributions keep the same roots both
// as single files and in one bundle, and a reader that takes every file (as
// Qt's does) parses and keeps each root twice. Elsewhere the system's store
// as Qt reads it.
QList<QSslCertificate> systemRootCertificates();

// The PEM certificates in the .pem and .crt files of `folders` (links
// followed, a file reached twice read once) and in the `bundles`, each certificate once,
// in the order first met. Unreadable files and what is not a certificate
// are passed over.
QList<QSslCertificate> readRootCertificates(const QStringList &folders, const QStringList &bundles);

} // namespace zorvik
