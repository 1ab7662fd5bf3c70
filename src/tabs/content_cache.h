#pragma once

#include "platform/data_folder.h"
#include "platform/ini_aside_write.h"
#include "platform/ini_store.h"

#include <QFileDevice>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcContent)

class Clock;

// What writing the two content files came to. The queue file is written first and holds every
// change, so a change is kept once it is written, even when the lists' file then fails.
struct ContentSaved {
    QFileDevice::FileError queue = QFileDevice::NoError;
    QFileDevice::FileError cache = QFileDevice::NoError;

    bool ok() const { return queue == QFileDevice::NoError && cache == QFileDevice::NoError; }
    bool change_kept() const { return queue == QFileDevice::NoError; }
};

// An operation's answer together with how its writes went.
template <typename T>
struct ContentWritten {
    T value{};
    ContentSaved saved;
};

// One of the two content files: its single parsed copy (the app holds one such object per
// file), the warning of a failed save, and a test seam called before every write.
class ContentFile {
public:
    // Called with the file's path just before the file is replaced.
    using WriteHook = std::function<void(const QString &path)>;

    explicit ContentFile(QString path);
    ~ContentFile();
    ContentFile(const ContentFile &) = delete;
    ContentFile &operator=(const ContentFile &) = delete;

    const QString &path() const { return cache_->path(); }
    void set_write_hook(WriteHook hook) { hook_ = std::move(hook); }
    // Deletes the file (the cache reset of the settings); true when it was there and is gone.
    // The parsed copy follows the disk, so the next read finds nothing and the next write
    // starts the file afresh.
    bool remove_file();

protected:
    const IniFile &_file() { return cache_->file(); }
    bool _is_unreadable(const QString &section, const QString &key) { return cache_->is_unreadable(section, key); }
    QFileDevice::FileError _save(const IniFile &file);
    // Lets the file's parsed copy drop a value its owner holds parsed (IniFileCache::release_value).
    void _release(const char *section, const char *key)
    {
        cache_->release_value(QString::fromLatin1(section), QString::fromLatin1(key));
    }
    // A write made on a worker: whether it may start (as _save would refuse), and its outcome.
    bool _may_save_aside();
    void _adopt_write(const IniFile &file, QFileDevice::FileError error);

private:
    std::unique_ptr<IniFileCache> cache_;
    WriteHook hook_;
};

// content_cache.cfg: the owner and the last lists of every section, by bucket "tab|kind".
class ContentSnapshotFile : public ContentFile {
public:
    static inline const QString FILE_NAME = QStringLiteral("content_cache.cfg");

    struct State {
        QString owner;
        QJsonObject snapshots; // bucket key -> {items, saved_at}
    };

    explicit ContentSnapshotFile(const DataFolder &data);
    ~ContentSnapshotFile();
    State read();
    QFileDevice::FileError write(const State &state);
    // The same written on a worker, for lists of megabytes: reads see the new state at once,
    // the next write waits for this one, and a failed one is warned of like any other and
    // leaves the old file whole, which is then read again.
    void write_aside(const State &state);
    // Deletes the file once a write on its way has ended, so that it cannot bring it back.
    bool remove_file();

private:
    // Takes the outcome of the write on the worker, waiting for it when `wait`.
    void _settle_aside(bool wait);

    // The lists as last parsed or written: every operation reads the file, and a school's lists
    // are megabytes of JSON. Their text is released from the file's parsed copy once parsed, so
    // it is neither held twice nor compared on every read; a text that comes back means the
    // file changed on disk, and it is parsed again. (This class never writes an empty text.)
    QJsonObject parsed_;
    bool parsed_held_ = false;
    IniAsideWrite aside_; // the write on a worker, while it runs or until it is settled
    QString aside_owner_;
};

// content_queue.cfg: the owner, the time of the last complete replay and the changes made
// without a connection, oldest first. It also makes the ids of changes and of items created
// offline, so that every handle draws from one sequence.
class ContentQueueFile : public ContentFile {
public:
    static inline const QString FILE_NAME = QStringLiteral("content_queue.cfg");

    struct State {
        QString owner;
        qint64 last_sync_at = 0;
        QJsonArray queue; // objects only
    };

    ContentQueueFile(const DataFolder &data, Clock &clock);
    State read();
    QFileDevice::FileError write(const State &state);

