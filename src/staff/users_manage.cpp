/*
 * Shows the accounts of one mode over the opener and turns presses into calls on UsersManageModel.
 * The model answers with signals: changed redraws the controls, list_changed rebuilds the notes or
 * cards and then the controls too. Cards read the model's entries through callbacks, and their
 * actions come back by row index and action name. The editor and the sign-in data screen open as
 * overlays, and a reload callback given to the editor brings the list up to date.
 */
#include "staff/users_manage.h"

#include "app/navigator.h"
#include "services/app_services.h"
#include "services/session.h"
#include "services/toast_sink.h"
#include "staff/staff_overlays.h"
#include "staff/staff_records.h"
#include "staff/user_editor.h"
#include "ui/kit_dialog.h"
#include "ui/kit_widgets.h"
#include "ui/parent_fill.h"
#include "ui/ui_kit.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace StaffRecords;

namespace {

// Plain text keeps a string that contains markup from being rendered as rich text by QLabel.
QLabel *wrapped(QLabel *label)
{
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A list rather than a hash because its order is the order of the buttons; mode_buttons_ serves
// only for lookup by mode.
const QList<std::pair<QString, QString>> kModeCaptions{
    {STUDENTS, QStringLiteral("Ученики")}, {TEACHERS, QStringLiteral("Учителя")}, {ADMINS, QStringLiteral("Админы")}};

} // namespace

// The model is built from context_.staff, not from the parameter, which has been moved from by
// then. This relies on context_ being declared before model_. The widgets must exist before the
// first _render_controls, which uses them without null checks.
UsersManage::UsersManage(UsersManageContext context, QWidget *parent)
    : QWidget(parent), context_(std::move(context)), model_(new UsersManageModel(context_.staff, this))
{
    setObjectName(QStringLiteral("UsersManage"));
    new ParentFill(this);
    _build();
    connect(model_, &UsersManageModel::changed, this, &UsersManage::_render_controls);
    connect(model_, &UsersManageModel::list_changed, this, &UsersManage::_render_list);
    connect(model_, &UsersManageModel::toast, this, [this](const QString &text, bool error) {
        context_.toasts.show(error ? ToastKind::Error : ToastKind::Info, text);
    });
    connect(model_, &UsersManageModel::credentials_ready, this, &UsersManage::open_credentials);
    _render_controls();
}

void UsersManage::register_screen(ScreenRegistry &registry)
{
    registry.add(LAYOUT, [](ScreenContext &screen) -> QWidget * {
        AppServices &services = screen.services;
        Session *session = &services.session();
        // Each right is a callback that asks the session when it is called, so a later login or
        // role change is seen without rebuilding the screen.
        StaffContext staff{ApiRoute(&services.api()),
                           [session] { return session->is_logged_in(); },
                           [session] { return session->role(); },
                           [session] { return session->can_manage_users(); },
                           [session] { return session->can_create_teachers(); },
                           [session] { return session->can_create_admins(); }};
        // Copied because the credentials callback is kept by the manager and runs after this
        // factory has returned, when the screen reference may no longer be valid.
        ScreenContext inner = screen;
        auto credentials = [inner](QWidget *parent) mutable -> QWidget * {
            QWidget *shown = inner.navigator.registry().create(Screens::QR_SHOW, inner);
            // A missing screen is passed back as null for the caller to handle. Otherwise
            // setParent leaves the widget hidden, so it still has to be shown.
            if (shown)
                shown->setParent(parent);
            return shown;
        };
        return new UsersManage({staff, screen.toasts, credentials});
    });
}

void UsersManage::_build()
{
    auto *column = new QVBoxLayout(this);
    const int margin = UIKit::px(12);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(UIKit::px(10));

    KitPanel *header = UIKit::card();
    // The close button above the title, which needs the whole width at the larger scales.
    QWidget *top = UIKit::hbox(8);
    close_ = UIKit::icon_button(QStringLiteral("✕"), QStringLiteral("Закрыть"));
    UIKit::box_layout(top)->addStretch(1);
    UIKit::box_layout(top)->addWidget(close_);
    header->column()->addWidget(top);
    QLabel *title = wrapped(UIKit::title(QStringLiteral("Пользователи")));
    // One long word: a step below the kit's title so it keeps to a phone's width at 130 %.
    title->setFont(UIKit::bold_font(20));
    header->column()->addWidget(title);
    header->column()->addWidget(wrapped(UIKit::muted(QStringLiteral("Ученики, учителя и администраторы"), 13)));
    column->addWidget(header);

    QWidget *modes = UIKit::hbox(8);
    modes->setObjectName(QStringLiteral("UsersManageModes"));
    for (const auto &[mode, caption] : kModeCaptions) {
        KitButton *button = UIKit::button(caption);
        button->setObjectName(QStringLiteral("UsersMode_") + mode);
        mode_buttons_.insert(mode, button);
        UIKit::box_layout(modes)->addWidget(button, 1);
        // mode is a structured binding, so it is copied by an init capture; the handler then owns
        // its string after the loop ends.
        connect(button, &QAbstractButton::clicked, this, [this, mode = mode] { model_->press_mode(mode); });
    }
    column->addWidget(modes);

    QWidget *search_row = UIKit::hbox(8);
    search_ = UIKit::line_edit(QStringLiteral("Поиск по ФИО или логину"));
    search_->setObjectName(QStringLiteral("UsersSearch"));
    find_ = UIKit::button(QStringLiteral("Найти"), true);
    find_->setObjectName(QStringLiteral("UsersFind"));
    UIKit::box_layout(search_row)->addWidget(search_, 1);
    UIKit::box_layout(search_row)->addWidget(find_);
    column->addWidget(search_row);
    // One handler for both the button and the Return key, reading the field at the moment of the
    // press.
    auto search = [this] { model_->search(search_->text()); };
    connect(find_, &QAbstractButton::clicked, this, search);
    connect(search_, &QLineEdit::returnPressed, this, search);

    QWidget *status_row = UIKit::hbox(8);
    spinner_ = UIKit::spinner(16);
    spinner_->hide();
    status_ = wrapped(UIKit::muted(QString(), 13));
    status_->setObjectName(QStringLiteral("UsersStatus"));
    UIKit::box_layout(status_row)->addWidget(spinner_, 0, Qt::AlignVCenter);
    UIKit::box_layout(status_row)->addWidget(status_, 1);
    column->addWidget(status_row);

    scroll_ = UIKit::scroll();
    scroll_->setObjectName(QStringLiteral("UsersList"));
    // The content follows the viewport's width, which is why the horizontal bar can stay off and
    // text has to wrap.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The three callbacks give the row count, a row's account id and its sketch. They read the
    // model when called, so a reload needs no copying of entries into the widget.
    rows_ = StaffOverlays::card_column(
        scroll_, notes_, QStringLiteral("UserRows"),
        {[this] { return int(model_->entries().size()); },
         [this](int i) { return text(model_->entries().at(i), QStringLiteral("id")); },
         [this](int i) { return _card(i); }});
    connect(rows_, &PaintedCards::action_triggered, this, &UsersManage::_act);
    column->addWidget(scroll_, 1);

    QWidget *actions = UIKit::hbox(8);
    create_ = UIKit::button(QString(), true);
    create_->setObjectName(QStringLiteral("UsersCreate"));
    refresh_ = UIKit::refresh_button(QStringLiteral("Обновить список"));
    refresh_->setObjectName(QStringLiteral("UsersRefresh"));
    UIKit::box_layout(actions)->addWidget(create_, 1);
    UIKit::box_layout(actions)->addWidget(refresh_);
    column->addWidget(actions);
    // An empty record means a new account, in the mode the list shows at that moment.
    connect(create_, &QAbstractButton::clicked, this, [this] { open_editor({}); });
    connect(refresh_, &QAbstractButton::clicked, this, [this] { model_->load(); });
    connect(close_, &QAbstractButton::clicked, this, &UsersManage::_close);
}

// Starting here instead of in the constructor leaves room for setup to choose the mode first. Qt
// can deliver several show events to one widget, and start is called on each.
void UsersManage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    model_->start();
}

