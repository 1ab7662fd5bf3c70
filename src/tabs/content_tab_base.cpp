#include "tabs/content_tab_base.h"

#include "app/screen_registry.h"
#include "platform/clock.h"
#include "platform/system_services.h"
#include "schedule/schedule_panel.h"
#include "services/api_client.h"
#include "services/app_services.h"
#include "services/session.h"
#include "services/toast_sink.h"
#include "tabs/content_api.h"
#include "tabs/content_tab_rules.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

const QString STATUS_LOADING = QStringLiteral("Загрузка материалов и расписания…");
const QString STATUS_OFFLINE = QStringLiteral("Нет связи — показаны сохранённые данные");
const QString STATUS_KEPT = QStringLiteral("Сохранено — изменения появятся при подключении");

} // namespace

ContentContext ContentContext::of(ScreenContext &screen)
{
    AppServices *services = &screen.services;
    Session *session = &services->session();
    ToastSink *toasts = &screen.toasts;
    return ContentContext{services->api(),
                          services->clock(),
                          screen.toasts,
                          services->system(),
                          [services] {
                              return ContentCache(services->content_snapshots(), services->content_queue(),
                                                  services->clock());
                          },
                          [session] { return session->is_logged_in(); },
                          [session] { return session->user(); },
                          [session] { return session->role(); },
                          [services, toasts](QWidget *host) -> SchedulePanel * {
                              return SchedulePanel::make_for_app(*services, toasts, host);
                          }};
}

ContentTabBase::ContentTabBase(ContentSectionHooks hooks, ContentContext context, QWidget *parent)
    : QWidget(parent), hooks_(std::move(hooks)), context_(std::move(context)), cache_(context_.cache())
{
    setObjectName(QStringLiteral("ContentTab_") + hooks_.tab_key);
    UIKit::apply_theme(this);
    _bind_cache_owner();
    frame_ = ContentTabView::build_frame(
        this,
        ContentTabView::Texts{hooks_.screen_title, hooks_.screen_subtitle, hooks_.chat_button_text,
                              hooks_.materials_section_subtitle, hooks_.schedule_section_subtitle});
    connect(frame_.refresh, &QPushButton::clicked, this, &ContentTabBase::refresh);
    connect(frame_.chat, &QPushButton::clicked, this, &ContentTabBase::request_chat);
    connect(frame_.schedule, &QPushButton::clicked, this, &ContentTabBase::open_schedule);
    connect(frame_.add_material, &QPushButton::clicked, this, [this] { open_material_form(); });
    connect(frame_.add_lesson, &QPushButton::clicked, this, [this] { open_lesson_form(); });
    connect(frame_.login, &QPushButton::clicked, this, &ContentTabBase::open_login_requested);

    // The peer and the chat button are fixed for the screen's life.
    peer_id_ = ContentTabRules::peer_id(context_.logged_in(), context_.role(), context_.user(), hooks_.peer_field);
    frame_.chat->setVisible(!peer_id_.isEmpty());
    frame_.status_spinner->hide();
    _set_status(QString());
    _update_staff_row();
    _update_offline_row();
    connect(&context_.api, &ApiClient::health_changed, this, [this](bool online) { _on_health(online); });
    if (context_.logged_in()) {
        _show_guest_state(false);
        load_data();
    } else {
        _show_guest_state(true);
    }
}

ContentTabBase::~ContentTabBase() = default;

bool ContentTabBase::can_edit_content() const
{
    return ContentTabRules::can_edit(context_.logged_in(), context_.role());
}

QString ContentTabBase::status_text() const
{
    return frame_.status->text();
}

// --- triggers ------------------------------------------------------------------------------

bool ContentTabBase::_is_shown() const
{
    if (!isVisible())
        return false;
    const auto *stack = qobject_cast<const QStackedWidget *>(parentWidget());
    return !stack || stack->currentWidget() == this;
}

bool ContentTabBase::_has_pending()
{
    return cache_.pending_count_for(hooks_.tab_key) > 0;
}

void ContentTabBase::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous() && _is_shown())
        _on_became_visible();
}

void ContentTabBase::_on_became_visible()
{
    if (loading_ || syncing_)
        return;
    if (context_.logged_in() && context_.api.health_online() && _has_pending())
        sync_pending();
    else
        load_data();
}

