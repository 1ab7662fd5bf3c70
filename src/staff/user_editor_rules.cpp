/*
 * Checks the typed form and builds the JSON body for a create or an edit. A refusal comes back as
 * a Result with an error text, plus the field to mark when one is at fault, so callers test ok()
 * before using body. Creating leaves blank optional fields out, while editing looks at the stored
 * record to tell a blank that was always blank from one just cleared.
 */
#include "staff/user_editor_rules.h"

#include "staff/staff_records.h"

namespace UserEditorRules {

namespace {

void put_if_given(QJsonObject &body, const char *key, const QString &typed)
{
    const QString value = typed.trimmed();
    if (!value.isEmpty())
        body.insert(QLatin1String(key), value);
}

// Sent when given, and as "" when the user emptied a field that held something.
void put_or_clear(QJsonObject &body, const QJsonObject &record, const char *key, const QString &typed)
{
    // With "12" stored under groupId, a blank field sends ""; with nothing stored, the key is left
    // out. Spaces alone count as blank.
    const QString value = typed.trimmed();
    if (!value.isEmpty() || !StaffRecords::text(record, QLatin1String(key)).isEmpty())
        body.insert(QLatin1String(key), value);
}

Result missing_name()
{
    Result result;
    result.error = QStringLiteral("Укажите ФИО");
    result.invalid = Result::Field::FullName;
    return result;
}

} // namespace

QString normalize_mode(const QString &mode)
{
    const QString trimmed = mode.trimmed();
    return StaffRecords::MODES.contains(trimmed) ? trimmed : StaffRecords::STUDENTS;
}

Result create_body(const QString &mode, const EditorForm &form)
{
    const QString name = form.full_name.trimmed();
    if (name.isEmpty())
        return missing_name();
    Result result;
    result.body.insert(QStringLiteral("fullName"), name);
    put_if_given(result.body, "login", form.login);
    // Neither tested nor stored trimmed, so a password made only of spaces is still sent.
    if (!form.password.isEmpty())
        result.body.insert(QStringLiteral("password"), form.password);
    put_if_given(result.body, "phone", form.phone);
    const QString normalized = normalize_mode(mode);
    if (normalized == StaffRecords::TEACHERS) {
        result.body.insert(QStringLiteral("kind"),
                           form.theory_kind ? QStringLiteral("theory") : QStringLiteral("instructor"));
    } else if (normalized == StaffRecords::ADMINS) {
        const QString school = form.school_id.trimmed();
        if (school.isEmpty()) {
            // A fresh Result, so the refusal does not carry the name, login and password already
            // put into result.body.
            Result refused;
            refused.error = QStringLiteral("Для администратора укажите ID автошколы");
            refused.invalid = Result::Field::SchoolId;
            return refused;
        }
        result.body.insert(QStringLiteral("schoolId"), school);
    } else {
        put_if_given(result.body, "groupId", form.group);
        put_if_given(result.body, "teacherInstructorId", form.instructor);
        put_if_given(result.body, "teacherTheoryId", form.theory);
    }
    return result;
}

Result edit_body(const QJsonObject &record, const QString &mode, const EditorForm &form, bool can_manage_users)
{
    // Comes before the name check: with both missing, this error is the one reported, and no field
    // is marked.
    if (StaffRecords::text(record, QStringLiteral("id")).isEmpty()) {
        Result result;
        result.error = QStringLiteral("Не найден пользователь");
        return result;
    }
    const QString name = form.full_name.trimmed();
    if (name.isEmpty())
        return missing_name();
    Result result;
    result.body.insert(QStringLiteral("fullName"), name);
    put_or_clear(result.body, record, "phone", form.phone);
    // Group and teacher ids go only for students; login, password, kind and schoolId are not part
    // of an edit in any mode.
    if (normalize_mode(mode) == StaffRecords::STUDENTS) {
        put_or_clear(result.body, record, "groupId", form.group);
        put_or_clear(result.body, record, "teacherInstructorId", form.instructor);
        put_or_clear(result.body, record, "teacherTheoryId", form.theory);
    }
    // Without the right the key is left out rather than sent as false, so form.active then has no
    // effect.
    if (can_manage_users)
        result.body.insert(QStringLiteral("active"), form.active);
    return result;
}

QString create_title(const QString &mode)
{
    const QString normalized = normalize_mode(mode);
    if (normalized == StaffRecords::TEACHERS)
        return QStringLiteral("Новый учитель");
    if (normalized == StaffRecords::ADMINS)
        return QStringLiteral("Новый администратор");
    return QStringLiteral("Новый ученик");
}

} // namespace UserEditorRules
