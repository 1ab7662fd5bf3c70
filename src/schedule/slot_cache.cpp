#include "schedule/slot_cache.h"

#include "platform/clock.h"
#include "platform/ini_aside_write.h"
#include "platform/ini_store.h"
#include "schedule/slot_records.h"

#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>
#include <QtConcurrent>

Q_LOGGING_CATEGORY(lcSlotCache, "zorvel.slots")

const QString SlotStore::FILE_NAME = QStringLiteral("slots_cache.cfg");

namespace {

// Every key of the file, once. The times and lists are read by the cache's own rules, which
// accept more than one type, so they are declared as plain values.
const IniField<int> kVersion{"meta", "version", SlotStore::FORMAT_VERSION};
const IniField<QJsonValue> kOwnerId{"meta", "owner_id", QJsonValue()};
// The owner under its earlier name; read only when owner_id is blank.
const IniField<QJsonValue> kTeacherId{"meta", "teacher_id", QJsonValue()};
const IniField<QJsonValue> kSavedAt{"meta", "saved_at", QJsonValue()};
const IniField<QJsonValue> kLastSyncAt{"meta", "last_sync_at", QJsonValue()};
const IniField<QJsonValue> kSlots{"slots", "json", QJsonValue()};
const IniField<QJsonValue> kPending{"pending", "json", QJsonValue()};
const IniField<QJsonValue> kStudents{"students", "json", QJsonValue()};

const QString kIdKey = QStringLiteral("id");

// The lists are held parsed in the store's state and written from it with every save; the
// file's parsed copy need not hold their text as well (for 10,000 slots, megabytes).
QList<IniAsideWrite::Key> list_keys()
{
    QList<IniAsideWrite::Key> keys;
    for (const IniField<QJsonValue> *field : {&kSlots, &kPending, &kStudents})
        keys.append({QString::fromLatin1(field->section), QString::fromLatin1(field->key)});
    return keys;
}

void release_lists(IniFileCache &file)
{
    for (const IniAsideWrite::Key &key : list_keys())
        file.release_value(key.first, key.second);
}

// The three lists in their file keys; the snapshot's text may be made beforehand.
void put_lists(IniFile &file, const QString &snapshot_text, const QJsonArray &pending, const QJsonArray &students)
{
    kSlots.write(file, snapshot_text);
    kPending.write(file, SlotCacheRules::list_text(pending));
    kStudents.write(file, SlotCacheRules::list_text(students));
}

} // namespace

// --- SlotStore -------------------------------------------------------------------------------

std::shared_ptr<SlotStore> SlotStore::create(QString path, Clock &clock)
{
    return std::shared_ptr<SlotStore>(new SlotStore(std::move(path), clock));
}

SlotStore::SlotStore(QString path, Clock &clock)
    : clock_(clock), file_(std::make_unique<IniFileCache>(std::move(path), MAX_FILE_BYTES)),
      aside_(std::make_unique<IniAsideWrite>())
{
}

// A write on a worker that is still running is waited for as aside_ goes.
SlotStore::~SlotStore()
{
    if (write_due_)
        write();
}

bool SlotStore::is_writing() const
{
    return aside_->is_pending();
}

const QString &SlotStore::path() const
{
    return file_->path();
}

SlotStore::State &SlotStore::state()
{
    _settle_write(false);
    if (!loaded_) {
        // A read under way is finished here rather than started again: one parse of the file.
        const std::shared_ptr<FileRead> read = reading_started_ ? reading_.result() : _read_file(path());
        _adopt(*read);
    }
    return state_;
}

void SlotStore::read_in_background()
{
    if (loaded_ || reading_started_)
        return;
    reading_started_ = true;
    reading_ = QtConcurrent::run([path = path(), hook = read_hook_] {
        if (hook)
            hook();
        return _read_file(path);
    });
}

std::optional<QJsonArray> SlotStore::take_merged_as_read()
{
    QJsonArray merged = std::exchange(merged_as_read_, QJsonArray());
    if (!loaded_ || revision_ != read_revision_ || merged.isEmpty())
        return std::nullopt;
    return merged;
}

