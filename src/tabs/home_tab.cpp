/*
 * Fills the dashboard widget from six API reads made one after another, then has HomeTabRules turn
 * the replies into entries and texts and HomeTabView into rows and cards. Showing the page, the
 * refresh button, a pull and a regained connection all lead to _load, and loading_ lets one run go
 * at a time. The slot and schedule replies stay in last_slots_ and last_schedule_, which feed both
 * the upcoming list and the text export. The widget may be destroyed while a request is out, so a
 * coroutine that goes on to use it holds a QPointer and tests it after the await.
 */
#include "tabs/home_tab.h"

#include "chat/chat_unread.h"
#include "platform/clock.h"
#include "services/api_client.h"
#include "services/app_services.h"
#include "services/config.h"
#include "services/session.h"
#include "services/toast_sink.h"
#include "tabs/content_api.h"
#include "tabs/home_tab_rules.h"
#include "tabs/home_tab_view.h"
#include "ui/kit_widgets.h"
#include "ui/pull_to_refresh.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>

#include <algorithm>

namespace {

// Paired by index with the frame's action buttons in the constructor, so moving or adding a button
// there needs the same change here; a button beyond the fourth would read past the end of this
// list.
const QStringList kTabKeys = {QStringLiteral("slots"), QStringLiteral("tickets"), QStringLiteral("chat"),
                              QStringLiteral("help")};

} // namespace

HomeTab::HomeTab(HomeContext context, QWidget *parent) : QWidget(parent), context_(std::move(context))
{
    setObjectName(QStringLiteral("HomeTab"));
    UIKit::apply_theme(this);
    const HomeTabView::Frame frame = HomeTabView::build_frame(this);
    summary_ = frame.summary;
    refresh_ = frame.refresh;
    download_ = frame.download;
    status_ = frame.status;
    scroll_ = frame.scroll;
    upcoming_ = frame.upcoming;
    materials_ = frame.materials;
    for (qsizetype i = 0; i < frame.actions.size(); ++i) {
        const QString key = kTabKeys.at(i);
        connect(frame.actions.at(i), &QPushButton::clicked, this, [this, key] { emit open_tab_requested(key); });
    }
    connect(refresh_, &QPushButton::clicked, this, &HomeTab::refresh);
    connect(download_, &QPushButton::clicked, this, [this] { download_schedule(); });
    // The pull callback is held by the scroll area's helper, so it reaches the section through a
    // guarded pointer and does nothing once the section is gone.
    QPointer<HomeTab> self(this);
    UIKit::attach_pull_to_refresh(scroll_, frame.content, [self]() {
        if (!self)
            return;
        PullToRefresh *pull = UIKit::pull_refresh_of(self->scroll_);
        const int count = pull ? pull->refresh_count() : 0;
        // A pull during a running load starts no second one: its indicator is finished at once,
        // and the fresh data comes with the load already under way.
        if (self->loading_) {
            if (pull)
                pull->finish(count);
            return;
        }
        // The lambda captures nothing and takes its state as parameters: these are copied into the
        // coroutine's frame, while captures would die with the temporary lambda at the first
        // suspension. The count is the one read before the load, so a pull made meanwhile cannot
        // change what finish is given.
        [](QPointer<HomeTab> tab, int count) -> QCoro::Task<> {
            co_await tab->_load();
            if (!tab)
                co_return;
            if (PullToRefresh *pull = UIKit::pull_refresh_of(tab->scroll_))
                pull->finish(count);
        }(self, count);
    });
    // Back online, the section reloads only while the user is looking at it; a hidden one gets its
    // data from showEvent when it is next opened.
    connect(&context_.api, &ApiClient::health_changed, this, [this](bool online) {
        if (online && isVisible() && _is_current_page())
            refresh();
    });
    // No request is made during construction. The guest view stands until the first refresh finds
    // a signed-in user.
    _show_guest();
}

void HomeTab::register_screen(ScreenRegistry &registry)
{
    registry.add(Config::scene_for_tab(QStringLiteral("home")), [](ScreenContext &screen) -> QWidget * {
        AppServices &services = screen.services;
        // The three functions below run long after this factory has returned, so they capture the
        // session's pointer and not the screen reference. The context also keeps plain references
        // to the client, the clock and the toasts, so all of these have to outlive the tab.
        Session *session = &services.session();
        HomeContext context{services.api(),
                            services.clock(),
                            screen.toasts,
                            ExportTarget{&services.data(), &services.system(), &services.clock()},
                            [session] { return session->is_logged_in(); },
                            [session] { return session->user(); },
                            [session] { return session->role(); }};
        return new HomeTab(std::move(context));
    });
}

// May come together with showEvent for the same opening; while the first load is still running,
// the second call ends at the loading_ check.
void HomeTab::on_section_shown()
{
    refresh();
}

