/*
 * Builds one content section as a screen around a ContentTabModel. Button presses and row actions
 * end in methods here, loads and saves go on to the model, and the model's signals come back to
 * the drawing methods, which read its state afresh. A form and the schedule panel lie over the
 * section as children outside its layout; while either is open frame_.content is disabled, and
 * whichever closes checks for the other before enabling it. form_ marks the open form, and
 * submit_modal compares against it after its wait to learn whether its own form is still there.
 */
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
#include "tabs/content_tab_forms.h"
#include "tabs/content_tab_list.h"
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

// Gathers the app's services into the references and callbacks a section works with. The callbacks
// ask the session at each call, so a login or a change of role needs no new context. They copy the
// pointers taken below and not `screen`, so the ScreenContext itself may go once this returns,
// while the services and the toast sink must outlive the section.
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
                              // What a handle itself remembers, such as unsaved_owner_, lasts only
                              // as long as the handle made by this call.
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
    : QWidget(parent), hooks_(std::move(hooks)), context_(std::move(context))
{
    setObjectName(QStringLiteral("ContentTab_") + hooks_.tab_key);
    UIKit::apply_theme(this);
    // Reads hooks_ and context_, not the parameters: those were moved from in the initialiser
    // list.
    model_ = new ContentTabModel(hooks_.tab_key, hooks_.peer_field,
                                 ContentModelContext{context_.api, context_.clock, context_.cache, context_.logged_in,
                                                     context_.user, context_.role},
                                 this);
    model_->set_presence([this] { return _is_shown(); }, [this] { return parentWidget() != nullptr; });
    frame_ = ContentTabView::build_frame(
        this,
        ContentTabView::Texts{hooks_.screen_title, hooks_.screen_subtitle, hooks_.chat_button_text,
                              hooks_.materials_section_subtitle, hooks_.schedule_section_subtitle});
    connect(frame_.refresh, &QPushButton::clicked, this, &ContentTabBase::refresh);
    connect(frame_.chat, &QPushButton::clicked, this, &ContentTabBase::request_chat);
    connect(frame_.schedule, &QPushButton::clicked, this, &ContentTabBase::open_schedule);
    // The lambda drops the bool that clicked carries and passes the default empty item, which
    // opens a blank form for a new entry.
    connect(frame_.add_material, &QPushButton::clicked, this, [this] { open_material_form(); });
    connect(frame_.add_lesson, &QPushButton::clicked, this, [this] { open_lesson_form(); });
    connect(frame_.login, &QPushButton::clicked, this, &ContentTabBase::open_login_requested);
    connect(frame_.material_rows, &ContentCardList::action_triggered, this,
            [this](int row, ContentCardList::Action action) { _on_row_action(true, row, int(action)); });
    connect(frame_.schedule_rows, &ContentCardList::action_triggered, this,
            [this](int row, ContentCardList::Action action) { _on_row_action(false, row, int(action)); });

    connect(model_, &ContentTabModel::lists_changed, this, &ContentTabBase::_draw_lists);
    connect(model_, &ContentTabModel::status_changed, this, &ContentTabBase::_show_status);
    connect(model_, &ContentTabModel::guest_changed, this, &ContentTabBase::_show_guest);
    connect(model_, &ContentTabModel::busy_changed, this, [this] {
        frame_.refresh->setEnabled(!model_->loading());
        _update_staff_row();
    });
    connect(model_, &ContentTabModel::connection_changed, this,
            [this] { frame_.offline->setVisible(!model_->online()); });
    connect(model_, &ContentTabModel::toast, this,
            [this](ToastKind kind, const QString &text) { context_.toasts.show(kind, text); });

    // The peer and the chat button are fixed for the screen's life.
    frame_.chat->setVisible(!model_->peer_id().isEmpty());
    frame_.status_spinner->hide();
    // The signals connected above report later changes only, so the first picture is drawn by hand
    // from the model's present state.
    _show_status();
    _update_staff_row();
    frame_.offline->setVisible(!model_->online());
    // Started last: whatever the model emits from inside start() already finds its slots connected
    // and the frame built.
    model_->start();
}

