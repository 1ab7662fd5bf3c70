#include "staff/user_editor.h"

#include "services/toast_sink.h"
#include "staff/staff_records.h"
#include "ui/anim.h"
#include "ui/kit_widgets.h"
#include "ui/parent_fill.h"
#include "ui/ui_kit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel *wrapped(QLabel *label)
{
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A caption in muted 13-point text over its field.
QWidget *captioned(const QString &caption, QWidget *field)
{
    QWidget *row = UIKit::vbox(4);
    UIKit::box_layout(row)->addWidget(wrapped(UIKit::muted(caption, 13)));
    UIKit::box_layout(row)->addWidget(field);
    return row;
}

} // namespace

UserEditor::UserEditor(StaffContext context, ToastSink &toasts, QWidget *parent)
    : QWidget(parent), model_(new UserEditorModel(std::move(context), this)), toasts_(toasts)
{
    setObjectName(QStringLiteral("UserEditor"));
    new ParentFill(this);
    setFocusPolicy(Qt::StrongFocus);
    _build();
    connect(model_, &UserEditorModel::mode_changed, this, &UserEditor::_apply_mode);
    connect(model_, &UserEditorModel::busy_changed, this, [this](bool on, const QString &text) {
        submit_->setEnabled(!on);
        UIKit::set_busy(this, on, text);
        if (on)
            _show_status(text, false);
    });
    connect(model_, &UserEditorModel::failed, this, [this](const QString &text, UserEditorModel::Field field) {
        _show_status(text, true);
        KitLineEdit *invalid = field == UserEditorModel::Field::FullName ? full_name_
            : field == UserEditorModel::Field::SchoolId                  ? school_
                                                                         : nullptr;
        if (invalid) {
            UIKit::invalid(invalid, true);
            Anim::shake(invalid);
            invalid->setFocus();
        }
    });
    connect(model_, &UserEditorModel::toast, this,
            [this](const QString &text) { toasts_.show(ToastKind::Info, text); });
    connect(model_, &UserEditorModel::created, this, [this](const QJsonObject &credentials) {
        emit created(credentials);
        _close();
    });
    connect(model_, &UserEditorModel::updated, this, [this](const QJsonObject &user) {
        emit updated(user);
        _close();
    });
    _apply_mode();
}

void UserEditor::_build()
{
    auto *outer = new QVBoxLayout(this);
    const int margin = UIKit::px(12);
    outer->setContentsMargins(margin, margin, margin, margin);
    QScrollArea *scroll = UIKit::scroll();
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    KitPanel *card = UIKit::card();
    card->setObjectName(QStringLiteral("UserEditorCard"));
    QVBoxLayout *column = card->column();

    title_ = wrapped(UIKit::title(QString()));
    title_->setObjectName(QStringLiteral("UserEditorTitle"));
    subtitle_ = wrapped(UIKit::muted(QString(), 13));
    column->addWidget(title_);
    column->addWidget(subtitle_);
    column->addWidget(UIKit::divider());

    column->addWidget(UIKit::section(QStringLiteral("Основные данные")));
    full_name_ = UIKit::line_edit(QStringLiteral("Фамилия Имя Отчество"));
    full_name_->setObjectName(QStringLiteral("UserEditorFullName"));
    column->addWidget(captioned(QStringLiteral("ФИО"), full_name_));
    login_ = UIKit::line_edit(QStringLiteral("оставьте пустым — сгенерирует сервер"));
    login_->setObjectName(QStringLiteral("UserEditorLogin"));
    login_row_ = captioned(QStringLiteral("Логин (необязательно)"), login_);
    column->addWidget(login_row_);
    password_ = UIKit::line_edit(QStringLiteral("оставьте пустым — сгенерирует сервер"), true);
    password_->setObjectName(QStringLiteral("UserEditorPassword"));
    password_row_ = captioned(QStringLiteral("Пароль (необязательно)"), password_);
    column->addWidget(password_row_);
    phone_ = UIKit::line_edit(QStringLiteral("+7 900 000-00-00"));
    phone_->setObjectName(QStringLiteral("UserEditorPhone"));
    column->addWidget(captioned(QStringLiteral("Телефон"), phone_));

    student_group_ = UIKit::vbox(8);
    UIKit::box_layout(student_group_)->addWidget(UIKit::section(QStringLiteral("Связи ученика")));
    group_ = UIKit::line_edit(QStringLiteral("например, g1"));
    group_->setObjectName(QStringLiteral("UserEditorGroup"));
    instructor_ = UIKit::line_edit(QStringLiteral("u_instructor"));
    instructor_->setObjectName(QStringLiteral("UserEditorInstructor"));
    theory_ = UIKit::line_edit(QStringLiteral("u_theory"));
    theory_->setObjectName(QStringLiteral("UserEditorTheory"));
    UIKit::box_layout(student_group_)->addWidget(captioned(QStringLiteral("Группа"), group_));
    UIKit::box_layout(student_group_)->addWidget(captioned(QStringLiteral("ID инструктора"), instructor_));
    UIKit::box_layout(student_group_)->addWidget(captioned(QStringLiteral("ID преподавателя теории"), theory_));
    column->addWidget(student_group_);

    teacher_group_ = UIKit::vbox(8);
    UIKit::box_layout(teacher_group_)->addWidget(UIKit::section(QStringLiteral("Специализация учителя")));
    kind_ = UIKit::option_button({QStringLiteral("Инструктор (вождение)"), QStringLiteral("Преподаватель теории")});
    kind_->setObjectName(QStringLiteral("UserEditorKind"));
    UIKit::box_layout(teacher_group_)->addWidget(kind_);
    column->addWidget(teacher_group_);

    school_group_ = UIKit::vbox(8);
    UIKit::box_layout(school_group_)->addWidget(UIKit::section(QStringLiteral("Revudured")));
    school_ = UIKit::line_edit(QStringLiteral("sch_1 — обязателен для администратора"));
    school_->setObjectName(QStringLiteral("UserEditorSchool"));
    UIKit::box_layout(school_group_)->addWidget(captioned(QStringLiteral("ID автошколы"), school_));
    column->addWidget(school_group_);

    state_group_ = UIKit::vbox(8);
    UIKit::box_layout(state_group_)->addWidget(UIKit::section(QStringLiteral("Состояние")));
    active_ = UIKit::check_box(QStringLiteral("Учётная запись активна"), true);
    active_->setObjectName(QStringLiteral("UserEditorActive"));
    UIKit::box_layout(state_group_)->addWidget(active_);
    column->addWidget(state_group_);

    status_ = wrapped(UIKit::muted(QString(), 13));
    status_->setObjectName(QStringLiteral("UserEditorStatus"));
    column->addWidget(status_);
    QWidget *buttons = UIKit::vbox(8);
    submit_ = UIKit::button(QStringLiteral("Создать"), true);
    submit_->setObjectName(QStringLiteral("UserEditorSubmit"));
    cancel_ = UIKit::button(QStringLiteral("Отмена"));
    cancel_->setObjectName(QStringLiteral("UserEditorCancel"));
    UIKit::box_layout(buttons)->addWidget(submit_);
    UIKit::box_layout(buttons)->addWidget(cancel_);
    column->addWidget(buttons);
    column->addStretch(1);

    scroll->setWidget(card);
    connect(submit_, &QAbstractButton::clicked, this, &UserEditor::submit);
    connect(cancel_, &QAbstractButton::clicked, this, &UserEditor::_close);
    Anim::fade_in(card);
}