// The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
// handle, so callers get control back at the first real wait.
void HomeTab::refresh()
{
    _load();
}

// --- loading -------------------------------------------------------------------------------

QCoro::Task<ApiOutcome> HomeTab::_get(QString path, ApiQuery query)
{
    if (hook_) {
        ApiHook hook = hook_;
        co_return co_await hook(QStringLiteral("GET"), path, query, QJsonValue(QJsonObject()));
    }
    co_return co_await context_.api.get_json(path, query);
}

// The load asks for 14 days ahead and the export for 59. Both windows open on the local today, so
// lessons from earlier today arrive too: upcoming_entries drops them, the export keeps them.
ApiQuery HomeTab::_slots_query(int days) const
{
    const auto [from, to] =
        HomeTabRules::slot_window(context_.clock.unix_seconds(), context_.clock.utc_offset_seconds(), days);
    return {{QStringLiteral("from"), from}, {QStringLiteral("to"), to}, {QStringLiteral("mine"), 1}};
}

QCoro::Task<> HomeTab::_load()
{
    if (loading_)
        co_return;
    if (!context_.logged_in()) {
        _show_guest();
        co_return;
    }
    loading_ = true;
    const int generation = ++generation_;
    // A focused button that is disabled hands its focus on to the next control, "Скачать
    // расписание", where a second Space would start an export: the section holds it meanwhile.
    const bool refresh_focused = window()->focusWidget() == refresh_;
    // Read together with the focus check above, before the focus moves: once the section holds it,
    // neither answer can be had from the button. The reason is kept so that a focus ring made by
    // the keyboard comes back after the load.
    const Qt::FocusReason focus_again = refresh_->focus_visible() ? Qt::TabFocusReason : Qt::OtherFocusReason;
    if (refresh_focused)
        setFocus(Qt::OtherFocusReason);
    refresh_->setEnabled(false);
    _set_status(QStringLiteral("Загрузка…"));
    _show_placeholders();
    // The name is known from the session already, so it shows during the load; the counts join it
    // when the lists are in.
    summary_->setText(HomeTabRules::name_line(context_.user()));

    struct Read {
        QString path;
        ApiQuery query;
        QString list;
    };
    // The order is a contract with the code after the loop, which picks the replies by position: 0
    // slots, 1 and 3 schedule, 2 and 4 materials, 5 chats. The failure count also relies on the
    // chats being last.
    const QList<Read> reads = {
        {QStringLiteral("/slots"), _slots_query(HomeTabRules::DAYS_AHEAD), QStringLiteral("slots")},
        {QStringLiteral("/schedule"), {{QStringLiteral("tab"), QStringLiteral("instructor")}}, QStringLiteral("items")},
        {QStringLiteral("/materials"),
         {{QStringLiteral("tab"), QStringLiteral("instructor")}},
         QStringLiteral("materials")},
        {QStringLiteral("/schedule"), {{QStringLiteral("tab"), QStringLiteral("theory")}}, QStringLiteral("items")},
        {QStringLiteral("/materials"),
         {{QStringLiteral("tab"), QStringLiteral("theory")}},
         QStringLiteral("materials")},
        {QStringLiteral("/chats"), {}, QStringLiteral("chats")},
    };
    QPointer<HomeTab> self(this);
    QList<QJsonArray> lists;
    int failed = 0;
    for (qsizetype i = 0; i < reads.size(); ++i) {
        const QString path = reads.at(i).path;
        const ApiQuery query = reads.at(i).query;
        const ApiOutcome outcome = co_await _get(path, query);
        // The pointer is tested first, because generation_ is a member and cannot be read once the
        // widget is gone.
        if (!self || generation != generation_)
            co_return;
        // Only the five lesson and material reads count towards the "no connection" line. A failed
        // read does not stop the ones after it.
        if (!outcome.ok && i < 5)
            ++failed;
        // A failed read still adds an empty list, otherwise every later reply would slide to a
        // wrong index.
        lists.append(outcome.ok ? ContentReplies::extract_items(outcome.data, reads.at(i).list) : QJsonArray());
    }
    loading_ = false;
    refresh_->setEnabled(true);
    // The button has to be enabled first, as a disabled widget takes no focus. If the user has
    // moved to another control during the load, the focus no longer rests on the section and is
    // left where it is.
    if (refresh_focused && window()->focusWidget() == this)
        refresh_->setFocus(focus_again);
    _set_status(QString());
    last_slots_ = lists.at(0);
    last_schedule_ = lists.at(1);
    // The theory items follow the instructor ones in a single list; repeats between them are left
    // for upcoming_entries to remove by key.
    for (const QJsonValue &item : lists.at(3))
        last_schedule_.append(item);
    // The instructor list goes first, so its copy is the one kept when both lists hold the same
    // id.
    const QJsonArray materials = HomeTabRules::merge_materials({lists.at(2), lists.at(4)});
    _draw_upcoming();
    _draw_materials(materials);
    // Has to follow _draw_upcoming, which sets next_count_. The materials are counted from the
    // whole merged list, and summary_line caps the number.
    summary_->setText(HomeTabRules::summary_line(context_.user(), next_count_, int(materials.size())));
    _set_status(HomeTabRules::status_line(ChatUnread::unread_chat_count(lists.at(5)), failed));
}