// Left to QWidget's destructor, the model would be deleted as a child after form_, frame_ and the
// other members are gone, while its presence callbacks still capture `this`.
ContentTabBase::~ContentTabBase()
{
    // The model asks the screen where it stands: it goes first.
    delete model_;
}

QString ContentTabBase::status_text() const
{
    return frame_.status->text();
}

QWidget *ContentTabBase::modal() const
{
    return form_;
}

QWidget *ContentTabBase::modal_field(const QString &key) const
{
    return form_ ? form_->field(key) : nullptr;
}

// Without a form the map has the same five keys as ContentForm::state, so a caller can read them
// without asking first whether a form is open.
QVariantMap ContentTabBase::modal_state() const
{
    if (form_)
        return form_->state();
    return QVariantMap{{QStringLiteral("open"), false},
                       {QStringLiteral("title"), QString()},
                       {QStringLiteral("fields"), QStringList()},
                       {QStringLiteral("busy"), false},
                       {QStringLiteral("error"), QString()}};
}

// --- where the section stands --------------------------------------------------------------

bool ContentTabBase::_is_shown() const
{
    if (!isVisible())
        return false;
    // Inside a stack, being visible is not enough: the page must also be the current one. Under
    // another kind of parent, or none, visibility alone decides.
    const auto *stack = qobject_cast<const QStackedWidget *>(parentWidget());
    return !stack || stack->currentWidget() == this;
}

void ContentTabBase::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. They are not passed on as the section becoming visible.
    if (!event->spontaneous() && _is_shown())
        model_->became_visible();
}

void ContentTabBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Form and panel belong to no layout, so nothing else makes them follow the section's size.
    if (form_)
        form_->setGeometry(rect());
    if (panel_)
        panel_->setGeometry(rect());
}

// --- chat and schedule ---------------------------------------------------------------------

void ContentTabBase::request_chat()
{
    // The chat button is hidden without a peer, but the method is public and can be called without
    // the button.
    if (model_->peer_id().isEmpty()) {
        context_.toasts.show(ToastKind::Warning, QStringLiteral("Преподаватель не закреплён"));
        return;
    }
    emit chat_requested(model_->peer_id());
}

void ContentTabBase::open_schedule()
{
    if (!model_->logged_in()) {
        context_.toasts.show(ToastKind::Warning, QStringLiteral("Войдите, чтобы открыть расписание"));
        return;
    }
    // The panel is made at the first opening and then reused, since closing only hides it. If it
    // has been deleted meanwhile, the QPointer is null and a new one is made.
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
            // A form may still be open over the section when the panel closes; the content then
            // stays disabled until close_modal enables it.
            frame_.content->setEnabled(!form_);
        });
        panel_ = panel;
    }
    // A panel just made has seen no resizeEvent of this screen yet, so it gets its size here.
    panel_->setGeometry(rect());
    panel_->show();
    panel_->raise();
    // The panel covers the section: what it keeps from a tap, it keeps from the keys.
    frame_.content->setEnabled(false);
    if (model_->is_student())
        panel_->open_for_student();
    else
        panel_->open_for_teacher();
}

// --- drawing what the model reports --------------------------------------------------------

void ContentTabBase::_show_guest()
{
    const bool guest = model_->guest();
    frame_.guest_box->setVisible(guest);
    frame_.lists->setVisible(!guest);
    _update_staff_row();
    // A form opened before the section fell back to the guest view is closed, and what was typed
    // in it is dropped.
    if (guest)
        close_modal();
}

void ContentTabBase::_update_staff_row()
{
    frame_.staff_row->setVisible(!model_->guest() && model_->can_edit());
}

