#pragma once

#include "schedule/slot_cache_rules.h"

#include <QFileDevice>
#include <QFuture>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class IniAsideWrite;
class IniFile;
class IniFileCache;

// The one copy of slots_cache.cfg for the whole app: its state, the file under it and the
// replay lock. Every SlotCache handle works on this object, so two screens never hold two
// copies of the file, a change through one handle is what the others read next, and a reset
// cannot be undone by a handle still holding older data. Made with create() and owned by
// AppServices; handles keep it alive.
class SlotStore : public std::enable_shared_from_this<SlotStore> {
public:
    static constexpr int FORMAT_VERSION = 2;
    static const QString FILE_NAME;
    // Far above any real cache (sixty days of a school's slot_list); a larger file is damaged.
    static constexpr qint64 MAX_FILE_BYTES = 64 * 1024 * 1024;

    struct State {
        QString owner;
        qint64 saved_at = 0;
        qint64 last_sync_at = 0;
        QJsonArray snapshot;
        QJsonArray pending;
        QJsonArray students;
        qint64 sequence = 0;
    };

    // What one read of the file comes to. Made on any thread: it touches nothing but the file.
    struct FileRead {
        std::unique_ptr<IniFileCache> file;
        State state;
        // The snapshot with the queue laid over it (SlotCache::merge_local), as the file holds them.
        QJsonArray merged;
        bool queue_damaged = false;
    };
    using Reading = QFuture<std::shared_ptr<FileRead>>;

    static std::shared_ptr<SlotStore> create(QString path, Clock &clock);
    ~SlotStore();
    SlotStore(const SlotStore &) = delete;
    SlotStore &operator=(const SlotStore &) = delete;

    const QString &path() const;
    // The state, read from the file on first use; while a background read is under way, its
    // end is waited for, so no caller ever sees the queue before the file was read.
    State &state();
    bool is_read() const { return loaded_; }
    // Starts reading and parsing the file on a worker thread, unless it is read or being read.
    // The state is taken from it on the GUI thread by the first state() after it has ended.
    void read_in_background();
    // Runs on the worker before it reads the file: a test holds the read there.
    void set_read_hook(std::function<void()> hook) { read_hook_ = std::move(hook); }
    bool is_reading() const { return reading_started_; }
    // The background read under way (valid only while is_reading()); a waiter calls state() after.
    Reading reading() const { return reading_; }
    // The account the cache is for: another account's data is thrown away first (true then).
    // While the file is read in the background the binding waits for the read's end, and
    // whatever the state is asked for first gets it bound.
    bool bind_owner(const QString &account_id);
    // The snapshot with the queue laid over it while the state is still as the file had it
    // (made beside the read, off the GUI thread); nullopt once anything has changed. Given once:
    // the store does not keep a second list of its slots.
    std::optional<QJsonArray> take_merged_as_read();
    // Rewrites the whole file from the state; a failure is logged and the state kept, so the
    // next change writes everything again.
    QFileDevice::FileError write();
    // Writes the file on a worker, from a later turn of the event loop, unless a write comes
    // first; one due when the store goes is made then. Reads see the new state at once; the next
    // write or a reset waits for this one to end, and the store going waits for it too, so the
    // file is never left half written. A failure is logged and kept as last_write_error().
    void write_soon();
    // Runs on the worker before a write from write_soon(): a test holds the write there.
    void set_write_hook(std::function<void()> hook) { write_hook_ = std::move(hook); }
    bool is_writing() const;
    // Waits for a write on a worker to end and takes its outcome (a bench or a test that reads
    // the disk next).
    void finish_write() { _settle_write(true); }
    // Empties the state, counts the file as read and deletes it; nothing is written.
    void clear();
    qint64 now() const;
    // An op id no queued op carries: wall-clock microseconds with a random part, so that a
    // restart over a persisted queue cannot repeat one, and the sequence.
    QString next_op_id();
    // Counts every change of the state, a reset included: a holder that remembers it can tell
    // that what it showed is out of date.
    quint64 revision() const { return revision_; }
    QFileDevice::FileError last_write_error() const { return last_write_error_; }
    // The text of the snapshot for the next write alone, made off the GUI thread beside it.
    void set_snapshot_text(std::optional<QString> text) { snapshot_text_ = std::move(text); }
    void note_change()
    {
        ++revision_;
        merged_as_read_ = QJsonArray();
    }

