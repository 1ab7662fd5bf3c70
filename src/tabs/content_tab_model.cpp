#include "tabs/content_tab_model.h"

#include "platform/clock.h"
#include "services/api_client.h"
#include "tabs/content_api.h"
#include "tabs/content_tab_rules.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QtConcurrent>

#include <chrono>

ContentTabModel::ContentTabModel(QString tab_key, QString peer_field, ContentModelContext context, QObject *parent)
    : QObject(parent),
      tab_(std::move(tab_key)),
      peer_field_(std::move(peer_field)),
      context_(std::move(context)),
      route_(&context_.api, context_.hook),
      cache_(context_.cache())
{
    // The cache is bound to the user by the first load, which start() begins at once.
    // The peer is fixed for the section's life.
    peer_id_ = ContentTabRules::peer_id(context_.logged_in(), context_.role(), context_.user(), peer_field_);
    connect(&context_.api, &ApiClient::health_changed, this, [this](bool online) { _on_health(online); });
}

void ContentTabModel::set_presence(std::function<bool()> shown, std::function<bool()> present)
{
    shown_ = std::move(shown);
    present_ = std::move(present);
}

bool ContentTabModel::can_edit() const
{
    return ContentTabRules::can_edit(context_.logged_in(), context_.role());
}

bool ContentTabModel::is_student() const
{
    return context_.role() == QLatin1String("student");
}

bool ContentTabModel::online() const
{
    return context_.api.health_online();
}

QDateTime ContentTabModel::local_now() const
{
    return context_.clock.local_now();
}

void ContentTabModel::start()
{
    if (context_.logged_in()) {
        show_guest(false);
        load();
    } else {
        show_guest(true);
    }
}

// --- triggers ------------------------------------------------------------------------------

bool ContentTabModel::_has_pending()
{
    return cache_.pending_count_for(tab_) > 0;
}

void ContentTabModel::became_visible()
{
    if (loading_ || syncing_)
        return;
    if (context_.logged_in() && online() && _has_pending())
        sync_pending();
    else
        load();
}

void ContentTabModel::_on_health(bool is_online)
{
    if (!_present())
        return;
    emit connection_changed();
    if (!is_online || loading_ || syncing_)
        return;
    // A hidden section still sends what it queued; only the visible one reloads, and a load
    // with nobody signed in any more turns the section to its guest state.
    if (context_.logged_in() && _has_pending())
        sync_pending();
    else if (_shown())
        load();
}

QCoro::Task<> ContentTabModel::refresh()
{
    if (!context_.logged_in()) {
        show_guest(true);
        co_return;
    }
    if (loading_ || syncing_)
        co_return;
    if (!online()) {
        QPointer<ContentTabModel> self(this);
        co_await context_.api.check_health();
        if (!self || !_present())
            co_return;
        // The check's own report may have started a load or a replay meanwhile.
        if (loading_ || syncing_)
            co_return;
    }
    if (online() && _has_pending())
        co_await sync_pending();
    else
        co_await load();
}

// --- states --------------------------------------------------------------------------------

void ContentTabModel::show_guest(bool guest)
{
    guest_ = guest;
    if (guest)
        _set_status(QString());
    emit guest_changed();
}

void ContentTabModel::_bind_cache_owner()
{
    const QString id = ContentTabRules::owner_id(context_.user());
    if (!id.isEmpty())
        cache_.bind_owner(id);
}

void ContentTabModel::_set_status(const QString &text, bool spinner)
{
    if (text == status_ && spinner == spinner_)
        return;
    status_ = text;
    spinner_ = spinner;
    emit status_changed();
}

void ContentTabModel::_set_loading(bool loading)
{
    loading_ = loading;
    emit busy_changed();
}

void ContentTabModel::_set_lists(ListMode mode)
{
    mode_ = mode;
    emit lists_changed();
}

// --- loading -------------------------------------------------------------------------------

