#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace zorvik {

// One client a user: the first start holds a lock file in the user's data
// folder and listens on a local socket named after it; a later start asks
// that one to come to the front and ends. A lock that no live process holds
// is stale, whatever it holds (a crash leaves a whole one, a power cut an
// empty one), and never blocks the next start.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        Ours,    // this process is the user's client now
        Running, // another one runs: it was asked to show itself
        Blocked, // a lock file that is not ours to read or replace
    };

    explicit SingleInstance(QString dataDir, QObject *parent = nullptr);
    ~SingleInstance() override;

    Claim claim();
    // As claim, but a running client is asked to quit (as closing its window
    // does) and waited for, at most waitMs. True when this process holds the
    // lock afterwards.
    bool claimAfterQuit(int waitMs);

    QString lockFile() const;
    QString serverName() const;

Q_SIGNALS:
    // Another start asked for the window.
    void showRequested();
    // The uninstaller's recovery asked the client to quit.
    void quitRequested();

private:
    void askRunning(QByteArrayView request = "show\n");
    Claim tryLock();
    void listen();

    QString dataDir_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer *server_ = nullptr;
};

} // namespace zorvik
