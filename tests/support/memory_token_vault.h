#pragma once

#include "platform/next_signal.h"
#include "platform/token_vault.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

// A vault in memory that a test can make unreachable or hold back: while held, every call
// waits until release(), so the test can act while the store is slow.
class MemoryTokenVault final : public TokenVault {
    Q_OBJECT
public:
    using TokenVault::TokenVault;

    QCoro::Task<Result> read(QString key) override
    {
        QPointer<MemoryTokenVault> self(this);
        const Busy busy(this);
        co_await _gate();
        if (!self)
            co_return Result{};
        journal.append(QStringLiteral("read ") + key);
        if (!available)
            co_return Result{Status::Unavailable, {}, 5};
        const auto it = values.constFind(key);
        if (it == values.constEnd())
            co_return Result{Status::NotFound, {}, 1};
        co_return Result{Status::Ok, *it, 0};
    }

    QCoro::Task<Result> write(QString key, QString value) override
    {
        QPointer<MemoryTokenVault> self(this);
        const Busy busy(this);
        co_await _gate();
        if (!self)
            co_return Result{};
        journal.append(QStringLiteral("write ") + key);
        if (!available)
            co_return Result{Status::Unavailable, {}, 5};
        values.insert(key, value);
        co_return Result{Status::Ok, {}, 0};
    }

    QCoro::Task<Result> remove(QString key) override
    {
        QPointer<MemoryTokenVault> self(this);
        const Busy busy(this);
        co_await _gate();
        if (!self)
            co_return Result{};
        journal.append(QStringLiteral("remove ") + key);
        if (!available)
            co_return Result{Status::Unavailable, {}, 5};
        values.remove(key);
        co_return Result{Status::Ok, {}, 0};
    }

    void hold() { held_ = true; }
    // Resolves once no call is waiting or running.
    QCoro::Task<> drained()
    {
        if (busy_ > 0)
            co_await next_signal(this, &MemoryTokenVault::idle);
    }
    void release()
    {
        held_ = false;
        emit released();
    }

    bool available = true;
    QHash<QString, QString> values;
    QStringList journal; // "read key", "write key", "remove key" in the order they took effect

signals:
    void released();
    void idle();

private:
    // Counts a call as busy from its start until it has taken effect.
    class Busy {
    public:
        explicit Busy(MemoryTokenVault *vault) : vault_(vault) { ++vault_->busy_; }
        ~Busy()
        {
            if (vault_ && --vault_->busy_ == 0)
                emit vault_->idle();
        }

    private:
        QPointer<MemoryTokenVault> vault_;
    };

    QCoro::Task<> _gate()
    {
        if (held_)
            co_await next_signal(this, &MemoryTokenVault::released);
    }

    bool held_ = false;
    int busy_ = 0;
};
