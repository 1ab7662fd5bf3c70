/*
 * Keeps the last server lists and the queue of changes not yet sent in two ini files, so that
 * sections can show and edit content between replies. An operation on the handle reads both files
 * into one State, alters it in memory and writes it back, the queue before the lists. The apply
 * methods record a change twice: as a queue entry to replay and as an altered list to show.
 * Merging lays the queued entries over a list from the server. Both files carry an owner id, and
 * the state read is cut down to what belongs to one account. Large lists can also be written
 * aside, and each later access to that file settles such a write first.
 */
#include "tabs/content_cache.h"

#include "platform/clock.h"
#include "platform/ini_store.h"
#include "platform/json_text.h"
#include "tabs/content_api.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>

#include <cmath>

Q_LOGGING_CATEGORY(lcContent, "zorvel.content")

namespace {

// Far above 200 changes and four lists of what a section shows; a larger file is damaged.
constexpr qint64 MAX_FILE_BYTES = 16 * 1024 * 1024;

constexpr char META[] = "meta";
const IniField<qint64> META_VERSION{META, "version", 0};
// Stored in both files under the same key: comparing the two values is how ContentCache::_read
// notices that the lists and the queue belong to different accounts.
const IniField<QJsonValue> META_OWNER{META, "owner_id", QJsonValue()};
const IniField<QJsonValue> META_LAST_SYNC{META, "last_sync_at", QJsonValue()};
const IniField<QJsonValue> SNAPSHOT_JSON{"snapshot", "json", QJsonValue()};
const IniField<QJsonValue> QUEUE_JSON{"queue", "json", QJsonValue()};

const QString K_ID = QStringLiteral("id");
const QString K_KIND = QStringLiteral("kind");
const QString K_TAB = QStringLiteral("tab");
const QString K_LOCAL_ID = QStringLiteral("localId");
const QString K_TARGET_ID = QStringLiteral("targetId");
const QString K_PAYLOAD = QStringLiteral("payload");
const QString K_CREATED_AT = QStringLiteral("created_at");
const QString K_ITEMS = QStringLiteral("items");
const QString K_SAVED_AT = QStringLiteral("saved_at");
const QString K_LOCAL = QStringLiteral("local");
const QString K_PENDING = QStringLiteral("pending");
const QString K_PENDING_KIND = QStringLiteral("pendingKind");

// Gives record ids as text, because the queue holds its targets as text while a server record may
// carry its id in another JSON type.
QString text_of(const QJsonValue &value)
{
    return json_text(value, JsonText::PRECISE);
}

QString trimmed_of(const QJsonValue &value)
{
    return json_text(value, JsonText::PRECISE_TRIMMED);
}

// Stored as JSON text; a value the file holds as a literal of the right shape is taken too.
QJsonValue parsed(const QJsonValue &stored)
{
    if (!stored.isString())
        return stored;
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toString().toUtf8());
    if (doc.isObject())
        return doc.object();
    if (doc.isArray())
        return doc.array();
    // Broken JSON and bare scalars end as null, which callers find to be neither an object nor an
    // array.
    return QJsonValue();
}

