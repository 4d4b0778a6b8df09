#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zorvik {

// Secrets kept with the platform's per-user protection: the Windows
// credential store, the Secret Service on Linux.
class SecretStore {
public:
    explicit SecretStore(QString service);

    struct ReadResult {
        bool available = false;       // the store answered (found or not)
        std::optional<QString> value; // the secret, when found
        QString error;                // why the store did not answer
    };

    QCoro::Task<ReadResult> read(QString key);
    // True when the secret is stored protected; on false, error() says why.
    QCoro::Task<bool> write(QString key, QString value);
    QCoro::Task<bool> remove(QString key);

    const QString &lastError() const { return lastError_; }

private:
    QString service_;
    QString lastError_;
};

} // namespace zorvik