// At 0.88 opacity about 12 % of what lies beneath shows through.
void UsersManage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor background = UIKit::BG;
    background.setAlphaF(0.88);
    painter.fillRect(rect(), background);
}

void UsersManage::_render_controls()
{
    const QString current = model_->mode();
    for (auto it = mode_buttons_.cbegin(); it != mode_buttons_.cend(); ++it) {
        it.value()->setVisible(model_->allowed(it.key()));
        // Has to precede setChecked, which Qt ignores on a button that is not checkable.
        it.value()->setCheckable(true);
        it.value()->setChecked(it.key() == current);
    }
    create_->setVisible(model_->allowed(current));
    create_->setText(model_->create_text());
    refresh_->setEnabled(model_->can_refresh());
    status_->setText(model_->status());
    UIKit::set_text_color(status_, model_->status_error() ? UIKit::DANGER : UIKit::MUTED);
    spinner_->setVisible(model_->status_busy());
}

// Rebuilds whatever stands in the list area from the model's note, then refreshes the controls, so
// a list change needs no separate changed signal to update them.
void UsersManage::_render_list()
{
    // Old notes go first, or they would pile up: two Loading states in a row would leave six
    // skeletons instead of three.
    UIKit::clear_content(notes_->parentWidget());
    using Note = UsersManageModel::Note;
    switch (model_->note()) {
    case Note::Loading:
        for (int i = 0; i < 3; ++i)
            notes_->addWidget(UIKit::skeleton(112));
        break;
    case Note::Guest:
        notes_->addWidget(UIKit::empty_state(QStringLiteral("i"), QStringLiteral("Требуется вход"),
                                             QStringLiteral("Войдите в аккаунт, чтобы управлять пользователями"),
                                             UIKit::WARNING));
        break;
    case Note::Forbidden:
        notes_->addWidget(UIKit::empty_state(QStringLiteral("!"), QStringLiteral("Недостаточно прав"),
                                             QStringLiteral("Ваша роль не позволяет управлять этими пользователями"),
                                             UIKit::DANGER));
        break;
    case Note::Failed: {
        notes_->addWidget(UIKit::empty_state(QStringLiteral("!"), QStringLiteral("Не удалось загрузить список"),
                                             QStringLiteral("Проверьте соединение с сервером и повторите"),
                                             UIKit::DANGER));
        KitButton *retry = UIKit::button(QStringLiteral("Повторить"), true);
        retry->setObjectName(QStringLiteral("UsersRetry"));
        // The button is new on each rebuild, so it gets exactly one connection and a press loads
        // once.
        connect(retry, &QAbstractButton::clicked, this, [this] { model_->load(); });
        notes_->addWidget(retry);
        break;
    }
    case Note::Empty:
        notes_->addWidget(UIKit::empty_state(QStringLiteral("○"), QStringLiteral("Пользователей нет"),
                                             QStringLiteral("Измените фильтр или создайте нового пользователя"),
                                             UIKit::MUTED));
        break;
    case Note::None:
        break;
    }
    // Cards are shown only for Note::None; every other note takes their place.
    StaffOverlays::show_cards(notes_, rows_, model_->note() == Note::None);
    _render_controls();
}