namespace {

// A server's list with the queue laid over it, and whether that differs from the list shown.
struct Applied {
    QJsonArray items;
    bool changed = true;
};

Applied apply_queued(const QJsonArray &queued, const QString &tab, const QJsonArray &server_items,
                     const QJsonArray &shown)
{
    // Items as shown are taken from the list shown, shared, so that the rows see at a glance
    // which of them changed.
    Applied out;
    const QJsonArray merged = ContentCache::merge_queued(queued, tab, server_items);
    out.changed = merged.size() != shown.size();
    for (qsizetype i = 0; i < merged.size(); ++i) {
        const QJsonValue item = merged.at(i);
        if (i < shown.size() && shown.at(i) == item) {
            out.items.append(shown.at(i));
        } else {
            out.items.append(item);
            out.changed = true;
        }
    }
    if (!out.changed)
        out.items = shown;
    return out;
}

// Lists of this many items are merged, compared and written on a worker: at thousands of
// items each of these takes longer than a frame.
constexpr qsizetype ASIDE_FROM_ITEMS = 200;

// The arrays are shared copies, read there and written nowhere.
QCoro::Task<Applied> apply_queued_aside(QJsonArray queued, QString tab, QJsonArray server_items, QJsonArray shown)
{
    if (server_items.size() < ASIDE_FROM_ITEMS)
        co_return apply_queued(queued, tab, server_items, shown);
    QFuture<Applied> applying = QtConcurrent::run(apply_queued, queued, tab, server_items, shown);
    co_return co_await applying;
}

} // namespace

QCoro::Task<> ContentTabModel::load()
{
    if (!context_.logged_in()) {
        show_guest(true);
        co_return;
    }
    _bind_cache_owner();
    show_guest(false);
    if (loading_)
        co_return;
    const int generation = ++load_generation_;
    _set_loading(true);
    emit connection_changed();
    const bool had_cache = _render_from_cache();
    if (online()) {
        if (!had_cache)
            _set_lists(ListMode::Placeholders);
        _set_status(STATUS_LOADING, true);
        QPointer<ContentTabModel> self(this);
        co_await _fetch_lists();
        if (!self || generation != load_generation_)
            co_return;
        if (!_present()) {
            // Taken out of the tree: nothing is drawn, but a later return may load again.
            _set_loading(false);
            co_return;
        }
    } else {
        if (!had_cache)
            _set_lists(ListMode::Offline);
        _set_status(STATUS_OFFLINE);
    }
    _set_loading(false);
}

bool ContentTabModel::_render_from_cache()
{
    materials_error_.clear();
    schedule_error_.clear();
    materials_ = cache_.snapshot(tab_, ContentRecords::KIND_MATERIALS);
    schedule_ = cache_.snapshot(tab_, ContentRecords::KIND_SCHEDULE);
    if (materials_.isEmpty() && schedule_.isEmpty())
        return false;
    _set_lists();
    return true;
}