void ContentTabBase::_show_status()
{
    const QString text = model_->status_text();
    const bool spinner = model_->status_spinner();
    // Compared before setText below, which would make the two texts equal.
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
            // The call comes from the event loop, after this method has returned: by then the
            // label may be deleted, hidden or emptied, and there is nothing to scroll to. With
            // `this` as its context the timer does not fire once the screen is gone.
            if (!status || !status->isVisible() || status->text().isEmpty())
                return;
            // Delivers the layout requests still waiting; otherwise the scroll would aim at the
            // label's old position.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            frame_.scroll->ensureWidgetVisible(status);
        });
    }
}

void ContentTabBase::_draw_lists()
{
    _draw_list(true);
    _draw_list(false);
    _update_staff_row();
}

void ContentTabBase::_draw_list(bool materials)
{
    QWidget *column = materials ? frame_.materials : frame_.schedule_list;
    ContentCardList *rows = materials ? frame_.material_rows : frame_.schedule_rows;
    const QJsonArray &list = materials ? model_->materials() : model_->schedule();
    const QString &error = materials ? model_->materials_error() : model_->schedule_error();
    QJsonArray items;
    for (const QJsonValue &value : list) {
        // Values that are not objects are dropped before anything is counted: a list of two
        // strings is drawn as empty, and row numbers refer to the filtered items.
        if (value.isObject())
            items.append(value);
    }
    // Rows win over an error. With three items and a failed load the three rows stay, and the
    // error takes the place of the list only when there is nothing to show.
    if (!items.isEmpty()) {
        ContentTabView::show_rows(column, rows, items, model_->can_edit() && !model_->guest());
        return;
    }
    const QString empty_text =
        materials ? QStringLiteral("Материалов пока нет") : QStringLiteral("Ближайших занятий нет");
    QWidget *state = nullptr;
    // The order matters: an error hides the placeholders, and the plain "nothing yet" text is left
    // for a list that is empty with no error and in neither of the two special modes.
    if (!error.isEmpty()) {
        // The retry button keeps this callback, so it holds a guarded pointer instead of a bare
        // `this`.
        QPointer<ContentTabBase> self(this);
        state = ContentTabView::list_state(QStringLiteral("!"), error,
                                           QStringLiteral("Проверьте соединение и обновите список"), true, [self] {
                                               if (self)
                                                   self->refresh();
                                           });
    } else if (model_->list_mode() == ContentTabModel::ListMode::Placeholders) {
        state = UIKit::skeleton_list(2, materials ? 72 : 64);
    } else if (model_->list_mode() == ContentTabModel::ListMode::Offline) {
        state = ContentTabView::list_state(QStringLiteral("○"), empty_text,
                                           QStringLiteral("Данные появятся после подключения к серверу"), false);
    } else {
        const QString hint = materials ? QStringLiteral("Инструктор ещё не опубликовал материалы")
                                       : QStringLiteral("Как только появится запись — она отобразится здесь");
        state = ContentTabView::list_state(QStringLiteral("○"), empty_text, hint, false);
    }
    ContentTabView::show_state(column, rows, state);
}

void ContentTabBase::_on_row_action(bool materials, int row, int action)
{
    ContentCardList *rows = materials ? frame_.material_rows : frame_.schedule_rows;
    // Held by value, so a redraw of the list during the action cannot change the item under the
    // form being opened.
    const QJsonObject item = rows->item(row);
    switch (ContentCardList::Action(action)) {
    case ContentCardList::Action::Link:
        _open_link(rows->card(row).link);
        break;
    case ContentCardList::Action::Edit:
        materials ? open_material_form(item) : open_lesson_form(item);
        break;
    case ContentCardList::Action::Delete:
        materials ? open_delete_material(item) : open_delete_lesson(item);
        break;
    }
}