std::shared_ptr<SlotStore::FileRead> SlotStore::_read_file(const QString &path)
{
    auto read = std::make_shared<FileRead>();
    read->file = std::make_unique<IniFileCache>(path, MAX_FILE_BYTES);
    IniFileCache &cache = *read->file;
    // A missing, unreadable or oversized file leaves the cache empty without a word.
    if (cache.state() != IniStore::State::Read)
        return read;
    const IniFile &file = cache.file();
    State &state = read->state;
    QString owner = SlotRecords::text_of(kOwnerId.read(file)).trimmed();
    if (owner.isEmpty())
        owner = SlotRecords::text_of(kTeacherId.read(file)).trimmed();
    state.owner = owner;
    state.saved_at = SlotCacheRules::read_time(kSavedAt.read(file));
    state.last_sync_at = SlotCacheRules::read_time(kLastSyncAt.read(file));
    state.snapshot = SlotCacheRules::read_list(kSlots.read(file));
    const QJsonValue pending = kPending.read(file);
    state.pending = SlotCacheRules::read_list(pending);
    read->queue_damaged = SlotCacheRules::list_is_damaged(pending) ||
        cache.is_unreadable(QString::fromLatin1(kPending.section), QString::fromLatin1(kPending.key));
    state.students = SlotCacheRules::read_list(kStudents.read(file));
    release_lists(cache);
    read->merged = SlotCacheRules::merge_local(state.snapshot, state.snapshot, state.pending);
    return read;
}

void SlotStore::_adopt(FileRead &read)
{
    loaded_ = true;
    reading_started_ = false;
    reading_ = Reading();
    file_ = std::move(read.file);
    state_ = std::move(read.state);
    merged_as_read_ = std::move(read.merged);
    // The next write would put an empty queue in its place: the changes it may hold are kept
    // beside the file first, and the app goes on without them.
    if (read.queue_damaged) {
        const QString copy = IniStore::set_aside(path(), clock_.utc_now());
        qCWarning(lcSlotCache, "SlotCache: очередь изменений в %s не читается; файл сохранён как %s",
                  qUtf8Printable(path()), copy.isEmpty() ? "(копия не удалась)" : qUtf8Printable(copy));
    }
    // A change is taken out of the queue by its id: one without (a damaged file, another
    // version) would stay at the head and be sent again and again.
    for (qsizetype i = 0; i < state_.pending.size(); ++i) {
        QJsonObject op = state_.pending.at(i).toObject();
        if (!SlotRecords::trimmed_field(op, kIdKey).isEmpty())
            continue;
        op.insert(kIdKey, next_op_id());
        state_.pending.replace(i, op);
    }
    read_revision_ = revision_;
    const QString owner = std::exchange(owner_after_read_, QString());
    if (!owner.isEmpty())
        bind_owner(owner);
}

void SlotStore::write_soon()
{
    if (write_due_)
        return;
    write_due_ = true;
    QTimer::singleShot(0, [weak = weak_from_this()] {
        const std::shared_ptr<SlotStore> store = weak.lock();
        if (store && store->write_due_)
            store->_write_aside();
    });
}

IniFile SlotStore::_file_with_meta(const State &state)
{
    // Sections and keys no one here knows are kept as the file has them.
    IniFile file = file_->file();
    kVersion.write(file, FORMAT_VERSION);
    kOwnerId.write(file, state.owner);
    kTeacherId.write(file, state.owner);
    kSavedAt.write(file, state.saved_at);
    kLastSyncAt.write(file, state.last_sync_at);
    return file;
}

QFileDevice::FileError SlotStore::write()
{
    write_due_ = false;
    _settle_write(true);
    const State &state = this->state();
    IniFile file = _file_with_meta(state);
    const std::optional<QString> made = std::exchange(snapshot_text_, std::nullopt);
    put_lists(file, made ? *made : SlotCacheRules::list_text(state.snapshot), state.pending, state.students);
    const QFileDevice::FileError error = file_->save(file);
    _note_written(error);
    return error;
}

void SlotStore::_write_aside()
{
    write_due_ = false;
    _settle_write(true);
    if (!file_->may_save()) {
        write(); // refused and logged as any write over an unreadable file is
        return;
    }
    const State &state = this->state();
    // The lists are shared with the state, not copied: a change made meanwhile detaches the
    // state's own, and the worker writes them as they were when the write was asked for.
    aside_->start(path(), [file = _file_with_meta(state), made = std::exchange(snapshot_text_, std::nullopt),
                           snapshot = state.snapshot, pending = state.pending, students = state.students,
                           hook = write_hook_]() mutable {
        if (hook)
            hook();
        put_lists(file, made ? *made : SlotCacheRules::list_text(snapshot), pending, students);
        return file;
    }, list_keys());
}

