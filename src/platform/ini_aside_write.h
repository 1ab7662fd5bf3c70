#pragma once

#include "platform/ini_store.h"

#include <QFuture>

#include <functional>
#include <optional>
#include <utility>

// One whole-file write made on a worker, for a file of megabytes whose owner keeps its state
// in memory: the owner's reads see the new state at once, and the owner takes the outcome
// (IniFileCache::adopt_write) before its next write or a removal of the file, waiting for it,
// so that no write overtakes another and no removed file is brought back.
class IniAsideWrite {
public:
    struct Written {
        IniFile file; // as written, when it went through
        QFileDevice::FileError error = QFileDevice::NoError;
    };
    IniAsideWrite() = default;
    // A write that is still running when its owner goes is waited for: it is never cut off.
    ~IniAsideWrite() { take(true); }
    IniAsideWrite(const IniAsideWrite &) = delete;
    IniAsideWrite &operator=(const IniAsideWrite &) = delete;

    // A key of the file by section and key name.
    using Key = std::pair<QString, QString>;
    // Runs make() on a worker (the costly text of the file made there too) and writes what it
    // returns atomically to path through IniStore::save. A write still under way is waited for.
    // The values of `released` (those the owner holds parsed, see IniFileCache::release_value)
    // are emptied on the worker once written, so that the outcome does not hold them again.
    void start(const QString &path, std::function<IniFile()> make, QList<Key> released = {});
    // Whether a write is under way or its outcome not yet taken.
    bool is_pending() const { return future_.isValid(); }
    // The outcome of the last write once it has ended, waiting for it when `wait`; nullopt
    // while it runs (and not `wait`) or when there is none to take.
    std::optional<Written> take(bool wait);

private:
    QFuture<Written> future_;
};
