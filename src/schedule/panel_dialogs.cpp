/*
 * Builds the pop-ups of the schedule panel and turns their confirming buttons into signals.
 * open_frame is the one place that creates a KitDialog, and it closes the previous one first, so
 * modal_ and modal_title_ describe at most one frame. The show_ methods fill the column that
 * begin_modal returns, add the button row through add_button and connect the confirming button to
 * a lambda that reads the widgets on click. Those confirming buttons are made with keep_open,
 * because their handlers decide themselves whether and when to close. modal_state reads titles,
 * times and dates back from the live widgets through marker properties. The star rating is the
 * exception: it lives in rating_draft_, which set_rating_draft keeps in step with the stars.
 */
#include "schedule/panel_dialogs.h"

#include "schedule/panel_rules.h"
#include "schedule/slot_grid_rules.h"
#include "schedule/slot_records.h"
#include "services/toast_sink.h"
#include "ui/kit_dialog.h"
#include "ui/kit_motion.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>

namespace {

const QString kTimeNoneMsg = QStringLiteral("Выберите хотя бы одно время");
const QString kDateNoneMsg = QStringLiteral("Выберите дату");
const QString kStudentNoneMsg = QStringLiteral("Выберите ученика");
// Longest note the note dialog's field accepts; the other text fields built here get no limit of
// their own.
constexpr int kNoteLimit = 2000;
// Opacity of the stars above the chosen rating; set_rating_draft gives the others 1.0.
constexpr double kDimStarOpacity = 0.38;

// The name becomes the object name, by which the field can be looked up from outside. The caller
// still has to add the field to a column, since no parent is given here.
KitLineEdit *field(const QString &placeholder, const QString &text, const QString &name)
{
    KitLineEdit *edit = UIKit::line_edit(placeholder);
    edit->setObjectName(name);
    edit->setText(text);
    edit->setMinimumHeight(UIKit::px(44));
    return edit;
}

KitOptionButton *choice_list(const QString &name)
{
    KitOptionButton *list = UIKit::option_button();
    list->setObjectName(name);
    list->setMinimumHeight(UIKit::px(44));
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return list;
}

// A time that is picked or not: off on the raised surface, on in the accent.
void apply_time_look(KitButton *button, bool on)
{
    // All states have to be filled in here because set_own_look takes the look as a whole. A
    // picked button uses one box for normal, hover, pressed and focus, so only an unpicked one
    // reacts to the pointer. The thicker border, 2 against 1, marks the picked state besides the
    // colour.
    ControlLook look;
    if (on) {
        look.normal = look.hover = look.pressed = look.focus =
            UIKit::tinted_box(KitColor::at_opacity(UIKit::ACCENT, 0.18), UIKit::ACCENT, 2);
        look.text = look.text_hover = look.text_pressed = look.text_focus = UIKit::ACCENT;
    } else {
        look.normal = look.focus = UIKit::tinted_box(UIKit::SURFACE_ALT, UIKit::BORDER, 1);
        look.hover = UIKit::tinted_box(KitColor::lightened(UIKit::SURFACE_ALT, 0.06), UIKit::BORDER, 1);
        look.pressed = look.normal;
        look.text = look.text_hover = look.text_pressed = look.text_focus = UIKit::TEXT;
    }
    // Shared by both branches, so a disabled button looks the same whether it is picked or not.
    look.disabled = UIKit::tinted_box(UIKit::SURFACE, UIKit::BORDER, 1);
    look.font_size = 14;
    button->set_own_look(look);
}

KitButton *time_button(const QString &time, bool on)
{
    auto *button = new KitButton(time);
    button->setObjectName(QStringLiteral("ScheduleTime_") + time);
    button->setProperty(PanelDialogs::TIME_MARK, true);
    button->setCheckable(true);
    // Set before the toggled handler is connected, so a preselected time opens without a press
    // animation. That is also why the first look has to be applied by hand below.
    button->setChecked(on);
    button->setMinimumHeight(UIKit::px(44));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    apply_time_look(button, on);
    // toggled fires for clicks, for the keyboard and for setChecked from code, so look and checked
    // state cannot drift apart. The button is its own context object, which ends the connection
    // together with it.
    QObject::connect(button, &QAbstractButton::toggled, button, [button](bool checked) {
        apply_time_look(button, checked);
        UIKit::animate_press(button);
    });
    return button;
}

// An unmarked widget has no such property, and the invalid QVariant it returns converts to false;
// that is how buttons such as the cancel button stay out of the lists. Times are added whether or
// not they are checked. Should more than one list carry the date mark, the last one found sets the
// date.
void collect(const QWidget *node, PanelDialogs::ModalState &state)
{
    // In the order the controls stand, as a depth-first walk finds them.
    for (const QAbstractButton *button : node->findChildren<QAbstractButton *>()) {
        if (button->property(PanelDialogs::ACTION_MARK).toBool())
            state.actions << button->text();
        if (button->property(PanelDialogs::TIME_MARK).toBool())
            state.times << button->text();
    }
    for (const QComboBox *list : node->findChildren<QComboBox *>()) {
        if (list->property(PanelDialogs::DATE_LIST_MARK).toBool())
            state.date = list->currentData().toString();
    }
}

} // namespace