void ContentTabBase::_on_health(bool online)
{
    if (!_in_tree())
        return;
    _update_offline_row();
    if (!online || loading_ || syncing_)
        return;
    // A hidden section still sends what it queued; only the visible one reloads, and a load
    // with nobody signed in any more turns the section to its guest state.
    if (context_.logged_in() && _has_pending())
        sync_pending();
    else if (_is_shown())
        load_data();
}

void ContentTabBase::refresh()
{
    refresh_now();
}

QCoro::Task<> ContentTabBase::refresh_now()
{
    if (!context_.logged_in()) {
        _show_guest_state(true);
        co_return;
    }
    if (loading_ || syncing_)
        co_return;
    if (!context_.api.health_online()) {
        QPointer<ContentTabBase> self(this);
        co_await context_.api.check_health();
        if (!self || !_in_tree())
            co_return;
        // The check's own report may have started a load or a replay meanwhile.
        if (loading_ || syncing_)
            co_return;
    }
    if (context_.api.health_online() && _has_pending())
        co_await sync_pending();
    else
        co_await load_data();
}

// --- chat and schedule ---------------------------------------------------------------------

void ContentTabBase::request_chat()
{
    if (peer_id_.isEmpty()) {
        context_.toasts.show(ToastKind::Warning, QStringLiteral("Преподаватель не закреплён"));
        return;
    }
    emit chat_requested(peer_id_);
}

void ContentTabBase::open_schedule()
{
    if (!context_.logged_in()) {
        context_.toasts.show(ToastKind::Warning, QStringLiteral("Войдите, чтобы открыть расписание"));
        return;
    }
    if (!panel_) {
        SchedulePanel *panel = context_.make_panel ? context_.make_panel(this) : nullptr;
        if (!panel) {
            context_.toasts.show(ToastKind::Warning, QStringLiteral("Модуль «Расписание и запись» недоступен"));
            return;
        }
        panel->setParent(this);
        panel->setObjectName(QStringLiteral("SchedulePanel"));
        connect(panel, &SchedulePanel::closed, this, [this] {
            if (panel_)
                panel_->hide();
            frame_.content->setEnabled(!modal_.layer);
        });
        panel_ = panel;
    }
    panel_->setGeometry(rect());
    panel_->show();
    panel_->raise();
    // The panel covers the section: what it keeps from a tap, it keeps from the keys.
    frame_.content->setEnabled(false);
    if (context_.role() == QLatin1String("student"))
        panel_->open_for_student();
    else
        panel_->open_for_teacher();
}

// --- states --------------------------------------------------------------------------------

void ContentTabBase::_show_guest_state(bool guest)
{
    guest_ = guest;
    frame_.guest_box->setVisible(guest);
    frame_.lists->setVisible(!guest);
    _update_staff_row();
    if (guest) {
        _set_status(QString());
        close_modal();
    }
}

void ContentTabBase::_update_staff_row()
{
    frame_.staff_row->setVisible(!guest_ && can_edit_content());
}

void ContentTabBase::_update_offline_row()
{
    frame_.offline->setVisible(!context_.api.health_online());
}

void ContentTabBase::_bind_cache_owner()
{
    const QString id = ContentTabRules::owner_id(context_.user());
    if (!id.isEmpty())
        cache_.bind_owner(id);
}

void ContentTabBase::_set_status(const QString &text, bool spinner)
{
    const bool changed = text != frame_.status->text();
    frame_.status->setText(text);
    frame_.status->parentWidget()->setVisible(!text.isEmpty() || spinner);
    frame_.status_spinner->setVisible(spinner);
    // Text the user must read comes into view when it changes. The loading line is not such
    // text: every health report brings it back, and the reader stays where they are.
    if (changed && !text.isEmpty() && !spinner && isVisible()) {
        const QPointer<QLabel> status = frame_.status;
        // Once the lists just redrawn have their places, so that the line is where it is shown.
        QTimer::singleShot(0, this, [this, status] {
            if (!status || !status->isVisible() || status->text().isEmpty())
                return;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            frame_.scroll->ensureWidgetVisible(status);
        });
    }
}

// --- loading -------------------------------------------------------------------------------

