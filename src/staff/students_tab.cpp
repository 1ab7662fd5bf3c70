/*
 * Shows the students as painted cards under a summary, with actions to create, edit, block or
 * delete them and to show their sign-in data. StudentsTabModel holds the list, counters and
 * status, and the view redraws from it on changed and list_changed. A press on a card reaches _act
 * as a row index and an action name, which leads to a dialog, the editor or the model. Sign-in
 * data comes from the model or from the editor after a create, and both ways end in
 * open_credentials.
 */
#include "staff/students_tab.h"

#include "app/navigator.h"
#include "platform/clock.h"
#include "services/app_services.h"
#include "services/config.h"
#include "services/session.h"
#include "services/toast_sink.h"
#include "staff/staff_overlays.h"
#include "staff/staff_records.h"
#include "staff/user_editor.h"
#include "ui/fit_row.h"
#include "ui/kit_dialog.h"
#include "ui/kit_widgets.h"
#include "ui/pull_to_refresh.h"
#include "ui/ui_kit.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace StaffRecords;

namespace {

// Plain text is set explicitly because QLabel's automatic format would render a string that looks
// like HTML as rich text.
QLabel *wrapped(QLabel *label)
{
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The name in a row: a missing or null one is "Без имени", an empty text stays empty.
QString row_name(const QJsonObject &record)
{
    const QJsonValue name = record.value(QLatin1String("fullName"));
    return name.isString() ? name.toString() : QStringLiteral("Без имени");
}

QString dialog_name(const QJsonObject &record)
{
    const QJsonValue name = record.value(QLatin1String("fullName"));
    return name.isString() ? name.toString() : QStringLiteral("без имени");
}

} // namespace

// The model is built from context_, not from the parameter, which has already been moved from;
// context_ must therefore be declared before model_.
StudentsTab::StudentsTab(StudentsTabContext context, QWidget *parent)
    : QWidget(parent), context_(std::move(context)), model_(new StudentsTabModel(context_.staff, context_.today, this))
{
    setObjectName(QStringLiteral("StudentsTab"));
    _build();
    connect(model_, &StudentsTabModel::changed, this, &StudentsTab::_render_status);
    connect(model_, &StudentsTabModel::list_changed, this, &StudentsTab::_render_list);
    connect(model_, &StudentsTabModel::toast, this, [this](const QString &text, bool error) {
        context_.toasts.show(error ? ToastKind::Error : ToastKind::Info, text);
    });
    connect(model_, &StudentsTabModel::credentials_ready, this, &StudentsTab::open_credentials);
    // Drawn once by hand, without waiting for a signal. refresh_all comes last so that whatever it
    // emits finds the slots connected and the widgets built.
    _render_status();
    model_->refresh_all();
}

void StudentsTab::register_screen(ScreenRegistry &registry)
{
    registry.add(Config::scene_for_tab(QStringLiteral("students")), [](ScreenContext &screen) -> QWidget * {
        AppServices &services = screen.services;
        Session *session = &services.session();
        Clock *clock = &services.clock();
        // Each getter asks the session when called, so a later change of role is seen at the next
        // question. The pointers are captured raw: what they point to must outlive the tab.
        StaffContext staff{ApiRoute(&services.api()),
                           [session] { return session->is_logged_in(); },
                           [session] { return session->role(); },
                           [session] { return session->can_manage_users(); },
                           [session] { return session->can_create_teachers(); },
                           [session] { return session->can_create_admins(); }};
        // Copied because the tab keeps the credentials factory and can call it after this function
        // has returned, when the reference may no longer hold.
        ScreenContext inner = screen;
        auto credentials = [inner](QWidget *parent) mutable -> QWidget * {
            // A null result is passed on and ends as the error toast in
            // StaffOverlays::open_credentials.
            QWidget *shown = inner.navigator.registry().create(Screens::QR_SHOW, inner);
            if (shown)
                shown->setParent(parent);
            return shown;
        };
        return new StudentsTab({staff, [clock] { return clock->local_now().date(); }, screen.toasts, credentials});
    });
}

void StudentsTab::_build()
{
    auto *column = new QVBoxLayout(this);
    const int margin = UIKit::px(12);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(UIKit::px(10));

    const bool signed_in = context_.staff.is_logged_in();
    KitPanel *header = UIKit::card();
    header->setObjectName(QStringLiteral("StudentsHeader"));
    QLabel *title = wrapped(UIKit::title(TITLE_TEXT));
    title->setObjectName(QStringLiteral("StudentsTitle"));
    header->column()->addWidget(title);
    header->column()->addWidget(
        wrapped(UIKit::muted(!signed_in ? QStringLiteral("Список учеников доступен после входа в аккаунт")
                                 : context_.staff.current_role() == QLatin1String("teacher")
                                 ? QStringLiteral("Ваши ученики: ФИО, телефон, группа и доступы")
                                 : QStringLiteral("Ученики школы: ФИО, телефон, группа и доступы"),
                             13)));
    column->addWidget(header);
    UIKit::animate_in(header);

    summary_card_ = UIKit::card();
    summary_card_->setObjectName(QStringLiteral("StudentsSummary"));
    summary_ = wrapped(UIKit::label(QStringLiteral("Сводка загружается…")));
    summary_->setObjectName(QStringLiteral("StudentsSummaryLine"));
    summary_card_->column()->addWidget(summary_);
    auto *actions = new FitRow;
    actions->setObjectName(QStringLiteral("StudentsSummaryActions"));
    KitButton *slots_button = UIKit::button(QStringLiteral("Слоты"));
    slots_button->setObjectName(QStringLiteral("StudentsSlotsButton"));
    KitButton *create = UIKit::button(QStringLiteral("Создать ученика"), true);
    create->setObjectName(QStringLiteral("StudentsCreateButton"));
    refresh_ = UIKit::button(QStringLiteral("Обновить"));
    refresh_->setObjectName(QStringLiteral("StudentsRefreshButton"));
    actions->add(slots_button);
    actions->add(create);
    actions->add(refresh_);
    // Three captions of unequal length: one below the other reads whole at every scale.
    actions->set_stacked(true);
    summary_card_->column()->addWidget(actions);
    column->addWidget(summary_card_);
    UIKit::animate_in(summary_card_);
    connect(slots_button, &QAbstractButton::clicked, this, &StudentsTab::slots_requested);
    connect(create, &QAbstractButton::clicked, this, [this] {
        if (!context_.staff.is_logged_in()) {
            model_->refresh_all(); // shows the guest state
            return;
        }
        open_editor({});
    });
    connect(refresh_, &QAbstractButton::clicked, this, [this] {
        UIKit::spin(refresh_);
        model_->refresh_all();
    });

    QWidget *body = UIKit::vbox(8);
    body->setObjectName(QStringLiteral("StudentsBody"));
    QWidget *status_row = UIKit::hbox(8);
    spinner_ = UIKit::spinner(16);
    spinner_->hide();
    status_ = wrapped(UIKit::muted(QString(), 13));
    status_->setObjectName(QStringLiteral("StudentsStatus"));
    UIKit::box_layout(status_row)->addWidget(spinner_, 0, Qt::AlignVCenter);
    UIKit::box_layout(status_row)->addWidget(status_, 1);
    UIKit::box_layout(body)->addWidget(status_row);
    scroll_ = UIKit::scroll();
    scroll_->setObjectName(QStringLiteral("StudentsList"));
    // The content follows the viewport's width, which it must with the horizontal bar off: wider
    // cards would be cut with no bar to reach the rest.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The callbacks give the row count, a row's id and its sketch, all from the model's current
    // list. The rows are handed no records, so a changed list has to be followed by show_cards.
    rows_ = StaffOverlays::card_column(
        scroll_, notes_, QStringLiteral("StudentRows"),
        {[this] { return int(model_->students().size()); },
         [this](int i) { return text(model_->students().at(i), QStringLiteral("id")); },
         [this](int i) { return _card(i); }});
    connect(rows_, &PaintedCards::action_triggered, this, &StudentsTab::_act);
    UIKit::box_layout(body)->addWidget(scroll_, 1);
    column->addWidget(body, 1);
    QPointer<StudentsTab> self(this);
    // Attached after card_column, because scroll_->widget() is null until that has set the
    // content.
    UIKit::attach_pull_to_refresh(scroll_, scroll_->widget(), [self]() {
        if (!self)
            return;
        PullToRefresh *pull = UIKit::pull_refresh_of(self->scroll_);
        // The number is taken before the waits and handed to finish at the end, tying the finish
        // to the pull that began it.
        const int refresh = pull ? pull->refresh_count() : 0;
        // A coroutine without captures: its parameters are copied into the coroutine frame, while
        // captures would live in the lambda object, which is gone after this statement, possibly
        // before the first wait has ended.
        [](QPointer<StudentsTab> tab, int number) -> QCoro::Task<> {
            co_await tab->model_->load_students();
            // The tab can be destroyed during a wait, so the pointer is tested again after each
            // one before a member is used.
            if (!tab)
                co_return;
            co_await tab->model_->refresh_summary();
            if (!tab)
                co_return;
            if (PullToRefresh *node = UIKit::pull_refresh_of(tab->scroll_))
                node->finish(number);
        }(self, refresh);
    });
}

void StudentsTab::_render_status()
{
    summary_card_->setVisible(context_.staff.is_logged_in());
    // Leaves the text alone while the summary loads and all three counters are zero, so the
    // placeholder is not replaced by a line of zeros. With 12 students known the line is redrawn
    // even during a load; once loading ends, zeros are shown as well.
    if (!model_->summary_loading() || model_->lessons_today() || model_->student_total() || model_->unread_chats())
        summary_->setText(model_->summary_line());
    status_->setText(model_->status());
    UIKit::set_text_color(status_, model_->status_error() ? UIKit::DANGER : UIKit::MUTED);
    spinner_->setVisible(model_->status_busy() && !model_->status_error());
    refresh_->setEnabled(!model_->loading());
}

void StudentsTab::_render_list()
{
    // The holder is emptied first, because show_cards decides by the number of notes in it. For
    // Note::None the switch adds nothing, so the holder hides and the cards appear.
    UIKit::clear_content(notes_->parentWidget());
    using Note = StudentsTabModel::Note;
    switch (model_->note()) {
    case Note::Loading:
        for (int i = 0; i < 3; ++i)
            notes_->addWidget(UIKit::skeleton(96));
        break;
    case Note::Guest: {
        summary_card_->hide();
        KitPanel *card = UIKit::card();
        card->column()->addWidget(UIKit::empty_state(QStringLiteral("i"), QStringLiteral("Требуется вход"),
                                                     QStringLiteral("Список учеников доступен после входа в аккаунт"),
                                                     UIKit::WARNING));
        KitButton *login = UIKit::button(QStringLiteral("Войти"), true);
        login->setObjectName(QStringLiteral("StudentsLoginButton"));
        connect(login, &QAbstractButton::clicked, this, &StudentsTab::open_login_requested);
        card->column()->addWidget(login);
        notes_->addWidget(card);
        break;
    }
    case Note::Failed: {
        notes_->addWidget(UIKit::empty_state(QStringLiteral("!"), QStringLiteral("Не удалось загрузить список"),
                                             QStringLiteral("Проверьте соединение с сервером и повторите"),
                                             UIKit::DANGER));
        KitButton *retry = UIKit::button(QStringLiteral("Повторить"), true);
        retry->setObjectName(QStringLiteral("StudentsRetry"));
        connect(retry, &QAbstractButton::clicked, this, [this] { model_->refresh_all(); });
        notes_->addWidget(retry);
        break;
    }
    case Note::Empty:
        notes_->addWidget(UIKit::empty_state(
            QStringLiteral("○"), QStringLiteral("Учеников пока нет"),
            QStringLiteral("Нажмите «Создать ученика» — логин, пароль и QR появятся сразу"), UIKit::MUTED));
        break;
    case Note::None:
        break;
    }
    StaffOverlays::show_cards(notes_, rows_, model_->note() == Note::None);
    // Called here so that the status does not depend on the model sending changed along with
    // list_changed. It also sets the summary card's visibility last, by the session.
    _render_status();
}

// Builds one card from the record at a zero-based index, so row 0 is numbered 1. The action names
// are the link to _act, which compares the same strings: one renamed here alone would match no
// branch there.
CardSketch StudentsTab::_card(int index) const
{
    const QJsonObject &record = model_->students().at(index);
    CardSketch card;
    card.head(QString::number(index + 1), row_name(record));
    const QString phone = text(record, QStringLiteral("phone"));
    const QString group = text(record, QStringLiteral("groupId"));
    card.text(phone.isEmpty() ? QStringLiteral("Телефон не указан") : QStringLiteral("Телефон: %1").arg(phone),
              UIKit::MUTED, 13);
    card.text(group.isEmpty() ? QStringLiteral("Группа не указана") : QStringLiteral("Группа: %1").arg(group),
              UIKit::MUTED, 13);
    const bool on = active(record);
    card.chip(on ? QStringLiteral("Активен") : QStringLiteral("Заблокирован"), on ? UIKit::SUCCESS : UIKit::DANGER);
    // Blocking and deleting are offered only when the model grants them; editing and sign-in data
    // are on each card.
    const bool manager = model_->manages_students();
    if (manager)
        card.action(QStringLiteral("StudentActiveToggle"),
                    on ? QStringLiteral("Деактивировать") : QStringLiteral("Активировать"), false,
                    on ? QStringLiteral("Заблокировать вход ученику") : QStringLiteral("Разрешить вход ученику"));
    card.action(QStringLiteral("StudentEditButton"), QStringLiteral("Изменить"));
    card.action(QStringLiteral("StudentCredentialsButton"), QStringLiteral("Доступы"), true);
    if (manager)
        card.action(QStringLiteral("StudentDeleteButton"), QStringLiteral("Удалить"));
    return card;
}

void StudentsTab::_act(int index, const QString &action)
{
    // The index comes from painted rows, and the list behind them may have become shorter since.
    if (index < 0 || index >= model_->students().size())
        return;
    // A copy, because the dialogs keep the record past this call and the model may replace its
    // list meanwhile; the answer then concerns the same student, whatever stands in that row.
    const QJsonObject record = model_->students().at(index);
    if (action == QLatin1String("StudentActiveToggle"))
        ask_set_active(record);
    else if (action == QLatin1String("StudentEditButton"))
        open_editor(record);
    else if (action == QLatin1String("StudentCredentialsButton"))
        model_->fetch_credentials(record);
    else if (action == QLatin1String("StudentDeleteButton"))
        ask_delete(record);
}

void StudentsTab::ask_set_active(const QJsonObject &record)
{
    if (text(record, QStringLiteral("id")).isEmpty())
        return;
    // Fixed when the dialog opens, so the change sent matches the question even after a reload: an
    // active student gives set_active(record, false).
    const bool on = active(record);
    const QString name = dialog_name(record);
    auto *dialog = new KitDialog(
        window(), QStringLiteral("Доступ ученика"),
        on ? QStringLiteral(
                 "Деактивировать ученика «%1»?\nОн не сможет войти в приложение, занятия и история сохранятся.")
                 .arg(name)
           : QStringLiteral("Активировать ученика «%1»?\nОн снова сможет входить в приложение.").arg(name));
    dialog->add_button(on ? QStringLiteral("Деактивировать") : QStringLiteral("Активировать"), true,
                       QStringLiteral("AccessOk"));
    dialog->add_button(QStringLiteral("Отмена"), false, QStringLiteral("AccessCancel"));
    // The dialog is given the window, not this tab, and can outlive it. Index 0 is the first
    // button added; Cancel, index 1, does nothing.
    QPointer<StudentsTab> self(this);
    connect(dialog, &KitDialog::chosen, this, [self, record, on](int index) {
        if (self && index == 0)
            self->model_->set_active(record, !on);
    });
    dialog->open();
}

// First of two steps: here the user picks blocking or deletion, and _confirm_delete asks again
// before the model is called.
void StudentsTab::ask_delete(const QJsonObject &record)
{
    if (text(record, QStringLiteral("id")).isEmpty())
        return;
    auto *dialog = new KitDialog(window(), QStringLiteral("Удаление ученика"),
                                 QStringLiteral("«%1»\n\nЗаблокировать — вход закрыт, история и занятия сохраняются.\n"
                                                "Удалить навсегда — профиль удаляется без возможности восстановления.")
                                     .arg(dialog_name(record)));
    // The order is part of the logic, since the handler reads the index: 0 blocks, 1 deletes for
    // ever, 2 is Cancel. A button added in between would shift the meaning.
    dialog->add_button(QStringLiteral("Заблокировать"), false, QStringLiteral("DeleteSoftButton"));
    dialog->add_button(QStringLiteral("Удалить навсегда"), false, QStringLiteral("DeleteHardButton"));
    dialog->add_button(QStringLiteral("Отмена"), false, QStringLiteral("DeleteCancel"));
    dialog->stack_buttons();
    QPointer<StudentsTab> self(this);
    connect(dialog, &KitDialog::chosen, this, [self, record](int index) {
        if (self && index < 2)
            self->_confirm_delete(record, index == 1);
    });
    dialog->open();
}

// Both variants share this dialog and its button names; hard alone decides the wording and is
// passed unchanged to remove. The model is called only when the first button, index 0, is chosen.
void StudentsTab::_confirm_delete(const QJsonObject &record, bool hard)
{
    const QString name = dialog_name(record);
    auto *dialog = new KitDialog(
        window(), hard ? QStringLiteral("Удалить навсегда") : QStringLiteral("Блокировка"),
        hard ? QStringLiteral("Удалить ученика «%1» НАВСЕГДА?\n\nПрофиль, доступы и привязки будут удалены. Действие "
                              "необратимо: восстановить ученика не получится.")
                   .arg(name)
             : QStringLiteral("Заблокировать ученика «%1»?\nОн не сможет войти, история сохранится.").arg(name));
    dialog->add_button(hard ? QStringLiteral("Удалить навсегда") : QStringLiteral("Заблокировать"), true,
                       QStringLiteral("DeleteOk"));
    dialog->add_button(QStringLiteral("Отмена"), false, QStringLiteral("DeleteConfirmCancel"));
    dialog->stack_buttons();
    QPointer<StudentsTab> self(this);
    connect(dialog, &KitDialog::chosen, this, [self, record, hard](int index) {
        if (self && index == 0)
            self->model_->remove(record, hard);
    });
    dialog->open();
}

// An empty record starts a new account in STUDENTS mode; for a filled one the mode is not used.
// The callbacks capture this, which relies on StaffOverlays connecting them with this tab as the
// context.
void StudentsTab::open_editor(const QJsonObject &record)
{
    editor_ = StaffOverlays::open_editor(
        this, context_.staff, context_.toasts, record, STUDENTS, [this] { model_->refresh_all(); },
        [this](const QJsonObject &credentials) { open_credentials(credentials); });
}

// Reached from the model's credentials_ready and from the editor after a create. credentials_
// becomes null when no screen could be made.
void StudentsTab::open_credentials(const QJsonObject &credentials)
{
    credentials_ =
        StaffOverlays::open_credentials(this, context_.create_credentials_screen, context_.toasts, credentials);
}