void UserEditor::setup(const QString &mode)
{
    model_->setup(mode);
}

void UserEditor::open_edit(const QJsonObject &user)
{
    model_->open_edit(user);
    _fill(user);
}

void UserEditor::_apply_mode()
{
    const bool edit = model_->editing();
    const QString mode = model_->mode();
    title_->setText(model_->title());
    submit_->setText(edit ? QStringLiteral("Сохранить") : QStringLiteral("Создать"));
    subtitle_->setText(edit ? QStringLiteral("Изменение ФИО, телефона, группы, учителей и активности.")
                            : QStringLiteral("Логин и пароль можно не заполнять — их сгенерирует сервер и покажет "
                                             "на экране QR."));
    login_row_->setVisible(!edit);
    password_row_->setVisible(!edit);
    student_group_->setVisible(mode == StaffRecords::STUDENTS);
    teacher_group_->setVisible(!edit && mode == StaffRecords::TEACHERS);
    school_group_->setVisible(!edit && mode == StaffRecords::ADMINS);
    state_group_->setVisible(edit);
}

void UserEditor::_fill(const QJsonObject &user)
{
    using StaffRecords::text;
    full_name_->setText(text(user, QStringLiteral("fullName")));
    phone_->setText(text(user, QStringLiteral("phone")));
    group_->setText(text(user, QStringLiteral("groupId")));
    instructor_->setText(text(user, QStringLiteral("teacherInstructorId")));
    theory_->setText(text(user, QStringLiteral("teacherTheoryId")));
    active_->setChecked(StaffRecords::active(user));
    for (KitLineEdit *field : {full_name_, phone_, group_, instructor_, theory_})
        field->setCursorPosition(0);
}

EditorForm UserEditor::form() const
{
    EditorForm form;
    form.full_name = full_name_->text();
    form.login = login_->text();
    form.password = password_->text();
    form.phone = phone_->text();
    form.group = group_->text();
    form.instructor = instructor_->text();
    form.theory = theory_->text();
    form.theory_kind = kind_->currentIndex() == 1;
    form.school_id = school_->text();
    form.active = active_->isChecked();
    return form;
}

void UserEditor::submit()
{
    if (model_->busy())
        return;
    UIKit::clear_invalid({full_name_, login_, password_, phone_, school_});
    model_->submit(form());
}

void UserEditor::_show_status(const QString &text, bool error)
{
    status_->setText(text);
    UIKit::set_text_color(status_, error ? UIKit::DANGER : UIKit::MUTED);
    if (error)
        Anim::shake(status_);
}

void UserEditor::keyPressEvent(QKeyEvent *event)
{
    if (UIKit::is_back_key(event) && !model_->busy()) {
        _close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void UserEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor background = UIKit::BG;
    background.setAlphaF(0.9);
    painter.fillRect(rect(), background);
}

void UserEditor::_close()
{
    if (closing_)
        return;
    closing_ = true;
    model_->shut();
    emit closed();
    hide();
    if (parentWidget())
        parentWidget()->setFocus(Qt::OtherFocusReason);
    deleteLater();
}
