#include "app_state/secret_store.h"

#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace zorvik {

namespace {

// A job lives on the heap and goes with deleteLater: the waiting coroutine
// resumes inside the job's own finished signal.
template <typename T>
struct JobPtr {
    explicit JobPtr(T *job)
        : job(job)
    {
        job->setAutoDelete(false);
        job->setInsecureFallback(false);
    }
    ~JobPtr() { job->deleteLater(); }
    T *operator->() const { return job; }
    T *job;
};

// Starts a job once the caller is waiting for it, and waits for its end.
QCoro::Task<void> run(QKeychain::Job *job)
{
    QTimer::singleShot(0, job, [job] { job->start(); });
    co_await qCoro(job, &QKeychain::Job::finished);
}

} // namespace

SecretStore::SecretStore(QString service)
    : service_(std::move(service))
{
}

QCoro::Task<SecretStore::ReadResult> SecretStore::read(QString key)
{
    JobPtr job(new QKeychain::ReadPasswordJob(service_));
    job->setKey(key);
    co_await run(job.job);
    ReadResult result;
    switch (job->error()) {
    case QKeychain::NoError:
        result.available = true;
        result.value = job->textData();
        break;
    case QKeychain::EntryNotFound: result.available = true; break;
    default:
        result.error = job->errorString();
        lastError_ = result.error;
        break;
    }
    co_return result;
}

QCoro::Task<bool> SecretStore::write(QString key, QString value)
{
    JobPtr job(new QKeychain::WritePasswordJob(service_));
    job->setKey(key);
    job->setTextData(value);
    co_await run(job.job);
    if (job->error() != QKeychain::NoError) {
        lastError_ = job->errorString();
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> SecretStore::remove(QString key)
{
    JobPtr job(new QKeychain::DeletePasswordJob(service_));
    job->setKey(key);
    co_await run(job.job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        lastError_ = job->errorString();
        co_return false;
    }
    co_return true;
}

} // namespace zorvik