CardSketch UsersManage::_card(int index) const
{
    const QJsonObject &record = model_->entries().at(index);
    const QString name = text(record, QStringLiteral("fullName"));
    CardSketch card;
    // Rows are numbered from 1 while the index starts at 0, so entry 0 shows as "1".
    card.head(QString::number(index + 1), name.isEmpty() ? QStringLiteral("Без имени") : name);
    const bool on = active(record);
    // Under the name, not beside it: a long name and the chip would not share a narrow row.
    card.chip(on ? QStringLiteral("Активен") : QStringLiteral("Заблокирован"), on ? UIKit::SUCCESS : UIKit::DANGER);
    // Only filled values are collected before joining, so no stray separator appears: login "ivan"
    // and group "12" alone give "Логин: ivan · Группа: 12".
    QStringList parts;
    if (const QString login = text(record, QStringLiteral("login")); !login.isEmpty())
        parts << QStringLiteral("Логин: %1").arg(login);
    if (const QString role = role_caption(record); !role.isEmpty())
        parts << role;
    if (const QString group = text(record, QStringLiteral("groupId")); !group.isEmpty())
        parts << QStringLiteral("Группа: %1").arg(group);
    if (const QString phone = text(record, QStringLiteral("phone")); !phone.isEmpty())
        parts << phone;
    if (!parts.isEmpty())
        card.text(parts.join(QStringLiteral(" · ")), UIKit::MUTED, 13);
    card.action(QStringLiteral("UserEdit"), QStringLiteral("Изменить"));
    card.action(QStringLiteral("UserAccess"), QStringLiteral("Доступы"), true);
    // Blocking is offered only to those who manage users; the other two actions are on every card.
    // _act matches these same names, so a rename must be made in both places.
    if (context_.staff.manages_users())
        card.action(QStringLiteral("UserBlock"), on ? QStringLiteral("Блокировать") : QStringLiteral("Разблокировать"));
    return card;
}

