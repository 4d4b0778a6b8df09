/*
 * Gathers PEM certificates into one ordered list, dropping repeats twice: first by the file's
 * canonical path, then by a digest of the certificate's text. Folder entries come first and
 * bundles after them, all feeding one list of paths that is then read and cut into blocks. On
 * Linux a fixed set of places goes through this reader, while other platforms return what Qt
 * reports.
 */
#include "api/system_roots.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSslConfiguration>

namespace zorvik {

namespace {

// Larger files are no certificate store.
constexpr qint64 kFileLimit = 8 * 1024 * 1024;

} // namespace

QList<QSslCertificate> readRootCertificates(const QStringList &folders, const QStringList &bundles)
{
    QStringList files;
    QSet<QString> reached;
    const auto take = [&](const QFileInfo &info) {
        // The canonical path is empty for a missing file or a dangling link, so such entries drop
        // out here. Two links to one file resolve to the same path, and the second is ignored.
        const QString real = info.canonicalFilePath();
        if (!real.isEmpty() && QFileInfo(real).isFile() && !reached.contains(real)) {
            reached.insert(real);
            files.append(real);
        }
    };
    for (const QString &folder : folders) {
        // In name order, so that the result does not depend on the file system.
        const QFileInfoList entries = QDir(folder).entryInfoList({QStringLiteral("*.pem"), QStringLiteral("*.crt")},
                                                                 QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo &entry : entries)
            take(entry);
    }
    for (const QString &bundle : bundles)
        take(QFileInfo(bundle));

    static const QByteArray begin("-----BEGIN CERTIFICATE-----");
    static const QByteArray end("-----END CERTIFICATE-----");
    QList<QSslCertificate> roots;
    QSet<QByteArray> seen; // digests of the certificates' base64 text, spaces left out
    for (const QString &path : files) {
        QFile file(path);
        // The size is checked before opening, so an oversized file is never loaded into memory. A
        // file of exactly 8 MiB is still read.
        if (file.size() > kFileLimit || !file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = file.readAll();
        // The loop has no fixed step: the body moves `at` past the block just found before any
        // `continue`, so a skipped duplicate cannot be found again. Text between blocks is
        // ignored.
        for (qsizetype at = text.indexOf(begin); at >= 0; at = text.indexOf(begin, at)) {
            // A block without an end marker ends the work on this file, and the certificates
            // already taken from it stay.
            const qsizetype stop = text.indexOf(end, at + begin.size());
            if (stop < 0)
                break;
            const QByteArray block = text.mid(at, stop + end.size() - at);
            at = stop + end.size();
            QByteArray body = block.mid(begin.size(), block.size() - begin.size() - end.size());
            // Line breaks become spaces and then vanish, so the same certificate wrapped at 64 or
            // 76 columns, or with CRLF endings, gives the same digest.
            body = body.simplified().replace(' ', QByteArray());
            const QByteArray digest = QCryptographicHash::hash(body, QCryptographicHash::Sha256);
            if (seen.contains(digest))
                continue;
            // Recorded before parsing, so a broken block met again in another file is not parsed a
            // second time either.
            seen.insert(digest);
            const QSslCertificate certificate(block, QSsl::Pem);
            if (!certificate.isNull())
                roots.append(certificate);
        }
    }
    return roots;
}

QList<QSslCertificate> systemRootCertificates()
{
#ifdef Q_OS_LINUX
    // Where Qt looks on Linux and the BSDs, and the bundles it adds.
    static const QStringList folders{
        QStringLiteral("/etc/ssl/certs/"),     QStringLiteral("/usr/lib/ssl/certs/"),
        QStringLiteral("/usr/share/ssl/"),     QStringLiteral("/usr/local/ssl/"),
        QStringLiteral("/var/ssl/certs/"),     QStringLiteral("/usr/local/ssl/certs/"),
        QStringLiteral("/etc/openssl/certs/"), QStringLiteral("/opt/openssl/certs/"),
        QStringLiteral("/etc/ssl/"),
    };
    static const QStringList bundles{QStringLiteral("/etc/pki/tls/certs/ca-bundle.crt"),
                                     QStringLiteral("/usr/local/share/certs/ca-root-nss.crt")};
    return readRootCertificates(folders, bundles);
#else
    return QSslConfiguration::systemCaCertificates();
#endif
}

} // namespace zorvik