void HomeTab::_set_status(const QString &text)
{
    status_->setText(text);
    // An empty text hides the label as well, so that the layout keeps no blank line for it.
    status_->setVisible(!text.isEmpty());
}

// --- views ---------------------------------------------------------------------------------

void HomeTab::_show_guest()
{
    summary_->setText(HomeTabRules::GUEST_SUMMARY);
    // The columns are emptied before anything is added, so the guest view can be drawn again and
    // again, on each refresh without a signed-in user, and never holds two login buttons.
    HomeTabView::clear(upcoming_);
    KitButton *login = UIKit::button(QStringLiteral("Войти"), true);
    login->setObjectName(QStringLiteral("HomeLoginButton"));
    connect(login, &QPushButton::clicked, this, &HomeTab::open_login_requested);
    upcoming_->layout()->addWidget(login);
    HomeTabView::clear(materials_);
    QWidget *empty = UIKit::empty_state(QStringLiteral("▤"), QStringLiteral("Материалы появятся после входа"),
                                        QStringLiteral("Войдите в аккаунт ученика, чтобы видеть материалы"));
    empty->setObjectName(QStringLiteral("MaterialsEmpty"));
    materials_->layout()->addWidget(empty);
}

void HomeTab::_show_placeholders()
{
    HomeTabView::clear(upcoming_);
    upcoming_->layout()->addWidget(UIKit::skeleton_list(3, 54));
    HomeTabView::clear(materials_);
    materials_->layout()->addWidget(UIKit::skeleton_list(2, 54));
}

void HomeTab::_draw_upcoming()
{
    HomeTabView::clear(upcoming_);
    // One reading of the clock serves both the filter and the labels, so a lesson cannot be kept
    // by one moment and named "Сегодня" or "Завтра" by another, even at midnight.
    const qint64 now = context_.clock.unix_seconds();
    const int offset = context_.clock.utc_offset_seconds();
    const QJsonArray entries = HomeTabRules::upcoming_entries(last_slots_, last_schedule_, now, offset);
    // Stored before the early return, so an empty list resets the count to 0 for the summary.
    next_count_ = int(entries.size());
    if (entries.isEmpty()) {
        QWidget *empty = UIKit::empty_state(QStringLiteral("◷"), QStringLiteral("Ближайших занятий нет"),
                                            QStringLiteral("Откройте «Слоты» и запишитесь на свободное время"));
        empty->setObjectName(QStringLiteral("UpcomingEmpty"));
        upcoming_->layout()->addWidget(empty);
        return;
    }
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        // A booked slot reads "Практика · записан".
        const QString detail = entry.value("place").toString() + QStringLiteral(" · ") +
            HomeTabRules::status_text(entry.value("status").toString());
        upcoming_->layout()->addWidget(HomeTabView::upcoming_row(
            HomeTabRules::time_label(entry.value("at_unix"), now, offset), entry.value("title").toString(), detail));
    }
}

void HomeTab::_draw_materials(const QJsonArray &materials)
{
    HomeTabView::clear(materials_);
    const QJsonArray latest = HomeTabRules::latest_materials(materials);
    if (latest.isEmpty()) {
        QWidget *empty = UIKit::empty_state(QStringLiteral("▤"), QStringLiteral("Материалов пока нет"),
                                            QStringLiteral("Учитель добавит их на вкладке «Инструктор» или «Теория»"));
        empty->setObjectName(QStringLiteral("MaterialsEmpty"));
        materials_->layout()->addWidget(empty);
        return;
    }
    for (const QJsonValue &value : latest) {
        MaterialCard *card = HomeTabView::material_card(value.toObject());
        connect(card, &MaterialCard::open_requested, this, &HomeTab::_open_material);
        materials_->layout()->addWidget(card);
    }
}

