#include "platform/token_vault.h"

#include <QCoroSignal>
#include <QPointer>

#include <qt6keychain/keychain.h>

namespace {

// Some back ends emit finished() twice; the awaiting coroutine must resume exactly once.
class JobRelay : public QObject {
    Q_OBJECT
public:
    explicit JobRelay(QKeychain::Job *job) : QObject(job)
    {
        connect(job, &QKeychain::Job::finished, this, &JobRelay::on_finished, Qt::SingleShotConnection);
    }
    bool fired = false;

signals:
    void done();

private:
    void on_finished()
    {
        fired = true;
        emit done();
    }
};

// Starts the job and waits for its first finished(). The job is not auto-deleted, so it can
// still be asked for its error and data afterwards.
QCoro::Task<QKeychain::Error> run(QKeychain::Job *job)
{
    auto *relay = new JobRelay(job);
    job->start();
    if (!relay->fired)
        co_await qCoro(relay, &JobRelay::done);
    co_return job->error();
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
    auto *job = new QKeychain::ReadPasswordJob(service_);
    job->setAutoDelete(false);
    job->setKey(key);
    const QKeychain::Error error = co_await run(job);
    Result result = result_of(error, false);
    if (result.status == Status::Ok)
        result.value = job->textData();
    job->deleteLater();
    co_return result;
}

QCoro::Task<TokenVault::Result> KeychainTokenVault::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(service_);
    job->setAutoDelete(false);
    job->setKey(key);
    job->setTextData(value);
    const QKeychain::Error error = co_await run(job);
    job->deleteLater();
    co_return result_of(error, false);
}

QCoro::Task<TokenVault::Result> KeychainTokenVault::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(service_);
    job->setAutoDelete(false);
    job->setKey(key);
    const QKeychain::Error error = co_await run(job);
    job->deleteLater();
    co_return result_of(error, true);
}

#include "token_vault.moc"