// All five keys are present even when nothing is open; the values are then false, empty texts and
// empty lists, the defaults of ModalState.
QVariantMap PanelDialogs::ModalState::to_map() const
{
    return QVariantMap{{QStringLiteral("open"), open},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("actions"), actions},
                       {QStringLiteral("times"), times},
                       {QStringLiteral("date"), date}};
}

// The panel is also the QObject parent and so deletes this object. The toast sink is only
// borrowed: it may be null, which warn checks, but otherwise must outlive this object, because a
// plain pointer does not notice its deletion.
PanelDialogs::PanelDialogs(QWidget *panel, ToastSink *toasts) : QObject(panel), panel_(panel), toasts_(toasts) {}

PanelDialogs::~PanelDialogs() = default;

// Returns null only when the panel is gone; the callers then return without building content. By
// the time it returns, the dialog is already open and modal_changed has been emitted, so listeners
// to that signal see the frame before its content and buttons are added.
KitDialog *PanelDialogs::open_frame(const QString &name, const QString &title, bool at_bottom)
{
    close_modal();
    if (!panel_)
        return nullptr;
    auto *dialog = new KitDialog(panel_, title);
    dialog->setObjectName(name);
    dialog->set_dismissible(true);
    dialog->set_dim_opacity(DIM_OPACITY);
    dialog->title_label()->setFont(UIKit::bold_font(19));
    // The margins and the trimming depend on the dialog having a QVBoxLayout; with another layout
    // the cast gives null and the frame keeps the kit's placement. takeAt only detaches an item
    // from the layout, so it must be deleted by hand, and the count check makes sure index 2
    // exists.
    auto *outer = qobject_cast<QVBoxLayout *>(dialog->layout());
    const int margin = UIKit::px(at_bottom ? 10 : 16);
    if (outer) {
        outer->setContentsMargins(margin, margin, margin, margin);
        // A sheet stands on the bottom edge: only the space above it stretches.
        if (at_bottom && outer->count() == 3)
            delete outer->takeAt(2);
    }
    UIKit::box_layout(dialog->body())->setSpacing(UIKit::px(at_bottom ? 8 : 10));
    modal_ = dialog;
    modal_title_ = title;
    // The comparison matters when one dialog replaces another: a closed signal from the old dialog
    // must not wipe the pointer and title of the new one. modal_changed is emitted in both cases.
    // Closing by the user, without close_modal, is cleaned up here too.
    connect(dialog, &KitDialog::closed, this, [this, dialog] {
        if (modal_ == dialog) {
            modal_ = nullptr;
            modal_title_.clear();
        }
        emit modal_changed();
    });
    dialog->open();
    UIKit::animate_in(dialog->panel());
    emit modal_changed();
    return dialog;
}

