#include "single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <zorvik_platform/process.h>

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
    const QString folder = QDir(dataDir_).absolutePath();
    // Short enough for a socket address, and per user: the data folder is.
    const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256);
    QString name = QStringLiteral("zorvik-vpn-") + QString::fromLatin1(hash.toHex().left(24));
#ifdef Q_OS_UNIX
    // A bare name is a file in the shared temporary folder, where another
    // user could take it first: the socket lives in the user's own folder.
    QString inData = QDir(folder).filePath(QStringLiteral("instance.sock"));
    if (QFile::encodeName(inData).size() < 100) // what a socket address holds
        return inData;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).isAbsolute())
        return QDir(runtime).filePath(name);
#endif
    return name;
}

SingleInstance::Claim SingleInstance::tryLock()
{
    QDir().mkpath(dataDir_);
    // Qt's own time limit for a stale lock never applies to a held one: it
    // removes a lock only once it can take the lock's native lock itself.
    if (!lock_)
        lock_ = std::make_unique<QLockFile>(lockFile());
    const std::string path = QFile::encodeName(lockFile()).toStdString();
    // A few rounds: a client that quits lets go of its lock before it
    // removes the file, and another start may take it over meanwhile.
    for (int round = 0; round < 3; ++round) {
        if (lock_->tryLock(0)) {
            QFile::setPermissions(lockFile(), QFile::ReadOwner | QFile::WriteOwner);
            return Claim::Ours;
        }
        if (lock_->error() != QLockFile::LockFailedError) {
            // The folder cannot hold a lock: run rather than refuse to.
            qWarning("single instance: no lock file in %s", qPrintable(dataDir_));
            return Claim::Ours;
        }
        // Qt takes a lock for stale only when it names a process that is
        // gone; one a power cut left empty or half written it never does.
        // What counts is whether a live process still holds it.
        switch (platform::lockFileHolder(path)) {
        case platform::LockHolder::Alive: return Claim::Running;
        case platform::LockHolder::Nobody: {
            // Two starts at once: one of them removes it.
            QLockFile removing(lockFile() + QStringLiteral(".rmlock"));
            if (removing.tryLock(2000) && platform::lockFileHolder(path) == platform::LockHolder::Nobody)
                lock_->removeStaleLockFile();
            continue;
        }
        case platform::LockHolder::Unknown:
            if (!QFileInfo::exists(lockFile()))
                continue; // gone meanwhile
            break;
        }
        break;
    }
    if (platform::lockFileHolder(path) == platform::LockHolder::Alive)
        return Claim::Running;
    qWarning("single instance: the lock file %s cannot be read or replaced", qPrintable(lockFile()));
    return Claim::Blocked;
}

SingleInstance::Claim SingleInstance::claim()
{
    const Claim claim = tryLock();
    if (claim == Claim::Running)
        askRunning();
    if (claim == Claim::Ours)
        listen();
    return claim;
}

bool SingleInstance::claimAfterQuit(int waitMs)
{
    Claim claim = tryLock();
    if (claim != Claim::Running)
        return claim == Claim::Ours;
    askRunning(kQuit);
    const QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        claim = tryLock();
        if (claim != Claim::Running)
            return claim == Claim::Ours;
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
