#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

// Protected storage for secrets (the sign-in tokens): the system's credential store in the
// app, a memory vault in tests. Every call is awaited; a store that cannot be reached answers
// Unavailable and the caller decides what to keep in memory instead. Values never travel into
// a file or the log from here.
class TokenVault : public QObject {
    Q_OBJECT
public:
    enum class Status {
        Ok,
        NotFound, // read only: nothing stored under the key
        Unavailable, // no secure store reachable, locked, refused or failed
    };

    struct Result {
        Status status = Status::Unavailable;
        QString value; // the stored text for a successful read
        int code = 0; // the store's own error code, for the warning
    };

    using QObject::QObject;

    virtual QCoro::Task<Result> read(QString key) = 0;
    virtual QCoro::Task<Result> write(QString key, QString value) = 0;
    // Removing a key that holds nothing is a success.
    virtual QCoro::Task<Result> remove(QString key) = 0;
};

// The system's credential store through QtKeychain: the Secret Service on Linux, the system
// key store on Android. There is deliberately no plaintext fallback.
class KeychainTokenVault final : public TokenVault {
    Q_OBJECT
public:
    explicit KeychainTokenVault(QString service, QObject *parent = nullptr);

    QCoro::Task<Result> read(QString key) override;
    QCoro::Task<Result> write(QString key, QString value) override;
    QCoro::Task<Result> remove(QString key) override;

private:
    QString service_;
};
