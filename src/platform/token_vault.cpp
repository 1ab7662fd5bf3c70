#include "platform/token_vault.h"

#include "platform/next_signal.h"

#include <qt6keychain/keychain.h>

namespace {

// Some back ends emit finished() twice; the awaiting coroutine must resume exactly once.
// The job is not auto-deleted, so it can still be asked for its error and data afterwards.
QCoro::Task<QKeychain::Error> run(QKeychain::Job *job)
{
    auto finished = next_signal(job, &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
    co_return job->error();
}

template <typename Job>
Job *new_job(const QString &service, const QString &key)
{
    auto *job = new Job(service);
    job->setAutoDelete(false);
    job->setKey(key);
    return job;
}

TokenVault::Result result_of(QKeychain::Error error, bool missing_is_ok)
{
    TokenVault::Result result;
    result.code = int(error);
    if (error == QKeychain::NoError)
        result.status = TokenVault::Status::Ok;
    else if (error == QKeychain::EntryNotFound)
        result.status = missing_is_ok ? TokenVault::Status::Ok : TokenVault::Status::NotFound;
    else
        result.status = TokenVault::Status::Unavailable;
    return result;
}

} // namespace

KeychainTokenVault::KeychainTokenVault(QString service, QObject *parent)
    : TokenVault(parent), service_(std::move(service))
{
}

QCoro::Task<TokenVault::Result> KeychainTokenVault::read(QString key)
{
    auto *job = new_job<QKeychain::ReadPasswordJob>(service_, key);
    const QKeychain::Error error = co_await run(job);
    Result result = result_of(error, false);
    if (result.status == Status::Ok)
        result.value = job->textData();
    job->deleteLater();
    co_return result;
}

QCoro::Task<TokenVault::Result> KeychainTokenVault::write(QString key, QString value)
{
    auto *job = new_job<QKeychain::WritePasswordJob>(service_, key);
    job->setTextData(value);
    const QKeychain::Error error = co_await run(job);
    job->deleteLater();
    co_return result_of(error, false);
}

QCoro::Task<TokenVault::Result> KeychainTokenVault::remove(QString key)
{
    auto *job = new_job<QKeychain::DeletePasswordJob>(service_, key);
    const QKeychain::Error error = co_await run(job);
    job->deleteLater();
    co_return result_of(error, true);
}