QString json_of(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString json_of(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// A whole number from a number (a fraction cut off) or a text holding one; 0 for the rest,
// and for numbers past the 64-bit range.
qint64 integer_of(const QJsonValue &value)
{
    double d = 0;
    if (value.isDouble())
        d = value.toDouble();
    else if (value.isString())
        d = value.toString().trimmed().toDouble();
    // The range check must come before the cast: converting a double outside the 64-bit range to
    // qint64 is undefined in C++. Within it the cast cuts towards zero, so "12.9" gives 12 and
    // -12.9 gives -12; text that is no number has already become 0.
    if (!std::isfinite(d) || d <= -0x1p63 || d >= 0x1p63)
        return 0;
    return qint64(d);
}

// Drops whatever is not an object, so that callers can use toObject() on each entry without
// checking. A value that is no array gives an empty list.
QJsonArray objects_of(const QJsonValue &value)
{
    QJsonArray out;
    for (const QJsonValue &entry : value.toArray()) {
        if (entry.isObject())
            out.append(entry);
    }
    return out;
}

QString bucket_key(const QString &tab, const QString &kind)
{
    // Both parts are trimmed, so " math " with "materials" and "math" with "materials" share the
    // one bucket "math|materials".
    return tab.trimmed() + QLatin1Char('|') + kind.trimmed();
}

QJsonObject bucket_of(const QJsonObject &snapshots, const QString &tab, const QString &kind)
{
    const QJsonValue bucket = snapshots.value(bucket_key(tab, kind));
    // A missing or misshapen bucket reads as an empty object: its items then come out as an empty
    // list and its saved_at as 0.
    return bucket.isObject() ? bucket.toObject() : QJsonObject();
}

void put_bucket(QJsonObject &snapshots, const QString &tab, const QString &kind, const QJsonArray &items, qint64 now)
{
    snapshots.insert(bucket_key(tab, kind), QJsonObject{{K_ITEMS, items}, {K_SAVED_AT, now}});
}

// A shallow merge: keys in `fields` win, even with a null value, keys it lacks stay, and a nested
// object is replaced whole.
void lay_over(QJsonObject &target, const QJsonObject &fields)
{
    for (auto it = fields.begin(); it != fields.end(); ++it)
        target.insert(it.key(), it.value());
}

bool op_is(const QJsonObject &op, const QString &action)
{
    return ContentRecords::op_action(op.value(K_KIND).toString()) == action;
}

bool op_in_list(const QJsonObject &op, const QString &tab, const QString &kind)
{
    // Only the arguments are trimmed here; the stored tab was trimmed by _normalize_op when the
    // entry was queued.
    return op.value(K_TAB).toString() == tab.trimmed() &&
        ContentRecords::op_list_kind(op.value(K_KIND).toString()) == kind.trimmed();
}

// The first queued creation of this tab whose item has the local id, of either list kind.
qsizetype find_create_op(const QJsonArray &queue, const QString &tab, const QString &local_id)
{
    for (qsizetype i = 0; i < queue.size(); ++i) {
        const QJsonObject op = queue.at(i).toObject();
        if (op_is(op, QStringLiteral("create")) && op.value(K_TAB).toString() == tab.trimmed() &&
            op.value(K_LOCAL_ID).toString() == local_id)
            return i;
    }
    return -1;
}

} // namespace

// --- The two files ---------------------------------------------------------------------------

ContentFile::ContentFile(QString path) : cache_(std::make_unique<IniFileCache>(std::move(path), MAX_FILE_BYTES)) {}

ContentFile::~ContentFile() = default;

bool ContentFile::remove_file()
{
    // False covers both a file that was not there and one that could not be removed.
    return QFile::exists(path()) && QFile::remove(path());
}

QFileDevice::FileError ContentFile::_save(const IniFile &file)
{
    if (hook_)
        hook_(path());
    const QFileDevice::FileError error = cache_->save(file);
    if (error != QFileDevice::NoError)
        qCWarning(lcContent, "ContentCache: не удалось сохранить %s (код %d)", qPrintable(path()), int(error));
    return error;
}

// Does for a write made aside what _save does before its own: the hook runs here because such a
// write never passes through _save. False means the cache refuses to save over this file, and the
// hook is then not called.
bool ContentFile::_may_save_aside()
{
    if (!cache_->may_save())
        return false;
    if (hook_)
        hook_(path());
    return true;
}

// Hands the finished write to the cache, which took no part in it, so that later reads go by what
// was written. A failure is only logged here.
void ContentFile::_adopt_write(const IniFile &file, QFileDevice::FileError error)
{
    cache_->adopt_write(file, error);
    if (error != QFileDevice::NoError)
        qCWarning(lcContent, "ContentCache: не удалось сохранить %s (код %d)", qPrintable(path()), int(error));
}

ContentSnapshotFile::ContentSnapshotFile(const DataFolder &data) : ContentFile(data.file_path(FILE_NAME)) {}

// Waits for a write still under way, so that its outcome is taken over while the members it
// updates still exist.
ContentSnapshotFile::~ContentSnapshotFile()
{
    _settle_aside(true);
}

// Returns before the file is on disk. At most one such write runs at a time, hence the wait for
// the previous one. The state is held in parsed_ and aside_owner_ before the start, since read()
// answers from them while the write is pending. The task gets copies of the file and the lists and
// touches no member.
void ContentSnapshotFile::write_aside(const State &state)
{
    _settle_aside(true);
    if (!_may_save_aside()) {
        write(state); // refused as any write over an unreadable file is
        return;
    }
    IniFile file = _file();
    META_VERSION.write(file, ContentCache::FORMAT_VERSION);
    META_OWNER.write(file, state.owner);
    parsed_ = state.snapshots;
    parsed_held_ = true;
    aside_owner_ = state.owner;
    // The file's text is made there too: for a school's lists, the most of the cost.
    aside_.start(path(), [file, snapshots = state.snapshots]() mutable {
        SNAPSHOT_JSON.write(file, json_of(snapshots));
        return file;
    }, {{QString::fromLatin1(SNAPSHOT_JSON.section), QString::fromLatin1(SNAPSHOT_JSON.key)}});
}

void ContentSnapshotFile::_settle_aside(bool wait)
{
    // With `wait` false a write still running gives nothing and stays pending; with true the call
    // blocks until it ends. Each result is taken once.
    const std::optional<IniAsideWrite::Written> written = aside_.take(wait);
    if (!written)
        return;
    _adopt_write(written->file, written->error);
    // After a successful write the long JSON text can be dropped from the cached file, because
    // parsed_ already holds the same lists in parsed form.
    if (written->error == QFileDevice::NoError)
        _release(SNAPSHOT_JSON.section, SNAPSHOT_JSON.key);
    else
        parsed_held_ = false; // what the disk still holds is read again
}

bool ContentSnapshotFile::remove_file()
{
    // The order matters: a write finishing after the removal would bring the file back.
    _settle_aside(true);
    return ContentFile::remove_file();
}

ContentSnapshotFile::State ContentSnapshotFile::read()
{
    // Does not wait, so that reading stays quick during a long write; a finished one is taken over
    // here.
    _settle_aside(false);
    if (aside_.is_pending()) {
        // The file is being replaced: the state it is being replaced with.
        State state;
        state.owner = aside_owner_;
        state.snapshots = parsed_;
        return state;
    }
    const IniFile &file = _file();
    State state;
    state.owner = trimmed_of(META_OWNER.read(file));
    const QJsonValue stored = SNAPSHOT_JSON.read(file);
    if (stored.isString()) {
        // Once the text has been released it reads as empty, and parsed_ stands in for it. Text
        // that is not empty is newer than parsed_, or was never parsed, so it is parsed, held and
        // released in turn. Text that is no JSON object gives empty lists.
        if (!(parsed_held_ && stored.toString().isEmpty())) {
            const QJsonValue snapshots = parsed(stored);
            parsed_ = snapshots.isObject() ? snapshots.toObject() : QJsonObject();
            parsed_held_ = true;
            _release(SNAPSHOT_JSON.section, SNAPSHOT_JSON.key);
        }
        state.snapshots = parsed_;
        return state;
    }
    // The file holds a literal instead of text. It is read anew each time and not held in parsed_,
    // since nothing was released.
    const QJsonValue snapshots = parsed(stored);
    if (snapshots.isObject())
        state.snapshots = snapshots.toObject();
    return state;
}

QFileDevice::FileError ContentSnapshotFile::write(const State &state)
{
    // An older write made aside must land first, or it could finish later and replace this state
    // with its own.
    _settle_aside(true);
    IniFile file = _file();
    META_VERSION.write(file, ContentCache::FORMAT_VERSION);
    META_OWNER.write(file, state.owner);
    const QString text = json_of(state.snapshots);
    SNAPSHOT_JSON.write(file, text);
    const QFileDevice::FileError error = _save(file);
    // parsed_ changes only after a successful save, so a failed one does not leave this state
    // posing as what is on disk.
    if (error == QFileDevice::NoError) {
        parsed_ = state.snapshots;
        parsed_held_ = true;
        _release(SNAPSHOT_JSON.section, SNAPSHOT_JSON.key);
    }
    return error;
}

ContentQueueFile::ContentQueueFile(const DataFolder &data, Clock &clock)
    : ContentFile(data.file_path(FILE_NAME)), clock_(clock)
{
}

ContentQueueFile::State ContentQueueFile::read()
{
    const IniFile &file = _file();
    State state;
    state.owner = trimmed_of(META_OWNER.read(file));
    state.last_sync_at = integer_of(META_LAST_SYNC.read(file));
    const QJsonValue stored = QUEUE_JSON.read(file);
    const QJsonValue queue = parsed(stored);
    if (queue.isArray())
        state.queue = objects_of(queue);
    // An absent or blank entry is simply an empty queue. Without this test a new file would count
    // as damaged and be copied aside.
    const bool blank =
        stored.isNull() || stored.isUndefined() || (stored.isString() && stored.toString().trimmed().isEmpty());
    // Two signs of damage: an entry that holds something other than a list, and one that the ini
    // reader itself could not read. In both cases the returned queue is empty.
    const bool damaged = (!blank && !queue.isArray()) ||
        _is_unreadable(QString::fromLatin1(QUEUE_JSON.section), QString::fromLatin1(QUEUE_JSON.key));
    if (damaged && !damage_set_aside_) {
        // The next write would put an empty queue in its place: the changes it may hold are kept
        // beside the file first, once, and the app goes on without them.
        damage_set_aside_ = true;
        const QString copy = IniStore::set_aside(path(), clock_.utc_now());
        qCWarning(lcContent, "ContentCache: очередь изменений в %s не читается; файл сохранён как %s",
                  qUtf8Printable(path()), copy.isEmpty() ? "(копия не удалась)" : qUtf8Printable(copy));
    }
    return state;
}

QFileDevice::FileError ContentQueueFile::write(const State &state)
{
    IniFile file = _file();
    META_VERSION.write(file, ContentCache::FORMAT_VERSION);
    META_OWNER.write(file, state.owner);
    META_LAST_SYNC.write(file, QJsonValue(state.last_sync_at));
    QUEUE_JSON.write(file, json_of(state.queue));
    const QFileDevice::FileError error = _save(file);
    if (error == QFileDevice::NoError)
        damage_set_aside_ = false; // a damage found from now on is a new one
    return error;
}

// For a clock at 5000 ms, a random part of 42 and the third call on this object, the result is
// "5000042-0003". The sequence is padded to at least four digits and grows wider after 9999.
QString ContentQueueFile::_next_number()
{
    // Microseconds since the epoch: the clock gives milliseconds, the random part fills the
    // rest, so two runs that start within one millisecond still draw apart.
    const qint64 micros = clock_.utc_now().toMSecsSinceEpoch() * 1000 + QRandomGenerator::global()->bounded(1000);
    ++sequence_;
    return QStringLiteral("%1-%2").arg(micros).arg(sequence_, 4, 10, QLatin1Char('0'));
}

// Draws numbers until one is not found under `field` in the queue. The loop ends because the
// sequence moves on with every draw, even if the clock stands still.
QString ContentQueueFile::_unused(const QString &prefix, const QJsonArray &queue, const QString &field)
{
    for (;;) {
        const QString id = prefix + _next_number();
        bool taken = false;
        for (const QJsonValue &op : queue) {
            if (op.toObject().value(field).toString() == id) {
                taken = true;
                break;
            }
        }
        if (!taken)
            return id;
    }
}

QString ContentQueueFile::next_change_id(const QJsonArray &queue)
{
    return _unused(QStringLiteral("cop-"), queue, K_ID);
}

// The id a new record goes by until the server knows it. It is kept apart from the change's own
// id: this one names the record in the lists, the other names the queue entry.
QString ContentQueueFile::next_local_id(const QJsonArray &queue)
{
    return _unused(ContentCache::LOCAL_ID_PREFIX, queue, K_LOCAL_ID);
}

// --- The handle ------------------------------------------------------------------------------

ContentCache::ContentCache(ContentSnapshotFile &snapshots, ContentQueueFile &queue, Clock &clock)
    : snapshots_(snapshots), queue_(queue), clock_(clock)
{
}

// Seconds, the unit of saved_at, created_at and last_sync_at; only the id numbers are built from
// milliseconds.
qint64 ContentCache::_now() const
{
    return clock_.unix_seconds();
}

ContentCache::State ContentCache::_read()
{
    const ContentSnapshotFile::State cache = snapshots_.read();
    const ContentQueueFile::State queue = queue_.read();
    State state;
    // The lists' owner wins. With lists of "7" and a queue of "5" the state is owner "7", an empty
    // queue and a last sync of 0. A queue without an owner is accepted, and it lends its own owner
    // when the lists have none.
    state.owner = cache.owner.isEmpty() ? queue.owner : cache.owner;
    state.snapshots = cache.snapshots;
    // A queue left under another owner than the lists' (a save of one file that went through
    // while the other's failed) is not the owner's to send.
    if (queue.owner.isEmpty() || queue.owner == state.owner) {
        state.queue = queue.queue;
        state.last_sync_at = queue.last_sync_at;
    }
    if (!unsaved_owner_.isEmpty() && state.owner != unsaved_owner_) {
        // Neither shown to this account nor sent under its sign-in; the next save that goes
        // through puts this account's own state in its place.
        state = State();
        state.owner = unsaved_owner_;
    }
    // Remembered for clear_snapshots and clear_queue, which write without reading first.
    owner_ = state.owner;
    return state;
}

ContentSaved ContentCache::_write(const State &state)
{
    // The queue first: once it is on disk the change survives whatever happens next, and the
    // lists are only a view that the next merge rebuilds. A wipe that stops halfway thus
    // leaves the old owner on the lists' file, never the old queue under the new owner.
    ContentSaved saved;
    saved.queue = queue_.write({state.owner, state.last_sync_at, state.queue});
    if (!saved.change_kept())
        return saved; // lists that showed a change the queue does not hold would mislead
    // A failure here is reported in saved.cache, yet the change stays queued and the next merge
    // shows it again.
    saved.cache = snapshots_.write({state.owner, state.snapshots});
    return saved;
}

QString ContentCache::owner_id()
{
    return _read().owner;
}

// Ties the stored state to an account and wipes what another left behind. The value tells whether
// something was wiped, the saved part whether the files took it. A blank id, or the id already
// bound, writes nothing.
ContentWritten<bool> ContentCache::bind_owner(const QString &user_id)
{
    State state = _read();
    const QString id = user_id.trimmed();
    if (id.isEmpty() || id == state.owner)
        return {};
    // Data without an owner counts as foreign too, since nothing shows whose it is. Only wholly
    // empty files are taken over without a wipe.
    const bool foreign = !state.owner.isEmpty() || !state.snapshots.isEmpty() || !state.queue.isEmpty();
    if (foreign) {
        state.snapshots = QJsonObject();
        state.queue = QJsonArray();
        state.last_sync_at = 0;
    }
    // Wiped and bound in one write per file: the end state is the same, with fewer moments at
    // which a stopped process could leave the files apart.
    state.owner = id;
    ContentWritten<bool> out{foreign, _write(state)};
    if (out.saved.change_kept())
        owner_ = id;
    // If either file failed, _read goes on hiding any other owner's state behind this id. Binding
    // the same id again then returns early, and it is the next save that carries the new owner to
    // disk.
    unsaved_owner_ = out.saved.ok() ? QString() : id;
    return out;
}

QJsonArray ContentCache::snapshot(const QString &tab, const QString &kind)
{
    return objects_of(bucket_of(_read().snapshots, tab, kind).value(K_ITEMS));
}

// Unix seconds of the bucket's last write; 0 when there is none. Local changes move it as well,
// because the apply methods also go through put_bucket.
qint64 ContentCache::snapshot_at(const QString &tab, const QString &kind)
{
    return integer_of(bucket_of(_read().snapshots, tab, kind).value(K_SAVED_AT));
}

qint64 ContentCache::latest_snapshot_at(const QString &tab)
{
    const QJsonObject snapshots = _read().snapshots;
    return qMax(integer_of(bucket_of(snapshots, tab, ContentRecords::KIND_MATERIALS).value(K_SAVED_AT)),
                integer_of(bucket_of(snapshots, tab, ContentRecords::KIND_SCHEDULE).value(K_SAVED_AT)));
}

bool ContentCache::has_snapshot(const QString &tab, const QString &kind)
{
    // A list saved while empty counts as no snapshot; snapshot_at is what tells the two apart.
    return !snapshot(tab, kind).isEmpty();
}

// Replaces the whole bucket with the given list, so local changes show up again only through
// merge. Entries that are no objects are left out.
ContentSaved ContentCache::save_snapshot(const QString &tab, const QString &kind, const QJsonArray &items)
{
    State state = _read();
    put_bucket(state.snapshots, tab, kind, objects_of(items), _now());
    // Only the lists change: a queue file that cannot be saved keeps no server list from the
    // device.
    ContentSaved saved;
    saved.cache = snapshots_.write({state.owner, state.snapshots});
    return saved;
}

// Like save_snapshot but without waiting for the disk, and so without a result: a failure reaches
// only the log.
void ContentCache::save_snapshot_aside(const QString &tab, const QString &kind, const QJsonArray &items)
{
    State state = _read();
    put_bucket(state.snapshots, tab, kind, objects_of(items), _now());
    snapshots_.write_aside({state.owner, state.snapshots});
}

// Computes the list to show and writes nothing; the queue stays as it is until its changes are
// removed one by one.
QJsonArray ContentCache::merge(const QString &tab, const QString &kind, const QJsonArray &server_items)
{
    return merge_queued(queued_for_list(tab, kind), tab, server_items);
}

QJsonArray ContentCache::queued_for_list(const QString &tab, const QString &kind)
{
    QJsonArray out;
    for (const QJsonValue &value : _read().queue) {
        if (op_in_list(value.toObject(), tab, kind))
            out.append(value);
    }
    return out;
}

// Works on its arguments alone. The queue is first sorted into deletes, edits and creations, then
// the server's records are passed through in their order, and the local creations follow in queue
// order. A delete wins over an edit of the same record wherever the two stand in the queue.
QJsonArray ContentCache::merge_queued(const QJsonArray &queued, const QString &tab, const QJsonArray &server_items)
{
    QSet<QString> removed;
    QHash<QString, QJsonObject> edited;
    QHash<QString, QString> edit_kind;
    QJsonArray created;
    for (const QJsonValue &value : queued) {
        const QJsonObject op = value.toObject();
        const QString op_kind = op.value(K_KIND).toString();
        const QString action = ContentRecords::op_action(op_kind);
        const QJsonObject payload = op.value(K_PAYLOAD).toObject();
        if (action == QLatin1String("delete")) {
            const QString target = op.value(K_TARGET_ID).toString().trimmed();
            if (!target.isEmpty())
                removed.insert(target);
        } else if (action == QLatin1String("edit")) {
            const QString target = op.value(K_TARGET_ID).toString();
            if (target.isEmpty())
                continue;
            // Edits of one record pile up in queue order: {title: A, url: x} followed by {title:
            // B} shows title B and url x.
            lay_over(edited[target], payload);
            edit_kind.insert(target, op_kind);
        } else if (action == QLatin1String("create")) {
            const QString local_id = op.value(K_LOCAL_ID).toString();
            if (local_id.isEmpty())
                continue;
            QJsonObject item = payload;
            // Set after the payload is copied, so that a field of the same name in the payload
            // cannot replace the local id or the marks.
            item.insert(K_ID, local_id);
            item.insert(K_TAB, tab.trimmed());
            item.insert(K_LOCAL, true);
            item.insert(K_PENDING, true);
            item.insert(K_PENDING_KIND, op_kind);
            created.append(item);
        }
    }
    QJsonArray out;
    for (const QJsonValue &value : server_items) {
        if (!value.isObject())
            continue;
        QJsonObject item = value.toObject();
        // The list passed in may be a saved one that still carries marks. They are cleared first,
        // so that only changes still in the queue mark a record as pending.
        item.remove(K_PENDING);
        item.remove(K_PENDING_KIND);
        item.remove(K_LOCAL);
        const QString id = text_of(item.value(K_ID));
        if (removed.contains(id))
            continue;
        if (edited.contains(id)) {
            lay_over(item, edited.value(id));
            item.insert(K_PENDING, true);
            item.insert(K_PENDING_KIND, edit_kind.value(id));
        }
        out.append(item);
    }
    for (const QJsonValue &item : std::as_const(created)) {
        // A creation whose local id is also the target of a queued delete is not shown.
        if (!removed.contains(item.toObject().value(K_ID).toString()))
            out.append(item);
    }
    return out;
}

// Returns the record as it is shown, with local id and marks. The queue gets the bare payload
// instead, so the marks and the defaults filled in below stay on the device.
ContentWritten<QJsonObject> ContentCache::apply_create(const QString &tab, const QString &kind,
                                                       const QJsonObject &payload)
{
    State state = _read();
    const bool schedule = kind.trimmed() == ContentRecords::KIND_SCHEDULE;
    const QString op_kind = ContentRecords::op_kind(QStringLiteral("create"), kind.trimmed());
    QJsonObject item = payload;
    item.insert(K_ID, queue_.next_local_id(state.queue));
    item.insert(K_TAB, tab.trimmed());
    item.insert(K_LOCAL, true);
    item.insert(K_PENDING, true);
    item.insert(K_PENDING_KIND, op_kind);
    // Defaults for showing only: a material gets the local time without a zone, a lesson without a
    // status counts as "planned".
    if (!schedule) {
        item.insert(QStringLiteral("updatedAt"), clock_.local_now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    } else if (trimmed_of(item.value(QStringLiteral("status"))).isEmpty()) {
        item.insert(QStringLiteral("status"), QStringLiteral("planned"));
    }
    QJsonArray items = objects_of(bucket_of(state.snapshots, tab, kind).value(K_ITEMS));
    items.append(item);
    put_bucket(state.snapshots, tab, kind, items, _now());
    // The op has no id of its own yet; _normalize_op gives it one and trims the tab.
    _push_op(state,
             QJsonObject{{K_KIND, op_kind},
                         {K_TAB, tab},
                         {K_LOCAL_ID, item.value(K_ID)},
                         {K_PAYLOAD, payload},
                         {K_CREATED_AT, _now()}});
    return {item, _write(state)};
}

ContentWritten<bool> ContentCache::apply_edit(const QString &tab, const QString &kind, const QString &id,
                                              const QJsonObject &payload)
{
    State state = _read();
    const QString target = id.trimmed();
    if (target.isEmpty())
        return {};
    const QString op_kind = ContentRecords::op_kind(QStringLiteral("edit"), kind.trimmed());
    // The server does not know a local id, so an edit of a record still waiting to be created is
    // folded into that creation's payload. The creation keeps its id and its place, and one
    // request carries both.
    const qsizetype create = find_create_op(state.queue, tab, target);
    if (create >= 0) {
        QJsonObject op = state.queue.at(create).toObject();
        QJsonObject fields = op.value(K_PAYLOAD).toObject();
        lay_over(fields, payload);
        op.insert(K_PAYLOAD, fields);
        state.queue.replace(create, op);
    } else {
        _push_op(
            state,
            QJsonObject{
                {K_KIND, op_kind}, {K_TAB, tab}, {K_TARGET_ID, target}, {K_PAYLOAD, payload}, {K_CREATED_AT, _now()}});
    }
    QJsonArray items = objects_of(bucket_of(state.snapshots, tab, kind).value(K_ITEMS));
    for (qsizetype i = 0; i < items.size(); ++i) {
        QJsonObject item = items.at(i).toObject();
        if (text_of(item.value(K_ID)) != target)
            continue;
        lay_over(item, payload);
        item.insert(K_PENDING, true);
        item.insert(K_PENDING_KIND, op_kind);
        items.replace(i, item);
        // Only the first record with this id is altered. If the list holds none, the edit is
        // queued all the same and the result is still true.
        break;
    }
    put_bucket(state.snapshots, tab, kind, items, _now());
    return {true, _write(state)};
}

ContentWritten<bool> ContentCache::apply_delete(const QString &tab, const QString &kind, const QString &id)
{
    State state = _read();
    const QString target = id.trimmed();
    if (target.isEmpty())
        return {};
    const qsizetype create = find_create_op(state.queue, tab, target);
    // A creation still in the queue is simply taken out, and no delete is queued for a record that
    // has only a local id.
    if (create >= 0) {
        state.queue.removeAt(create);
    } else {
        QJsonArray kept;
        for (const QJsonValue &value : std::as_const(state.queue)) {
            const QJsonObject op = value.toObject();
            // Earlier edits and deletes of the record are pointless once it goes. A queue of edit
            // 12, edit 15 becomes edit 15, delete 12. Tab and list kind must match too, since a
            // material and a lesson may share an id.
            const bool same_target = !op_is(op, QStringLiteral("create")) && op_in_list(op, tab, kind) &&
                op.value(K_TARGET_ID).toString() == target;
            if (!same_target)
                kept.append(op);
        }
        state.queue = kept;
        _push_op(state,
                 QJsonObject{{K_KIND, ContentRecords::op_kind(QStringLiteral("delete"), kind.trimmed())},
                             {K_TAB, tab},
                             {K_TARGET_ID, target},
                             {K_PAYLOAD, QJsonObject()},
                             {K_CREATED_AT, _now()}});
    }
    QJsonArray items;
    for (const QJsonValue &value : objects_of(bucket_of(state.snapshots, tab, kind).value(K_ITEMS))) {
        if (text_of(value.toObject().value(K_ID)) != target)
            items.append(value);
    }
    put_bucket(state.snapshots, tab, kind, items, _now());
    return {true, _write(state)};
}

// Gives every entry the same set of trimmed fields, which is what lets the searches compare stored
// values directly. Starting from a copy keeps extra keys such as the sent mark. A missing
// created_at becomes the present time, while one that holds no number becomes 0.
QJsonObject ContentCache::_normalize_op(const QJsonObject &op, const QJsonArray &queue)
{
    QJsonObject out = op;
    QString kind = trimmed_of(op.value(K_KIND));
    if (!ContentRecords::is_op_kind(kind))
        kind = ContentRecords::OP_CREATE_MATERIAL;
    out.insert(K_KIND, kind);
    QString id = trimmed_of(op.value(K_ID));
    if (id.isEmpty())
        id = queue_.next_change_id(queue);
    out.insert(K_ID, id);
    out.insert(K_TAB, trimmed_of(op.value(K_TAB)));
    out.insert(K_LOCAL_ID, trimmed_of(op.value(K_LOCAL_ID)));
    out.insert(K_TARGET_ID, trimmed_of(op.value(K_TARGET_ID)));
    const QJsonValue payload = op.value(K_PAYLOAD);
    out.insert(K_PAYLOAD, payload.isObject() ? payload.toObject() : QJsonObject());
    const QJsonValue created = op.value(K_CREATED_AT);
    out.insert(K_CREATED_AT, created.isUndefined() || created.isNull() ? _now() : integer_of(created));
    return out;
}

void ContentCache::_push_op(State &state, const QJsonObject &op)
{
    state.queue.append(_normalize_op(op, state.queue));
    // Over the limit the oldest changes go first, and the loop also shortens a longer queue read
    // from the file. The entry just added stays last, which enqueue relies on when it reads the id
    // back.
    while (state.queue.size() > MAX_PENDING)
        state.queue.removeFirst();
}

ContentWritten<QString> ContentCache::enqueue(const QJsonObject &op)
{
    State state = _read();
    _push_op(state, op);
    const QString id = state.queue.last().toObject().value(K_ID).toString();
    return {id, _write(state)};
}

QJsonArray ContentCache::pending()
{
    return _read().queue;
}

QJsonArray ContentCache::pending_for(const QString &tab)
{
    QJsonArray out;
    for (const QJsonValue &op : _read().queue) {
        if (op.toObject().value(K_TAB).toString() == tab.trimmed())
            out.append(op);
    }
    return out;
}

int ContentCache::pending_count()
{
    return int(_read().queue.size());
}

int ContentCache::pending_count_for(const QString &tab)
{
    return int(pending_for(tab).size());
}

// The index counts in the whole queue as pending() returns it, not in the list of one tab. Outside
// that range nothing is written.
ContentSaved ContentCache::clear_pending(int index)
{
    State state = _read();
    if (index < 0 || index >= state.queue.size())
        return {};
    state.queue.removeAt(index);
    return _write(state);
}

// The value says whether the entry was found; whether its removal reached the disk is in the saved
// part.
ContentWritten<bool> ContentCache::remove_op(const QString &id)
{
    const QString wanted = id.trimmed();
    if (wanted.isEmpty())
        return {};
    State state = _read();
    for (qsizetype i = 0; i < state.queue.size(); ++i) {
        if (state.queue.at(i).toObject().value(K_ID).toString() == wanted) {
            state.queue.removeAt(i);
            return {true, _write(state)};
        }
    }
    return {};
}

ContentWritten<bool> ContentCache::remove_change(const QJsonObject &change)
{
    const ContentWritten<bool> by_id = remove_op(change.value(K_ID).toString());
    if (by_id.value)
        return by_id;
    // Entries read from the file are not normalized and may lack an id, so the fallback compares
    // whole objects. The change must then be exactly as pending() gave it, and of several equal
    // entries only the first goes.
    State state = _read();
    for (qsizetype i = 0; i < state.queue.size(); ++i) {
        if (state.queue.at(i).toObject() == change) {
            state.queue.removeAt(i);
            return {true, _write(state)};
        }
    }
    return {};
}

// Returns the queue's own entry rather than the argument, so edits folded into it since the
// caller's copy was taken are included. An id that is blank or no longer queued gives an empty
// result.
ContentWritten<QJsonObject> ContentCache::mark_sent(const QJsonObject &change)
{
    const QString wanted = change.value(K_ID).toString().trimmed();
    if (wanted.isEmpty())
        return {};
    State state = _read();
    for (qsizetype i = 0; i < state.queue.size(); ++i) {
        QJsonObject op = state.queue.at(i).toObject();
        if (op.value(K_ID).toString() != wanted)
            continue;
        // A second try finds the mark already set and needs no further write.
        if (op.value(ContentApi::SENT_MARK).toBool())
            return {op, {}};
        op.insert(ContentApi::SENT_MARK, true);
        state.queue.replace(i, op);
        return {op, _write(state)};
    }
    return {};
}

ContentSaved ContentCache::mark_synced()
{
    State state = _read();
    state.last_sync_at = _now();
    return _write(state);
}

qint64 ContentCache::last_sync_at()
{
    return _read().last_sync_at;
}

// Each half writes one file and fills in one half of the result, so a failure of the first does
// not keep the second from being tried.
ContentSaved ContentCache::clear()
{
    ContentSaved saved = clear_snapshots();
    saved.queue = clear_queue().queue;
    return saved;
}

ContentSaved ContentCache::clear_snapshots()
{
    ContentSaved saved;
    // Written under the owner last seen by _read or bind_owner, so clearing empties the lists but
    // keeps them tied to that account.
    saved.cache = snapshots_.write({owner_, QJsonObject()});
    return saved;
}

ContentSaved ContentCache::clear_queue()
{
    ContentSaved saved;
    // The time of the last sync lives in this file and goes back to 0 with the queue.
    saved.queue = queue_.write({owner_, 0, QJsonArray()});
    return saved;
}