void UsersManage::_act(int index, const QString &action)
{
    // The index comes from the painted cards, so it is checked against the current entries before
    // use.
    if (index < 0 || index >= model_->entries().size())
        return;
    // A copy, so the record stays valid if handling the action replaces the model's entries.
    const QJsonObject record = model_->entries().at(index);
    if (action == QLatin1String("UserEdit"))
        open_editor(record);
    else if (action == QLatin1String("UserAccess"))
        model_->fetch_credentials(record);
    else if (action == QLatin1String("UserBlock"))
        ask_set_active(record);
}

// The state is read once, when the dialog opens, and "Да" sends its opposite: an active account is
// asked about as "Заблокировать" and goes out as set_active(record, false).
void UsersManage::ask_set_active(const QJsonObject &record)
{
    const bool on = active(record);
    const QString name = text(record, QStringLiteral("fullName"));
    // Parented to the window rather than the manager, so the dialog can outlive it; hence the
    // guarded pointer in the handler.
    auto *dialog = new KitDialog(
        window(), QStringLiteral("Подтверждение"),
        QStringLiteral("%1 %2?").arg(on ? QStringLiteral("Заблокировать") : QStringLiteral("Разблокировать"),
                                     name.isEmpty() ? QStringLiteral("пользователя") : name));
    // The handler takes index 0 as consent, so "Да" must stay the first button added.
    dialog->add_button(QStringLiteral("Да"), true, QStringLiteral("ConfirmYes"));
    dialog->add_button(QStringLiteral("Отмена"), false, QStringLiteral("ConfirmCancel"));
    QPointer<UsersManage> self(this);
    connect(dialog, &KitDialog::chosen, this, [self, record, on](int index) {
        if (self && index == 0)
            self->model_->set_active(record, !on);
    });
    dialog->open();
}

void UsersManage::open_editor(const QJsonObject &record)
{
    // Held in a QPointer, which turns null when the editor frees itself, so editor() does not
    // return a dangling pointer.
    editor_ = StaffOverlays::open_editor(
        this, context_.staff, context_.toasts, record, model_->mode(), [this] { model_->load(); },
        [this](const QJsonObject &credentials) { open_credentials(credentials); });
}

// Reached both from the model's credentials_ready and from the editor's callback after a create,
// so both show sign-in data the same way.
void UsersManage::open_credentials(const QJsonObject &credentials)
{
    credentials_ =
        StaffOverlays::open_credentials(this, context_.create_credentials_screen, context_.toasts, credentials);
}

void UsersManage::_close()
{
    // deleteLater frees the widget only once control is back in the event loop, so another close
    // could still arrive; the flag keeps closed from being emitted twice.
    if (closing_)
        return;
    closing_ = true;
    // Shut down before closed is emitted, so listeners find the model already stopped while the
    // widget itself still exists.
    model_->shut();
    emit closed();
    hide();
    deleteLater();
}
