/*
 * Carries one form from submit to the server and reports the outcome through signals. An empty
 * record_ stands for creating, so setup and open_edit pick the path by clearing or filling it.
 * submit has UserEditorRules check the form and sends only a body that passed.
 */
#include "staff/user_editor_model.h"

#include "staff/staff_records.h"

#include <QPointer>

UserEditorModel::UserEditorModel(StaffContext context, QObject *parent)
    : QObject(parent), context_(std::move(context)), mode_(StaffRecords::STUDENTS)
{
}

void UserEditorModel::setup(const QString &mode)
{
    mode_ = UserEditorRules::normalize_mode(mode);
    record_ = QJsonObject();
    emit mode_changed();
}

void UserEditorModel::open_edit(const QJsonObject &user)
{
    record_ = user;
    mode_ = StaffRecords::mode_of_role(StaffRecords::text(user, QStringLiteral("role")));
    emit mode_changed();
}

QString UserEditorModel::title() const
{
    if (editing())
        return QStringLiteral("Пользователь: %1").arg(StaffRecords::text(record_, QStringLiteral("fullName")));
    return UserEditorRules::create_title(mode_);
}

QCoro::Task<> UserEditorModel::submit(EditorForm form)
{
    // A second press while a request is out returns without any signal, so no duplicate account is
    // sent for.
    if (busy_ || shut_)
        co_return;
    const bool edit = editing();
    const UserEditorRules::Result checked = edit
        ? UserEditorRules::edit_body(record_, mode_, form, context_.manages_users())
        : UserEditorRules::create_body(mode_, form);
    if (!checked.ok()) {
        emit failed(checked.error, checked.invalid);
        co_return;
    }
    const ApiCall call = edit ? StaffRecords::edit_call(StaffRecords::text(record_, QStringLiteral("id")), checked.body)
                              : StaffRecords::create_call(mode_, checked.body);
    // The model can be deleted while the reply is awaited, so after co_await self must be tested
    // before any member is read, shut_ included.
    QPointer<UserEditorModel> self(this);
    busy_ = true;
    emit busy_changed(true, edit ? QStringLiteral("Сохраняем…") : QStringLiteral("Создаём…"));
    const ApiOutcome outcome = co_await context_.route.send(call);
    if (!self || shut_)
        co_return;
    busy_ = false;
    emit busy_changed(false, QString());
    if (!outcome.ok) {
        emit failed(StaffRecords::editor_error_text(outcome), Field::None);
        co_return;
    }
    if (edit) {
        const QJsonValue user = outcome.data.toObject().value(QLatin1String("user"));
        // A successful reply without a user object still counts as saved; listeners then get the
        // stored record instead.
        emit updated(user.isObject() ? user.toObject() : record_);
        emit toast(QStringLiteral("Изменения сохранены"));
    } else {
        emit created(StaffRecords::credentials_after_create(outcome.data, form.full_name));
        emit toast(QStringLiteral("Пользователь создан"));
    }
}