QWidget *PanelDialogs::begin_modal(const QString &title)
{
    KitDialog *dialog = open_frame(MODAL_NAME, title, false);
    return dialog ? dialog->body() : nullptr;
}

// Differs from begin_modal in object name, margins, spacing and position. An empty subtitle adds
// no label, so the caller's content then starts at the top of the column.
QWidget *PanelDialogs::begin_sheet(const QString &title, const QString &subtitle)
{
    KitDialog *dialog = open_frame(SHEET_NAME, title, true);
    if (!dialog)
        return nullptr;
    if (!subtitle.isEmpty())
        UIKit::box_layout(dialog->body())->addWidget(UIKit::wrapped_muted(subtitle, 13));
    return dialog->body();
}

// Works on whichever frame is current, so it has to follow begin_modal or begin_sheet. Without an
// open frame it returns null.
KitButton *PanelDialogs::add_button(const QString &text, bool primary, const QString &name, bool keep_open)
{
    return modal_ ? modal_->add_button(text, primary, name, keep_open) : nullptr;
}

void PanelDialogs::close_modal()
{
    if (!modal_)
        return;
    // modal_ is cleared before close_dialog runs, so code reacting to the closing already finds
    // is_open false and may open a new dialog. The local pointer keeps the old one reachable for
    // the call. Calling this with nothing open does nothing.
    KitDialog *dialog = modal_;
    modal_ = nullptr;
    modal_title_.clear();
    dialog->close_dialog();
}

PanelDialogs::ModalState PanelDialogs::modal_state() const
{
    ModalState state;
    if (!modal_)
        return state;
    state.open = true;
    state.title = modal_title_;
    // Read from the widgets at the time of the call, so the date reflects the current choice in
    // the list and not the one the dialog opened with.
    collect(modal_, state);
    return state;
}

void PanelDialogs::warn(const QString &text) const
{
    if (toasts_)
        toasts_->show(ToastKind::Warning, text);
}

void PanelDialogs::show_confirm(const QString &title, const QString &message, const QString &ok_text,
                                std::function<void()> on_ok)
{
    QWidget *body = begin_modal(title);
    if (!body)
        return;
    UIKit::box_layout(body)->addWidget(UIKit::wrapped_muted(message, 14));
    add_button(QStringLiteral("Отмена"), false, QStringLiteral("ScheduleConfirmCancel"));
    // keep_open is true because the handler below closes the frame itself, in the order it needs.
    KitButton *ok = add_button(ok_text, true, QStringLiteral("ScheduleConfirmOk"), true);
    connect(ok, &QAbstractButton::clicked, this, [this, on_ok = std::move(on_ok)] {
        // Closing comes first so that on_ok may open another dialog; the other way round,
        // close_modal would shut the one on_ok had just opened. An empty function is allowed and
        // makes the button merely close.
        close_modal();
        if (on_ok)
            on_ok();
    });
}

void PanelDialogs::show_unbook_on_behalf_confirm(const QJsonObject &slot)
{
    // Both values go into one arg call, which fills the places in a single pass. With two chained
    // calls, a "%2" inside the first value would be taken for a placeholder.
    const QString message = QStringLiteral("%1 · %2. Слот снова станет свободным.")
                                .arg(PanelRules::slot_when(slot), PanelRules::student_name(slot));
    show_confirm(QStringLiteral("Снять запись?"), message, QStringLiteral("Снять запись"),
                 [this, slot] { emit unbook_on_behalf_requested(slot); });
}