void HomeTab::_open_material(const QJsonObject &material)
{
    // At most one material is open: the earlier view is closed before the pointer moves on to the
    // new one.
    if (material_view_)
        material_view_->close_dialog();
    auto *dialog = new KitDialog(this, QString());
    dialog->setObjectName(QStringLiteral("MaterialView"));
    QScrollArea *scroll = UIKit::scroll();
    scroll->setObjectName(QStringLiteral("MaterialViewScroll"));
    QLabel *text = UIKit::wrapped(HomeTabRules::material_view_text(material));
    text->setObjectName(QStringLiteral("MaterialViewText"));
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A word longer than the line (a link, say) is cut at the edge instead of widening the
    // text past the panel.
    QSizePolicy policy = text->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    text->setSizePolicy(policy);
    scroll->setWidget(text);
    UIKit::box_layout(dialog->body())->addWidget(scroll, 1);
    dialog->add_button(QStringLiteral("Закрыть"), true, QStringLiteral("MaterialViewClose"));
    dialog->layout()->setAlignment(dialog->panel(), Qt::AlignHCenter);
    // The panel keeps its bounds as the section is resized under it.
    dialog->installEventFilter(this);
    // Set before the fit and the opening, since _fit_material_view and the resize branch of
    // eventFilter both find the dialog through this pointer. As a QPointer it turns null by itself
    // when the dialog is destroyed.
    material_view_ = dialog;
    _fit_material_view();
    dialog->open();
    UIKit::animate_in(dialog->panel());
}

void HomeTab::_fit_material_view()
{
    if (!material_view_)
        return;
    // A phone-sized panel, narrower in a narrower window; the text scrolls inside it.
    const QRect room = material_view_->rect().marginsRemoved(material_view_->layout()->contentsMargins());
    // Each side is the smaller of the wished size and the room inside the dialog's margins. With
    // px giving 320 and 260, a room of 280 by 400 makes a panel of 280 by 260. The lower bound of
    // 0 matters when the margins are wider than the dialog and the room turns negative.
    material_view_->panel()->setFixedSize(std::max(0, std::min(UIKit::px(320), room.width())),
                                          std::max(0, std::min(UIKit::px(260), room.height())));
}

// --- export --------------------------------------------------------------------------------

QCoro::Task<> HomeTab::download_schedule()
{
    QPointer<HomeTab> self(this);
    // Slots from the last load are exported as they are; the server is asked only when there are
    // none. The schedule items are not read here, they come from the last load alone.
    if (last_slots_.isEmpty()) {
        UIKit::set_busy(this, true, QStringLiteral("Загружаем расписание…"));
        const QString path = QStringLiteral("/slots");
        const ApiQuery query = _slots_query(HomeTabRules::EXPORT_DAYS_AHEAD);
        const ApiOutcome outcome = co_await _get(path, query);
        if (!self)
            co_return;
        // Lifted before the outcome is looked at, so that the failure path leaves the section
        // usable too.
        UIKit::set_busy(this, false);
        if (!outcome.ok) {
            context_.toasts.show(ToastKind::Error, QStringLiteral("Не удалось загрузить расписание"));
            co_return;
        }
        // Kept in the member, so the next download needs no request; the rows on screen and
        // next_count_ stay as the last load left them.
        last_slots_ = ContentReplies::extract_items(outcome.data, QStringLiteral("slots"));
    }
    // Either list is enough for a file; the warning is for both being empty.
    if (last_slots_.isEmpty() && last_schedule_.isEmpty()) {
        context_.toasts.show(ToastKind::Warning, QStringLiteral("Занятий для расписания нет"));
        co_return;
    }
    const QJsonArray records =
        HomeTabRules::export_records(last_slots_, last_schedule_, context_.clock.utc_offset_seconds());
    const QString role = context_.role();
    const QString text = ScheduleExport::build_text(records, role, HomeTabRules::export_view(role));
    const ScheduleExport::SaveResult saved = ScheduleExport::save(text, context_.target, QStringLiteral("raspisanie"));
    if (!saved.ok) {
        context_.toasts.show(ToastKind::Error,
                             saved.message.isEmpty() ? QStringLiteral("Не удалось сохранить расписание")
                                                     : saved.message);
        co_return;
    }
    // The full path is preferred, so the user can find the file; the shorter one stands in when
    // the save reports no full path.
    context_.toasts.show(ToastKind::Success,
                         QStringLiteral("Сохранено: %1").arg(saved.absolute.isEmpty() ? saved.path : saved.absolute));
}

// --- visibility and taps -------------------------------------------------------------------

bool HomeTab::_is_current_page() const
{
    // Without a stack as its parent the section stands alone and counts as current. Inside one it
    // has to be the page on top.
    const auto *stack = qobject_cast<const QStackedWidget *>(parentWidget());
    return !stack || stack->currentWidget() == this;
}

void HomeTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and cause no reload.
    if (!event->spontaneous() && _is_current_page())
        refresh();
}

bool HomeTab::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the view's own events reach here while it is being freed, when the
    // pointer to it may no longer be read as a dialog.
    if (event->type() == QEvent::Resize && watched == material_view_.data())
        _fit_material_view();
    // The base class answers false, so the dialog still receives the resize itself: the filter
    // only watches.
    return QWidget::eventFilter(watched, event);
}