QCoro::Task<> ContentTabModel::_fetch_lists()
{
    QPointer<ContentTabModel> self(this);
    const int generation = load_generation_;
    const ApiRoute route = route_;
    const QString tab = tab_;
    for (const QString &kind : {ContentRecords::KIND_MATERIALS, ContentRecords::KIND_SCHEDULE}) {
        const bool materials = kind == ContentRecords::KIND_MATERIALS;
        // Held in a named local: the request's task lives through the wait.
        QCoro::Task<ApiOutcome> request = route.send(ContentApi::list_call(kind, tab));
        const ApiOutcome outcome = co_await std::move(request);
        if (!self || !_present() || generation != load_generation_)
            co_return;
        QJsonArray &list = materials ? materials_ : schedule_;
        QString &error = materials ? materials_error_ : schedule_error_;
        // A 2xx reply that holds no list (an error page, `null`, a list of something else) is a
        // failed load: what the device holds stays as it is.
        const std::optional<QJsonArray> read = outcome.ok
            ? ContentReplies::read_items(outcome, materials ? QStringLiteral("materials") : QStringLiteral("items"))
            : std::nullopt;
        if (read) {
            const QJsonArray queued = cache_.queued_for_list(tab, kind);
            const QJsonArray shown = list;
            QCoro::Task<Applied> applying = apply_queued_aside(queued, tab, *read, shown);
            Applied applied = co_await std::move(applying);
            if (!self || !_present() || generation != load_generation_)
                co_return;
            // A change made or sent meanwhile is laid over the list as it stands now.
            if (cache_.queued_for_list(tab, kind) != queued || list != shown)
                applied = apply_queued(cache_.queued_for_list(tab, kind), tab, *read, list);
            // A list as the device already holds it (read by this load) is not written again:
            // every health report reloads, and a school's lists are megabytes. It stays the very
            // list shown, so that the rows see at once that nothing changed.
            if (applied.changed) {
                if (applied.items.size() < ASIDE_FROM_ITEMS)
                    cache_.save_snapshot(tab, kind, applied.items);
                else
                    cache_.save_snapshot_aside(tab, kind, applied.items);
                list = applied.items;
            }
            error.clear();
        } else {
            error = ContentReplies::error_text(outcome.ok ? record_missing(outcome).error : outcome.error);
            if (list.isEmpty())
                list = cache_.snapshot(tab, kind);
        }
    }
    _set_lists();
    emit connection_changed();
    _set_status(QString());
}

void ContentTabModel::_after_local_change()
{
    materials_ = cache_.snapshot(tab_, ContentRecords::KIND_MATERIALS);
    schedule_ = cache_.snapshot(tab_, ContentRecords::KIND_SCHEDULE);
    materials_error_.clear();
    schedule_error_.clear();
    _set_lists();
    emit connection_changed();
    _set_status(STATUS_KEPT);
    if (_shown())
        emit toast(ToastKind::Warning, STATUS_KEPT);
}

// --- forms ---------------------------------------------------------------------------------

ContentWritten<bool> ContentTabModel::_keep(const ContentChange &change)
{
    const QString kind = change.material ? ContentRecords::KIND_MATERIALS : ContentRecords::KIND_SCHEDULE;
    if (change.remove)
        return cache_.apply_delete(tab_, kind, change.id);
    if (change.editing && !change.id.isEmpty())
        return cache_.apply_edit(
            tab_, kind, change.id,
            ContentTabRules::edit_payload(change.payload,
                                          change.material ? QStringLiteral("url") : QStringLiteral("place")));
    const ContentWritten<QJsonObject> created = cache_.apply_create(tab_, kind, change.payload);
    return {!created.value.isEmpty(), created.saved};
}

QCoro::Task<ContentTabModel::SaveResult> ContentTabModel::save(ContentChange change, std::function<bool()> still_open)
{
    // An item made offline is known only to the queue: its changes fold into its creation.
    const bool local_item = change.id.startsWith(ContentCache::LOCAL_ID_PREFIX);
    bool called = false;
    ApiOutcome outcome;
    if (online() && !local_item) {
        called = true;
        ApiCall call;
        if (change.remove)
            call = ContentApi::delete_call(change.material, change.id);
        else if (change.editing)
            call = ContentApi::edit_call(change.material, change.id, change.payload);
        else
            call = ContentApi::create_call(change.material, tab_, change.payload);
        QPointer<ContentTabModel> self(this);
        const ApiRoute route = route_;
        QCoro::Task<ApiOutcome> request = route.send(std::move(call));
        outcome = co_await std::move(request);
        if (!self || !_present())
            co_return SaveResult{};
        if (!still_open || !still_open()) {
            if (!outcome.ok && !ContentReplies::is_retryable(outcome) && _shown())
                emit toast(ToastKind::Error, ContentReplies::error_text(outcome.error));
            co_return SaveResult{};
        }
    }
    if (called && outcome.ok) {
        QString done;
        if (change.remove)
            done = change.material ? QStringLiteral("Материал удалён") : QStringLiteral("Занятие удалено");
        else
            done = change.material ? QStringLiteral("Материал сохранён") : QStringLiteral("Занятие сохранено");
        emit toast(ToastKind::Success, done);
        load();
        co_return SaveResult{SaveEnd::Saved, QString()};
    }
    if (!called || ContentReplies::is_retryable(outcome)) {
        const ContentWritten<bool> kept = _keep(change);
        // A change the queue's file did not take is nowhere but in the form: it says so and
        // stays open with it, rather than tell of a send that will never come.
        if (!kept.saved.change_kept())
            co_return SaveResult{SaveEnd::Failed, ContentTabRules::not_kept_text(int(kept.saved.queue))};
        _after_local_change();
        // An item made offline is known only to the queue, even while the server is online:
        // its change goes at once rather than at the next health report.
        if (local_item && online() && !loading_ && !syncing_)
            sync_pending();
        co_return SaveResult{SaveEnd::Kept, QString()};
    }
    co_return SaveResult{SaveEnd::Failed, ContentReplies::error_text(outcome.error)};
}