void PanelDialogs::show_cancel_dialog(const QJsonObject &slot)
{
    QWidget *body = begin_modal(QStringLiteral("Запросить отмену"));
    if (!body)
        return;
    QBoxLayout *column = UIKit::box_layout(body);
    column->addWidget(
        UIKit::wrapped_muted(QStringLiteral("%1. Учитель подтвердит отмену — до этого слот остаётся за вами.")
                                 .arg(PanelRules::slot_when(slot)),
                             14));
    KitLineEdit *reason = field(QStringLiteral("Причина (необязательно)"), {}, QStringLiteral("ScheduleCancelReason"));
    column->addWidget(reason);
    add_button(QStringLiteral("Оставить запись"), false, QStringLiteral("ScheduleCancelKeep"));
    KitButton *send = add_button(QStringLiteral("Запросить отмену"), true, QStringLiteral("ScheduleCancelSend"), true);
    connect(send, &QAbstractButton::clicked, this, [this, slot, reason] {
        // The text is copied out before closing, because the field belongs to the dialog and must
        // not be read once that is being torn down. The reason is optional, so an empty text is
        // passed on as it is.
        const QString text = reason->text();
        close_modal();
        emit cancel_requested(slot, text);
    });
}

void PanelDialogs::show_open_slots_dialog(const QStringList &dates, const QStringList &labels,
                                          const QString &preselect_date, const QStringList &preselect_times)
{
    QWidget *body = begin_modal(QStringLiteral("Открыть слоты"));
    if (!body)
        return;
    QBoxLayout *column = UIKit::box_layout(body);
    column->addWidget(
        UIKit::wrapped_muted(QStringLiteral("Выберите дату и время — ученики смогут записаться на эти слоты."), 13));

    KitOptionButton *list = choice_list(QStringLiteral("ScheduleDateList"));
    // The mark lets modal_state find this list and report its date.
    list->setProperty(DATE_LIST_MARK, true);
    // The label is what the user sees, the item data is the date that gets sent. If labels is
    // shorter than dates, the remaining items show the date itself.
    for (int i = 0; i < dates.size(); ++i)
        list->addItem(i < labels.size() ? labels.at(i) : dates.at(i), dates.at(i));
    // findData gives -1 for a date that is not on offer, and the first entry is taken instead.
    // With no dates at all the index stays -1, the current data is empty, and the send handler
    // answers with the date warning.
    const int chosen = preselect_date.isEmpty() ? -1 : list->findData(preselect_date);
    list->setCurrentIndex(chosen >= 0 ? chosen : (list->count() > 0 ? 0 : -1));
    column->addWidget(list);

    QWidget *grid_box = new QWidget;
    auto *grid = new QGridLayout(grid_box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(UIKit::px(8));
    QList<KitButton *> buttons;
    for (int i = 0; i < SlotGridRules::TIMES.size(); ++i) {
        const QString &time = SlotGridRules::TIMES.at(i);
        KitButton *button = time_button(time, preselect_times.contains(time));
        // Fills the grid row by row: with 4 columns, for example, index 5 would stand in row 1,
        // column 1.
        grid->addWidget(button, i / SlotGridRules::GRID_COLUMNS, i % SlotGridRules::GRID_COLUMNS);
        buttons << button;
    }
    column->addWidget(grid_box);
    column->addWidget(UIKit::wrapped_muted(QStringLiteral("Нажмите на время, чтобы выбрать несколько слотов."), 12));

    add_button(QStringLiteral("Отмена"), false, QStringLiteral("ScheduleOpenCancel"));
    KitButton *open = add_button(QStringLiteral("Открыть"), true, QStringLiteral("ScheduleOpenSend"), true);
    connect(open, &QAbstractButton::clicked, this, [this, list, buttons] {
        const QString date = list->currentData().toString().trimmed();
        // Collected by walking the buttons in grid order, so the times follow SlotGridRules::TIMES
        // and not the order in which they were pressed.
        QStringList times;
        for (KitButton *button : buttons) {
            if (button->isChecked())
                times << button->text();
        }
        // Both checks come before close_modal, so after a warning the dialog is still there with
        // the choices intact. Only the first failing check is reported.
        if (date.isEmpty()) {
            warn(kDateNoneMsg);
            return;
        }
        if (times.isEmpty()) {
            warn(kTimeNoneMsg);
            return;
        }
        close_modal();
        emit open_slots_requested(date, times);
    });
}

void PanelDialogs::show_book_on_behalf_dialog(const QJsonObject &slot, const QJsonArray &students,
                                              const QString &selected_student_id)
{
    QWidget *body = begin_modal(QStringLiteral("Записать ученика"));
    if (!body)
        return;
    QBoxLayout *column = UIKit::box_layout(body);
    column->addWidget(
        UIKit::wrapped_muted(QStringLiteral("%1. Выберите своего ученика — он получит уведомление о занятии.")
                                 .arg(PanelRules::slot_when(slot)),
                             13));
    KitOptionButton *list = choice_list(QStringLiteral("ScheduleStudentList"));
    // An index into the list, not into students: entries without an id are skipped and would shift
    // the two apart. For the ids "", "a", "b" and a selected "b", the list holds a and b, and
    // chosen becomes 1. When the selected id does not occur, the first student stays chosen.
    int chosen = 0;
    for (const QJsonValue &value : students) {
        const QJsonObject student = value.toObject();
        const QString id = SlotRecords::trimmed_field(student, QStringLiteral("id"));
        if (id.isEmpty())
            continue;
        const QString name = SlotRecords::trimmed_field(student, QStringLiteral("fullName"));
        list->addItem(name.isEmpty() ? QStringLiteral("Ученик") : name, id);
        if (id == selected_student_id)
            chosen = list->count() - 1;
    }
    if (list->count() == 0) {
        // The list has not been put into the column yet on this path, so it is deleted here. The
        // dialog then offers only the closing button, as there is nobody to book.
        delete list;
        QLabel *empty =
            UIKit::wrapped_muted(QStringLiteral("Список учеников пуст. Подключитесь к сети, чтобы загрузить его."), 13);
        empty->setObjectName(QStringLiteral("ScheduleStudentsEmpty"));
        UIKit::set_text_color(empty, UIKit::WARNING);
        column->addWidget(empty);
        add_button(QStringLiteral("Закрыть"), false, QStringLiteral("ScheduleBookClose"));
        return;
    }
    list->setCurrentIndex(chosen);
    column->addWidget(list);
    add_button(QStringLiteral("Отмена"), false, QStringLiteral("ScheduleBookCancel"));
    KitButton *book = add_button(QStringLiteral("Записать"), true, QStringLiteral("ScheduleBookSend"), true);
    connect(book, &QAbstractButton::clicked, this, [this, slot, list] {
        // Id and name are taken from the list before the dialog closes, since the list goes away
        // with it.
        const QString id = list->currentData().toString().trimmed();
        const QString name = list->currentText().trimmed();
        close_modal();
        if (id.isEmpty()) {
            warn(kStudentNoneMsg);
            return;
        }
        emit book_on_behalf_requested(slot, id, name);
    });
}

void PanelDialogs::show_note_dialog(const QJsonObject &slot)
{
    QWidget *body = begin_modal(QStringLiteral("Заметка к занятию"));
    if (!body)
        return;
    QBoxLayout *column = UIKit::box_layout(body);
    QString when = PanelRules::slot_when(slot);
    const QString student = SlotRecords::trimmed_field(slot, QStringLiteral("studentName"));
    if (!student.isEmpty())
        when += QStringLiteral(" · ") + student;
    column->addWidget(UIKit::wrapped_muted(when, 13));
    KitLineEdit *note =
        field(QStringLiteral("Например: проверить парковку и слепую зону"),
              SlotRecords::trimmed_field(slot, QStringLiteral("teacherNote")), QStringLiteral("ScheduleNoteField"));
    note->setMaxLength(kNoteLimit);
    column->addWidget(note);
    column->addWidget(UIKit::wrapped_muted(
        QStringLiteral("Заметку видите только вы и сотрудники школы — ученику она не показывается."), 12));
    add_button(QStringLiteral("Отмена"), false, QStringLiteral("ScheduleNoteCancel"));
    KitButton *save = add_button(QStringLiteral("Сохранить"), true, QStringLiteral("ScheduleNoteSave"), true);
    // Emits without closing, so the typed note stays in the field until close_modal is called or
    // the user dismisses the dialog.
    connect(save, &QAbstractButton::clicked, this,
            [this, slot, note] { emit note_save_requested(slot, note->text()); });
}

void PanelDialogs::show_rating_dialog(const QJsonObject &slot)
{
    // Clamped as a 64-bit number before it is narrowed to int: a rating of 4294967297 becomes 5,
    // whereas narrowing first would usually turn it into 1. Draft and star list are reset before
    // begin_modal because that call emits modal_changed, and listeners should not meet the
    // previous dialog's stars.
    rating_draft_ = int(std::clamp<qint64>(PanelRules::slot_rating(slot), 0, 5));
    rating_buttons_.clear();
    QWidget *body = begin_modal(QStringLiteral("Оценить занятие"));
    if (!body)
        return;
    QBoxLayout *column = UIKit::box_layout(body);
    column->addWidget(UIKit::wrapped_muted(
        QStringLiteral("%1 · %2").arg(PanelRules::slot_when(slot), PanelRules::teacher_label(slot)), 13));

    QWidget *stars = UIKit::hbox(6);
    QBoxLayout *row = UIKit::box_layout(stars);
    row->addStretch(1);
    for (int value = 1; value <= 5; ++value) {
        // The primary flag is fixed here from the slot's own rating; later clicks change only the
        // opacity of a star.
        KitButton *star = UIKit::button(QStringLiteral("★"), value <= rating_draft_);
        star->setObjectName(QStringLiteral("ScheduleStar%1").arg(value));
        star->setFixedSize(UIKit::px(48), UIKit::px(48));
        star->setFont(UIKit::font(24));
        ControlLook look = star->own_look();
        look.font_size = 24;
        star->set_own_look(look);
        connect(star, &QAbstractButton::clicked, this, [this, value] { set_rating_draft(value); });
        row->addWidget(star);
        rating_buttons_ << star;
    }
    row->addStretch(1);
    column->addWidget(stars);
    QLabel *hint = UIKit::wrapped_muted(QStringLiteral("Нажмите на звезду: 1 — плохо, 5 — отлично"), 12);
    hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(hint);
    KitLineEdit *comment =
        field(QStringLiteral("Комментарий (необязательно)"),
              SlotRecords::trimmed_field(slot, QStringLiteral("feedback")), QStringLiteral("ScheduleRatingComment"));
    column->addWidget(comment);
    add_button(QStringLiteral("Позже"), false, QStringLiteral("ScheduleRatingLater"));
    KitButton *send = add_button(QStringLiteral("Отправить оценку"), true, QStringLiteral("ScheduleRatingSend"), true);
    const QString id = PanelRules::slot_id(slot);
    // rating_draft_ is read through this at the time of the click, so the last star pressed
    // counts, while the slot id was fixed when the dialog opened. Without any star chosen the
    // rating goes out as 0.
    connect(send, &QAbstractButton::clicked, this,
            [this, id, comment] { emit feedback_requested(id, rating_draft_, comment->text()); });
    // Brings the new stars to the opacity of the starting draft; it can only run once all five are
    // in rating_buttons_.
    set_rating_draft(rating_draft_);
}

void PanelDialogs::set_rating_draft(int value)
{
    rating_draft_ = std::clamp(value, 0, 5);
    for (int i = 0; i < rating_buttons_.size(); ++i) {
        KitButton *star = rating_buttons_.at(i);
        if (!star)
            continue;
        // Star i stands for the rating i + 1. With a draft of 3, indexes 0 to 2 are fully visible
        // and 3 and 4 are dimmed.
        KitTransform::of(star)->set_opacity(i + 1 <= rating_draft_ ? 1.0 : kDimStarOpacity);
    }
}