QCoro::Task<> ContentTabBase::load_data()
{
    if (!context_.logged_in()) {
        _show_guest_state(true);
        co_return;
    }
    _bind_cache_owner();
    _show_guest_state(false);
    if (loading_)
        co_return;
    loading_ = true;
    const int generation = ++load_generation_;
    _update_staff_row();
    _update_offline_row();
    frame_.refresh->setEnabled(false);
    const bool had_cache = _render_from_cache();
    if (context_.api.health_online()) {
        if (!had_cache)
            _draw_lists(ListMode::Placeholders);
        _set_status(STATUS_LOADING, true);
        QPointer<ContentTabBase> self(this);
        co_await _fetch_lists();
        if (!self || generation != load_generation_)
            co_return;
        if (!_in_tree()) {
            // Taken out of the tree: nothing is drawn, but a later return may load again.
            loading_ = false;
            co_return;
        }
    } else {
        if (!had_cache)
            _draw_lists(ListMode::Offline);
        _set_status(STATUS_OFFLINE);
    }
    loading_ = false;
    frame_.refresh->setEnabled(true);
}

bool ContentTabBase::_render_from_cache()
{
    materials_error_.clear();
    schedule_error_.clear();
    materials_ = cache_.snapshot(hooks_.tab_key, ContentRecords::KIND_MATERIALS);
    schedule_ = cache_.snapshot(hooks_.tab_key, ContentRecords::KIND_SCHEDULE);
    if (materials_.isEmpty() && schedule_.isEmpty())
        return false;
    _draw_lists();
    return true;
}

QCoro::Task<> ContentTabBase::_fetch_lists()
{
    QPointer<ContentTabBase> self(this);
    const int generation = load_generation_;
    ContentApi content(context_.api);
    const QString tab = hooks_.tab_key;
    for (bool materials : {true, false}) {
        // Each request awaited on its own: a task chosen inside a conditional expression does
        // not live through the wait with this compiler.
        ApiOutcome outcome;
        if (materials)
            outcome = co_await content.list_materials(tab);
        else
            outcome = co_await content.list_schedule(tab);
        if (!self || !_in_tree() || generation != load_generation_)
            co_return;
        const QString kind = materials ? ContentRecords::KIND_MATERIALS : ContentRecords::KIND_SCHEDULE;
        QJsonArray &list = materials ? materials_ : schedule_;
        QString &error = materials ? materials_error_ : schedule_error_;
        if (outcome.ok) {
            const QJsonArray items = ContentReplies::extract_items(
                outcome.data, materials ? QStringLiteral("materials") : QStringLiteral("items"));
            const QJsonArray merged = cache_.merge(tab, kind, items);
            cache_.save_snapshot(tab, kind, merged);
            list = merged;
            error.clear();
        } else {
            error = ContentReplies::error_text(outcome.error);
            if (list.isEmpty())
                list = cache_.snapshot(tab, kind);
        }
    }
    _draw_lists();
    _update_offline_row();
    _set_status(QString());
}

void ContentTabBase::_draw_lists(ListMode mode)
{
    _draw_list(true, mode);
    _draw_list(false, mode);
}