// --- replay --------------------------------------------------------------------------------

QCoro::Task<> ContentTabModel::sync_pending()
{
    if (syncing_)
        co_return;
    if (!online() || !_has_pending()) {
        emit connection_changed();
        co_return;
    }
    syncing_ = true;
    emit busy_changed();
    emit connection_changed();
    // The run keeps its own handles: what the server accepted leaves the queue even when the
    // section is freed while the reply is on its way, so it is never sent twice.
    ContentCache cache = cache_;
    const ApiRoute route = route_;
    const QString tab = tab_;
    QPointer<ContentTabModel> self(this);
    int sent = 0;
    int dropped = 0;
    bool stopped = false;
    for (int step = 0; step < ContentTabRules::SYNC_MAX_STEPS; ++step) {
        QJsonObject change;
        for (const QJsonValue &value : cache.pending_for(tab)) {
            change = value.toObject();
            break;
        }
        if (change.isEmpty())
            break;
        QCoro::Task<ApiOutcome> replay = ContentApi::replay_with(route, cache, change, tab);
        const ApiOutcome outcome = co_await std::move(replay);
        const bool settled = outcome.ok || ContentReplies::is_drop(outcome);
        // A change that could not be taken out of the queue (its removal not saved) would be
        // the head again at the next step: the run ends after it rather than send it twice.
        bool left_queue = false;
        if (settled) {
            const ContentWritten<bool> removed = cache.remove_change(change);
            left_queue = removed.value && removed.saved.change_kept();
        }
        if (!self)
            co_return;
        if (!_present()) {
            syncing_ = false;
            emit busy_changed();
            co_return;
        }
        if (outcome.ok) {
            ++sent;
        } else if (settled) {
            ++dropped;
            if (_shown())
                emit toast(ToastKind::Warning,
                           ContentTabRules::dropped_change_text(change, QJsonValue(outcome.error.to_json())));
        } else {
            stopped = true;
            break;
        }
        if (!left_queue) {
            stopped = true;
            break;
        }
    }
    syncing_ = false;
    emit busy_changed();
    if (!_has_pending())
        cache_.mark_synced();
    if (sent > 0)
        emit toast(ToastKind::Success, QStringLiteral("Изменения отправлены: %1").arg(sent));
    if (stopped)
        emit toast(ToastKind::Warning, QStringLiteral("Часть изменений не отправилась — повторим позже"));
    emit connection_changed();
    if (sent > 0 || dropped > 0) {
        co_await load();
    } else {
        materials_ = cache_.snapshot(tab, ContentRecords::KIND_MATERIALS);
        schedule_ = cache_.snapshot(tab, ContentRecords::KIND_SCHEDULE);
        _set_lists();
        emit connection_changed();
    }
}
