// The system's roots as the client reads them on Linux: every root of the
// store, each once, whether it comes as a single file, through a link or in
// a bundle, and nothing that is not a certificate.
#include "api/system_roots.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>

using namespace zorvik;

namespace {

QSet<QByteArray> ders(const QList<QSslCertificate> &certificates)
{
    QSet<QByteArray> out;
    for (const QSslCertificate &certificate : certificates)
        out.insert(certificate.toDer());
    return out;
}

bool write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

class TestSystemRoots : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachRootOnce()
    {
        // Four different roots to lay out as a store would.
        QList<QSslCertificate> roots;
        for (const QSslCertificate &certificate : QSslConfiguration::systemCaCertificates())
            if (!ders(roots).contains(certificate.toDer()) && roots.size() < 5)
                roots << certificate;
        if (roots.size() < 5)
            QSKIP("the system's store has fewer than five roots to build from");
        const QByteArray a = roots[0].toPem(), b = roots[1].toPem(), c = roots[2].toPem(), d = roots[3].toPem(),
                         e = roots[4].toPem();

        QTemporaryDir store;
        QTemporaryDir elsewhere;
        QVERIFY(write(store.filePath("a.pem"), a));
        QVERIFY(write(store.filePath("b.pem"), b));
        QVERIFY(QFile::link(store.filePath("a.pem"), store.filePath("a-again.pem"))); // the same file
        QVERIFY(write(elsewhere.filePath("b-copy.crt"), b));
        QVERIFY(QFile::link(elsewhere.filePath("b-copy.crt"), store.filePath("b-copy.pem"))); // the same root
        // A bundle with a comment, the roots above again, one more with
        // Windows line ends.
        QByteArray crlf = c;
        crlf.replace("\n", "\r\n");
        QVERIFY(write(store.filePath("bundle.crt"), "# the distribution's bundle\n" + a + b + crlf));
        QVERIFY(write(store.filePath("d.txt"), d));                                  // not a certificate file's name
        QVERIFY(QFile::link(store.filePath("a.pem"), store.filePath("1a2b3c4d.0"))); // a hash link
        QVERIFY(write(store.filePath("broken.pem"),
                      "-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n"));
        QVERIFY(write(store.filePath("cut.pem"), a.left(a.size() / 2)));
        QVERIFY(write(store.filePath("openssl.cnf"), "[ req ]\n"));
        QVERIFY(QDir(store.path()).mkdir("private.pem")); // a folder, not a file
        QVERIFY(write(elsewhere.filePath("extra-bundle.crt"), c + e));

        const QList<QSslCertificate> read =
            readRootCertificates({store.path(), elsewhere.path() + "/missing-folder"},
                                 {elsewhere.filePath("extra-bundle.crt"), elsewhere.filePath("no-such-bundle.crt")});
        QList<QByteArray> got;
        for (const QSslCertificate &certificate : read)
            got << certificate.toDer();
        // In the order first met: a.pem, b.pem, then the bundle's third, then
        // the extra bundle's new one.
        QCOMPARE(got, (QList<QByteArray>{roots[0].toDer(), roots[1].toDer(), roots[2].toDer(), roots[4].toDer()}));
    }

    // On this system: the same roots Qt's own reading finds, none twice.
    void theSystemsStore()
    {
#ifndef Q_OS_LINUX
        QSKIP("read here on Linux only");
#endif
        const QList<QSslCertificate> ours = systemRootCertificates();
        const QList<QSslCertificate> qts = QSslConfiguration::systemCaCertificates();
        if (qts.isEmpty())
            QSKIP("no system roots here");
        QCOMPARE(ders(ours), ders(qts));
        QCOMPARE(ours.size(), ders(ours).size());
        qInfo("%lld roots, read %lld times by Qt", qlonglong(ours.size()), qlonglong(qts.size()));
    }
};

QTEST_GUILESS_MAIN(TestSystemRoots)
#include "tst_system_roots.moc"
