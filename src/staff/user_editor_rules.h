#pragma once

#include <QJsonObject>
#include <QString>

// What the user editor's fields hold, as typed.
struct EditorForm {
    QString full_name;
    QString login;
    QString password; // sent exactly as typed
    QString phone;
    QString group;
    QString instructor;
    QString theory;
    bool theory_kind = false; // "Преподаватель теории" chosen for a new teacher
    QString school_id;
    bool active = true;
};

// The user editor's checks and bodies: pure, so every role's body is table-tested.
namespace UserEditorRules {

// Anything but students, teachers or admins (trimmed) is students.
QString normalize_mode(const QString &mode);

struct Result {
    enum class Field { None, FullName, SchoolId };
    QString error; // empty when the body may go
    Field invalid = Field::None;
    QJsonObject body;
    bool ok() const { return error.isEmpty(); }
};

Result create_body(const QString &mode, const EditorForm &form);
// A field the user emptied that held a value is sent as an empty text, so the server clears it
// instead of keeping what was there.
Result edit_body(const QJsonObject &record, const QString &mode, const EditorForm &form, bool can_manage_users);

QString create_title(const QString &mode);

} // namespace UserEditorRules
