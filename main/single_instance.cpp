#include "single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace zorvik {

namespace {
constexpr QByteArrayView kShow = "show\n";
constexpr QByteArrayView kQuit = "quit\n";
} // namespace

SingleInstance::SingleInstance(QString dataDir, QObject *parent)
    : QObject(parent)
    , dataDir_(std::move(dataDir))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockFile() const
{
    return QDir(dataDir_).filePath(QStringLiteral("instance.lock"));
}

QString SingleInstance::serverName() const
{
    // Short enough for a socket path, and per user: the data folder is.
    const QByteArray hash = QCryptographicHash::hash(QDir(dataDir_).absolutePath().toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("zorvik-vpn-") + QString::fromLatin1(hash.toHex().left(24));
}

bool SingleInstance::tryLock()
{
    QDir().mkpath(dataDir_);
    if (!lock_) {
        lock_ = std::make_unique<QLockFile>(lockFile());
        lock_->setStaleLockTime(0); // stale only when its process is gone
    }
    // A lock whose process is gone is stale and taken over by tryLock.
    if (lock_->tryLock(0))
        return true;
    if (lock_->error() != QLockFile::LockFailedError) {
        // The folder cannot hold a lock: run rather than refuse to.
        qWarning("single instance: no lock file in %s", qPrintable(dataDir_));
        return true;
    }
    return false;
}

bool SingleInstance::claim()
{
    if (!tryLock()) {
        askRunning();
        return false;
    }
    listen();
    return true;
}

bool SingleInstance::claimAfterQuit(int waitMs)
{
    if (tryLock())
        return true;
    askRunning(kQuit);
    const QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        if (tryLock())
            return true;
        QThread::msleep(100);
    }
    return false;
}

void SingleInstance::listen()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(serverName()); // a socket left by a crash
    if (!server_->listen(serverName()))
        qWarning("single instance: cannot listen on %s", qPrintable(serverName()));
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                const QByteArray request = peer->readAll();
                peer->disconnectFromServer();
                if (request.contains(QByteArray(kShow.data(), kShow.size())))
                    Q_EMIT showRequested();
                else if (request.contains(QByteArray(kQuit.data(), kQuit.size())))
                    Q_EMIT quitRequested();
            });
        }
    });
}

void SingleInstance::askRunning(QByteArrayView request)
{
    // The running client may still be starting: give it a moment to listen.
    const QDeadlineTimer deadline(3000);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(serverName());
        if (socket.waitForConnected(500)) {
            socket.write(request.data(), request.size());
            socket.waitForBytesWritten(1000);
            socket.waitForDisconnected(1000);
            return;
        }
        QThread::msleep(100);
    }
    // Its lock is held but nothing answers: still no second client.
}

} // namespace zorvik