void ContentTabBase::_open_link(const QString &url)
{
    if (!ContentTabRules::openable_link(url)) {
        context_.toasts.show(ToastKind::Warning,
                             QStringLiteral("Ссылка не открывается: нужен адрес http:// или https://"));
        return;
    }
    // Trimmed because spaces around the address would spoil it; strict mode makes QUrl refuse a
    // malformed address where the tolerant mode would repair it.
    context_.system.open_url(QUrl(url.trimmed(), QUrl::StrictMode));
}

// --- forms ---------------------------------------------------------------------------------

void ContentTabBase::open_material_form(const QJsonObject &item)
{
    // Asked again at the moment of opening: a button or row drawn earlier may outlast the right to
    // edit, and the method can also be called directly. The other three openers do the same.
    if (can_edit_content())
        _open_form(ContentForm::material(this, item));
}

void ContentTabBase::open_lesson_form(const QJsonObject &item)
{
    if (can_edit_content())
        _open_form(ContentForm::lesson(this, item, model_->local_now()));
}

void ContentTabBase::open_delete_material(const QJsonObject &item)
{
    // The factory returns null for an item without an id, and _open_form ignores null, so such an
    // item opens no form.
    if (can_edit_content())
        _open_form(ContentForm::delete_material(this, item));
}

void ContentTabBase::open_delete_lesson(const QJsonObject &item)
{
    if (can_edit_content())
        _open_form(ContentForm::delete_lesson(this, item));
}

void ContentTabBase::_open_form(ContentForm *form)
{
    if (!form)
        return;
    // At most one form: the new one takes the place of the one before.
    if (form_ && form_ != form)
        close_modal();
    // Set after close_modal, which clears form_; the other way round the new form would be closed
    // in place of the old one.
    form_ = form;
    connect(form, &ContentForm::dismissed, this, &ContentTabBase::close_modal);
    // The returned task is dropped on purpose: the coroutine runs on without its owner and reports
    // through the form.
    connect(form, &ContentForm::save_pressed, this, [this] { submit_modal(); });
    // Nothing beneath the form takes a key or a tap while it is open.
    frame_.content->setEnabled(false);
    form->open();
}

void ContentTabBase::close_modal()
{
    // deleteLater and not delete, because this can run inside the form's own signal: a press
    // beside the card emits dismissed from the form's mouse handler, which must still return into
    // a live object.
    if (ContentForm *form = form_) {
        form->hide();
        form->deleteLater();
    }
    // Cleared at once, though the form lives until the event loop deletes it. A save still waiting
    // then finds that its form is no longer the open one.
    form_ = nullptr;
    // An open schedule panel still covers the section and keeps its keys.
    frame_.content->setEnabled(!(panel_ && panel_->isVisible()));
}

QCoro::Task<> ContentTabBase::submit_modal()
{
    QPointer<ContentForm> form = form_;
    // A second press while a save is running does nothing, so one form never has two saves under
    // way.
    if (!form || form->busy())
        co_return;
    if (!form->check())
        co_return;
    form->set_error(QString());
    form->set_busy(true);
    QPointer<ContentTabBase> self(this);
    // True only while the screen lives and this very form is the open one. A form opened in its
    // place meanwhile does not count, so an old result cannot close it or write its error there.
    const auto still_open = [self, form] { return self && form && self->form_ == form; };
    // The form's change is taken before the wait, as it stands at the press.
    const ContentTabModel::SaveResult result = co_await model_->save(form->change(), still_open);
    // During the wait the screen may have been deleted, so no member is touched before this check,
    // which itself goes through the guarded pointers.
    if (!still_open())
        co_return;
    switch (result.end) {
    case ContentTabModel::SaveEnd::Saved:
    case ContentTabModel::SaveEnd::Kept:
        close_modal();
        break;
    case ContentTabModel::SaveEnd::Failed:
        // The form stays with what was typed, and says why nothing was saved.
        form->set_busy(false);
        form->set_error(result.error);
        break;
    case ContentTabModel::SaveEnd::Gone:
        break;
    }
}