    // One replay of the queue at a time across the app. The lock is held while its object lives.
    class ReplayLock {
    public:
        ReplayLock(ReplayLock &&other) noexcept;
        ReplayLock &operator=(ReplayLock &&other) noexcept;
        ~ReplayLock();

    private:
        friend class SlotStore;
        explicit ReplayLock(std::shared_ptr<SlotStore> store) : store_(std::move(store)) {}
        std::shared_ptr<SlotStore> store_;
    };
    // nullopt while another replay holds the lock.
    std::optional<ReplayLock> try_lock_replay();
    bool replay_running() const { return replay_running_; }

private:
    SlotStore(QString path, Clock &clock);
    static std::shared_ptr<FileRead> _read_file(const QString &path);
    void _adopt(FileRead &read);
    // The file as last read or written, the keys of its meta section set from the state.
    IniFile _file_with_meta(const State &state);
    void _write_aside();
    // Takes the outcome of the write on a worker once it has ended (waiting for it when `wait`).
    void _settle_write(bool wait);
    void _note_written(QFileDevice::FileError error);

    Clock &clock_;
    std::unique_ptr<IniFileCache> file_;
    State state_;
    bool loaded_ = false;
    Reading reading_;
    bool reading_started_ = false;
    std::function<void()> read_hook_;
    QString owner_after_read_;
    std::optional<QString> snapshot_text_;
    bool write_due_ = false;
    std::unique_ptr<IniAsideWrite> aside_;
    std::function<void()> write_hook_;
    QJsonArray merged_as_read_;
    quint64 read_revision_ = 0;
    bool replay_running_ = false;
    quint64 revision_ = 0;
    QFileDevice::FileError last_write_error_ = QFileDevice::NoError;
};

// The slot cache of one account: the last slot list, the teacher's students and the queue of
// changes made without connection. A handle is cheap to copy; every handle of one store sees
// the same data, and every change is written to the file at once.
class SlotCache {
public:
    explicit SlotCache(std::shared_ptr<SlotStore> store) : store_(std::move(store)) {}

    SlotStore &store() const { return *store_; }

    // False when the id is blank or already the owner; true when another account's data was
    // thrown away to make room for this one.
    bool bind_owner(const QString &account_id);
    void save_snapshot(const QJsonValue &slot_list, const QString &owner_id);
    // What save_snapshot and merge_local make of a slot list, made on any thread from plain values.
    struct Prepared {
        QJsonArray records;
        QString text;
        QJsonArray merged;
    };
    static Prepared prepare_snapshot(const QJsonValue &slot_list, const QJsonArray &pending);
    // save_snapshot with that work done beforehand; `prepared.merged` is merge_local's result
    // while the queue is still the one it was made with. The state changes at once and the file
    // on a later turn, so that writing megabytes does not lengthen the turn that draws them.
    void save_prepared(const Prepared &prepared, const QString &owner_id);
    QJsonArray load_snapshot() const;
    qint64 save_snapshot_at() const;
    QString snapshot_teacher_id() const { return owner_id(); }
    QString owner_id() const;
    bool has_snapshot() const;
    qint64 last_sync_at() const;

    void save_students(const QJsonValue &students);
    QJsonArray load_students() const;
    bool has_students() const;

    // The op's id; see SlotCacheRules::normalize_op for the shape it is kept in. Empty when the
    // file could not be written: the change is then not queued at all (not even in memory, where
    // it would be lost at the next start), and the caller must say it was not kept.
    QString enqueue(const QJsonObject &op);
    // What the last write of the file came to; NoError after one that went through.
    QFileDevice::FileError last_write_error() const { return store_->last_write_error(); }
    QJsonArray pending() const;
    int pending_count() const;
    void clear_pending(int index);
    bool remove_op(const QString &op_id);
    // Sets `key` true on the queued op with that id and writes the file; false when it is gone.
    bool mark_op(const QString &op_id, const QString &key);
    int find_op(const QString &kind, const QString &slot_id = QString(), const QString &date = QString(),
                const QString &time = QString()) const;
    int remove_open_time(const QString &date, const QString &time);
    void mark_synced();
    void clear();

    // The given slots (records only, without the client-only keys) with every snapshot record
    // that a queued change touches, or that was opened here, laid over its match by id or by
    // date and time, or appended; those are marked `pending` with the change's kind.
    QJsonArray merge_local(const QJsonValue &slot_list) const;

private:
    SlotStore::State &_state() const { return store_->state(); }
    void _changed() const;

    std::shared_ptr<SlotStore> store_;
};