void SlotStore::_settle_write(bool wait)
{
    const std::optional<IniAsideWrite::Written> written = aside_->take(wait);
    if (!written)
        return;
    file_->adopt_write(written->file, written->error);
    _note_written(written->error);
}

void SlotStore::_note_written(QFileDevice::FileError error)
{
    if (error == QFileDevice::NoError)
        release_lists(*file_);
    last_write_error_ = error;
    if (error != QFileDevice::NoError)
        qCWarning(lcSlotCache, "SlotCache: не удалось сохранить %s (код %d)", qUtf8Printable(path()), int(error));
}

bool SlotStore::bind_owner(const QString &account_id)
{
    const QString id = account_id.trimmed();
    if (id.isEmpty())
        return false;
    if (!loaded_ && reading_started_ && !reading_.isFinished()) {
        owner_after_read_ = id;
        return false;
    }
    State &state = this->state();
    if (id == state.owner)
        return false;
    const bool foreign =
        !state.owner.isEmpty() || !state.snapshot.isEmpty() || !state.pending.isEmpty() || !state.students.isEmpty();
    if (foreign)
        clear();
    state_.owner = id;
    note_change();
    write();
    return foreign;
}

void SlotStore::clear()
{
    // A write under way would bring the file back after it is deleted: it ends first.
    _settle_write(true);
    // A read still under way is of the file that goes: its result is dropped when it ends.
    reading_started_ = false;
    reading_ = Reading();
    owner_after_read_.clear();
    snapshot_text_.reset();
    write_due_ = false;
    state_ = State();
    merged_as_read_ = QJsonArray();
    loaded_ = true;
    ++revision_;
    // A file that will not go away is not reported; the next write replaces it.
    if (QFile::exists(path()))
        QFile::remove(path());
}

qint64 SlotStore::now() const
{
    return clock_.unix_seconds();
}

QString SlotStore::next_op_id()
{
    State &state = this->state();
    QSet<QString> taken;
    for (const QJsonValue &op : std::as_const(state.pending))
        taken.insert(SlotRecords::trimmed_field(op.toObject(), kIdKey));
    QString id;
    do {
        ++state.sequence;
        const qint64 micros =
            clock_.utc_now().toMSecsSinceEpoch() * 1000 + qint64(QRandomGenerator::global()->bounded(1000));
        id = SlotCacheRules::op_id(micros, state.sequence);
    } while (taken.contains(id));
    return id;
}

SlotStore::ReplayLock::ReplayLock(ReplayLock &&other) noexcept : store_(std::move(other.store_)) {}

SlotStore::ReplayLock &SlotStore::ReplayLock::operator=(ReplayLock &&other) noexcept
{
    if (this != &other) {
        if (store_)
            store_->replay_running_ = false;
        store_ = std::move(other.store_);
    }
    return *this;
}

SlotStore::ReplayLock::~ReplayLock()
{
    if (store_)
        store_->replay_running_ = false;
}

std::optional<SlotStore::ReplayLock> SlotStore::try_lock_replay()
{
    if (replay_running_)
        return std::nullopt;
    replay_running_ = true;
    return ReplayLock(shared_from_this());
}

// --- SlotCache -------------------------------------------------------------------------------

void SlotCache::_changed() const
{
    store_->note_change();
    store_->write();
}

bool SlotCache::bind_owner(const QString &account_id)
{
    return store_->bind_owner(account_id);
}

void SlotCache::save_snapshot(const QJsonValue &slot_list, const QString &owner_id)
{
    bind_owner(owner_id);
    SlotStore::State &state = _state();
    state.snapshot = SlotRecords::records_of(slot_list);
    state.owner = owner_id.trimmed();
    state.saved_at = store_->now();
    store_->set_snapshot_text(std::nullopt);
    _changed();
}