    // "cop-<number>-<sequence>" and "local:<number>-<sequence>": the number is the wall clock
    // in microseconds with a random sub-millisecond part, the sequence at least four digits.
    // The queue keeps its ids across restarts, so neither may repeat one it already holds.
    QString next_change_id(const QJsonArray &queue);
    QString next_local_id(const QJsonArray &queue);

private:
    QString _next_number();
    QString _unused(const QString &prefix, const QJsonArray &queue, const QString &field);

    Clock &clock_;
    int sequence_ = 0;
    bool damage_set_aside_ = false;
};

// A content section's handle on the content cache and the offline queue. Handles hold no copy
// of the files: every operation reads the shared stores afresh, so a change made through one
// handle is seen by the others at once.
class ContentCache {
public:
    static constexpr int FORMAT_VERSION = 1;
    static constexpr int MAX_PENDING = 200;
    static inline const QString LOCAL_ID_PREFIX = QStringLiteral("local:");

    ContentCache(ContentSnapshotFile &snapshots, ContentQueueFile &queue, Clock &clock);

    QString owner_id();
    // True in `value` when another account's (or unowned) data was wiped.
    ContentWritten<bool> bind_owner(const QString &user_id);

    QJsonArray snapshot(const QString &tab, const QString &kind);
    qint64 snapshot_at(const QString &tab, const QString &kind);
    qint64 latest_snapshot_at(const QString &tab);
    bool has_snapshot(const QString &tab, const QString &kind);
    ContentSaved save_snapshot(const QString &tab, const QString &kind, const QJsonArray &items);
    // The same with the file written on a worker (ContentSnapshotFile::write_aside): for a
    // server's list of thousands, whose failure is only warned of.
    void save_snapshot_aside(const QString &tab, const QString &kind, const QJsonArray &items);
    // The server's items with the queued changes of that list laid over them; writes nothing.
    QJsonArray merge(const QString &tab, const QString &kind, const QJsonArray &server_items);
    // The same in two steps, so that a long list can be merged away from the GUI thread: the
    // queued changes of that list, oldest first, then the merge itself, which reads no file.
    QJsonArray queued_for_list(const QString &tab, const QString &kind);
    static QJsonArray merge_queued(const QJsonArray &queued, const QString &tab, const QJsonArray &server_items);

    ContentWritten<QJsonObject> apply_create(const QString &tab, const QString &kind, const QJsonObject &payload);
    ContentWritten<bool> apply_edit(const QString &tab, const QString &kind, const QString &id,
                                    const QJsonObject &payload);
    ContentWritten<bool> apply_delete(const QString &tab, const QString &kind, const QString &id);
    ContentWritten<QString> enqueue(const QJsonObject &op);

    QJsonArray pending();
    QJsonArray pending_for(const QString &tab);
    int pending_count();
    int pending_count_for(const QString &tab);
    ContentSaved clear_pending(int index);
    ContentWritten<bool> remove_op(const QString &id);
    // The queued change as it was taken: by its id, or, where the file gave it none that can
    // be matched, the first entry equal to it. False when neither is queued any more.
    ContentWritten<bool> remove_change(const QJsonObject &change);
    // Sets ContentApi::SENT_MARK on the queued change with that id; `value` is the change as
    // it now stands, empty when it is no longer queued or has no id.
    ContentWritten<QJsonObject> mark_sent(const QJsonObject &change);
    ContentSaved mark_synced();
    qint64 last_sync_at();

    ContentSaved clear();
    ContentSaved clear_snapshots();
    ContentSaved clear_queue();

private:
    struct State {
        QString owner;
        QJsonObject snapshots;
        QJsonArray queue;
        qint64 last_sync_at = 0;
    };
    State _read();
    ContentSaved _write(const State &state);
    QJsonObject _normalize_op(const QJsonObject &op, const QJsonArray &queue);
    void _push_op(State &state, const QJsonObject &op);
    qint64 _now() const;

    ContentSnapshotFile &snapshots_;
    ContentQueueFile &queue_;
    Clock &clock_;
    QString owner_; // as this handle last read it; the clear operations write it back
    // The account this handle was bound to when the wipe of another's data could not be saved:
    // what is still on disk belongs to someone else and reads as empty here.
    QString unsaved_owner_;
};