void ContentTabBase::_draw_list(bool materials, ListMode mode)
{
    QWidget *column = materials ? frame_.materials : frame_.schedule_list;
    ContentTabView::clear(column);
    QBoxLayout *layout = UIKit::box_layout(column);
    const QJsonArray &list = materials ? materials_ : schedule_;
    const QString &error = materials ? materials_error_ : schedule_error_;
    QList<QJsonObject> items;
    for (const QJsonValue &value : list) {
        if (value.isObject())
            items << value.toObject();
    }
    const QString empty_text =
        materials ? QStringLiteral("Материалов пока нет") : QStringLiteral("Ближайших занятий нет");
    if (items.isEmpty()) {
        QPointer<ContentTabBase> self(this);
        if (!error.isEmpty()) {
            layout->addWidget(ContentTabView::list_state(
                QStringLiteral("!"), error, QStringLiteral("Проверьте соединение и обновите список"), true, [self] {
                    if (self)
                        self->refresh();
                }));
        } else if (mode == ListMode::Placeholders) {
            layout->addWidget(UIKit::skeleton_list(2, materials ? 72 : 64));
        } else if (mode == ListMode::Offline) {
            layout->addWidget(ContentTabView::list_state(
                QStringLiteral("○"), empty_text, QStringLiteral("Данные появятся после подключения к серверу"), false));
        } else {
            const QString hint = materials ? QStringLiteral("Инструктор ещё не опубликовал материалы")
                                           : QStringLiteral("Как только появится запись — она отобразится здесь");
            layout->addWidget(ContentTabView::list_state(QStringLiteral("○"), empty_text, hint, false));
        }
        return;
    }
    const bool editable = can_edit_content() && !guest_;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject item = items.at(i);
        ContentTabView::CardActions actions;
        actions.can_edit = editable;
        if (materials) {
            actions.edit = [this, item] { open_material_form(item); };
            actions.remove = [this, item] { open_delete_material(item); };
            const QString url = UIKit::text_of(item.value(QStringLiteral("url"))).trimmed();
            if (!url.isEmpty())
                actions.open_link = [this, url] { _open_link(url); };
        } else {
            actions.edit = [this, item] { open_lesson_form(item); };
            actions.remove = [this, item] { open_delete_lesson(item); };
        }
        KitPanel *card =
            materials ? ContentTabView::material_card(item, actions) : ContentTabView::schedule_card(item, actions);
        layout->addWidget(card);
        UIKit::animate_in(card, std::min(0.05 * double(i), 0.4));
    }
}

void ContentTabBase::_open_link(const QString &url)
{
    if (!ContentTabRules::openable_link(url)) {
        context_.toasts.show(ToastKind::Warning,
                             QStringLiteral("Ссылка не открывается: нужен адрес http:// или https://"));
        return;
    }
    context_.system.open_url(QUrl(url.trimmed(), QUrl::StrictMode));
}

void ContentTabBase::_after_local_change()
{
    materials_ = cache_.snapshot(hooks_.tab_key, ContentRecords::KIND_MATERIALS);
    schedule_ = cache_.snapshot(hooks_.tab_key, ContentRecords::KIND_SCHEDULE);
    materials_error_.clear();
    schedule_error_.clear();
    _draw_lists();
    _update_offline_row();
    _set_status(STATUS_KEPT);
    if (_is_shown())
        context_.toasts.show(ToastKind::Warning, STATUS_KEPT);
}

// --- replay --------------------------------------------------------------------------------

QCoro::Task<> ContentTabBase::sync_pending()
{
    if (syncing_)
        co_return;
    if (!context_.api.health_online() || !_has_pending()) {
        _update_offline_row();
        co_return;
    }
    syncing_ = true;
    _update_offline_row();
    // The run keeps its own handles: what the server accepted leaves the queue even when the
    // section is freed while the reply is on its way, so it is never sent twice.
    ContentCache cache = cache_;
    ContentApi content(context_.api);
    const QString tab = hooks_.tab_key;
    QPointer<ContentTabBase> self(this);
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
        const ApiOutcome outcome = co_await content.replay_change(cache, change, tab);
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
        if (!_in_tree()) {
            syncing_ = false;
            co_return;
        }
        if (outcome.ok) {
            ++sent;
        } else if (settled) {
            ++dropped;
            if (_is_shown())
                context_.toasts.show(ToastKind::Warning,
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
    if (!_has_pending())
        cache_.mark_synced();
    if (sent > 0)
        context_.toasts.show(ToastKind::Success, QStringLiteral("Изменения отправлены: %1").arg(sent));
    if (stopped)
        context_.toasts.show(ToastKind::Warning, QStringLiteral("Часть изменений не отправилась — повторим позже"));
    _update_offline_row();
    if (sent > 0 || dropped > 0) {
        co_await load_data();
    } else {
        materials_ = cache_.snapshot(tab, ContentRecords::KIND_MATERIALS);
        schedule_ = cache_.snapshot(tab, ContentRecords::KIND_SCHEDULE);
        _draw_lists();
        _update_offline_row();
    }
}

// --- geometry and keys ---------------------------------------------------------------------

void ContentTabBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (modal_.layer)
        modal_.layer->setGeometry(rect());
    if (panel_)
        panel_->setGeometry(rect());
}