SlotCache::Prepared SlotCache::prepare_snapshot(const QJsonValue &slot_list, const QJsonArray &pending)
{
    Prepared prepared;
    prepared.records = SlotRecords::records_of(slot_list);
    prepared.text = SlotCacheRules::list_text(prepared.records);
    prepared.merged = SlotCacheRules::merge_local(slot_list, prepared.records, pending);
    return prepared;
}

void SlotCache::save_prepared(const Prepared &prepared, const QString &owner_id)
{
    bind_owner(owner_id);
    SlotStore::State &state = _state();
    state.snapshot = prepared.records;
    state.owner = owner_id.trimmed();
    state.saved_at = store_->now();
    store_->set_snapshot_text(prepared.text);
    store_->note_change();
    store_->write_soon();
}

QJsonArray SlotCache::load_snapshot() const
{
    return _state().snapshot;
}

qint64 SlotCache::save_snapshot_at() const
{
    return _state().saved_at;
}

QString SlotCache::owner_id() const
{
    return _state().owner;
}

bool SlotCache::has_snapshot() const
{
    return !_state().snapshot.isEmpty();
}

qint64 SlotCache::last_sync_at() const
{
    return _state().last_sync_at;
}

void SlotCache::save_students(const QJsonValue &students)
{
    _state().students = SlotRecords::records_of(students);
    _changed();
}

QJsonArray SlotCache::load_students() const
{
    return _state().students;
}

bool SlotCache::has_students() const
{
    return !_state().students.isEmpty();
}

QString SlotCache::enqueue(const QJsonObject &op)
{
    SlotStore::State &state = _state();
    const bool needs_id = SlotRecords::trimmed_field(op, kIdKey).isEmpty();
    const QJsonObject normalized =
        SlotCacheRules::normalize_op(op, store_->now(), needs_id ? store_->next_op_id() : QString());
    const QJsonArray before = state.pending;
    state.pending.append(normalized);
    SlotCacheRules::trim_queue(state.pending);
    store_->note_change();
    if (store_->write() != QFileDevice::NoError) {
        // Held only in memory it would be sent while this run lasts and lost if it ends: a change
        // is queued on disk or not at all.
        _state().pending = before;
        return {};
    }
    return normalized.value(kIdKey).toString();
}

QJsonArray SlotCache::pending() const
{
    return _state().pending;
}

int SlotCache::pending_count() const
{
    return int(_state().pending.size());
}

void SlotCache::clear_pending(int index)
{
    SlotStore::State &state = _state();
    if (index < 0 || index >= state.pending.size())
        return;
    state.pending.removeAt(index);
    _changed();
}

bool SlotCache::remove_op(const QString &op_id)
{
    const QString id = op_id.trimmed();
    if (id.isEmpty())
        return false;
    SlotStore::State &state = _state();
    for (qsizetype i = 0; i < state.pending.size(); ++i) {
        if (SlotRecords::trimmed_field(state.pending.at(i).toObject(), kIdKey) == id) {
            state.pending.removeAt(i);
            _changed();
            return true;
        }
    }
    return false;
}

bool SlotCache::mark_op(const QString &op_id, const QString &key)
{
    const QString id = op_id.trimmed();
    if (id.isEmpty())
        return false;
    SlotStore::State &state = _state();
    for (qsizetype i = 0; i < state.pending.size(); ++i) {
        QJsonObject op = state.pending.at(i).toObject();
        if (SlotRecords::trimmed_field(op, kIdKey) == id) {
            op.insert(key, true);
            state.pending.replace(i, op);
            _changed();
            return true;
        }
    }
    return false;
}

int SlotCache::find_op(const QString &kind, const QString &slot_id, const QString &date, const QString &time) const
{
    return SlotCacheRules::find_op(_state().pending, kind, slot_id, date, time);
}

int SlotCache::remove_open_time(const QString &date, const QString &time)
{
    const int touched = SlotCacheRules::remove_open_time(_state().pending, date, time);
    if (touched > 0)
        _changed();
    return touched;
}

void SlotCache::mark_synced()
{
    SlotStore::State &state = _state();
    state.pending = QJsonArray();
    state.last_sync_at = store_->now();
    _changed();
}

void SlotCache::clear()
{
    store_->clear();
}

QJsonArray SlotCache::merge_local(const QJsonValue &slot_list) const
{
    const SlotStore::State &state = _state();
    return SlotCacheRules::merge_local(slot_list, state.snapshot, state.pending);
}
