#pragma once

#include "services/api_call.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// What the staff screens exchange with the school server: the staff user record and list
// replies, the credentials record, the calls as values, and the two error-text tables.
namespace StaffRecords {

inline const QString STUDENTS = QStringLiteral("students");
inline const QString TEACHERS = QStringLiteral("teachers");
inline const QString ADMINS = QStringLiteral("admins");
inline const QStringList MODES{STUDENTS, TEACHERS, ADMINS};

// A record's text key, trimmed; empty when missing or not a text.
QString text(const QJsonObject &record, const QString &key);
// A missing `active` counts as true.
bool active(const QJsonObject &record);
// "Ученик", "Инструктор", …; empty for a role the list does not name.
QString role_caption(const QJsonObject &record);
// The mode an existing account is edited in: by its role, students when unknown.
QString mode_of_role(const QString &role);

// The accounts of a list reply: the first of students, teachers, admins, users, items that
// holds an array; only the entries that are objects.
QList<QJsonObject> list_entries(const QJsonValue &reply);
// The students section reads `students` alone, and `total` (the array's size when missing).
QList<QJsonObject> students_of(const QJsonValue &reply);
int total_of(const QJsonValue &reply, int counted);

ApiCall list_call(const QString &mode, int limit, int offset, const QString &search);
ApiCall create_call(const QString &mode, const QJsonObject &body);
ApiCall edit_call(const QString &user_id, const QJsonObject &body);
ApiCall set_active_call(const QString &user_id, bool active);
// Blocks (an empty object as the body) or, with `hard`, deletes for ever (no body).
ApiCall delete_call(const QString &user_id, bool hard);
ApiCall credentials_call(const QString &user_id);

// The credentials screen's record from a credentials reply: the caller's record fills in the
// login and the name when the reply lacks them.
QJsonObject credentials_for(const QJsonObject &reply, const QJsonObject &record);
// What a credentials request came to: the record to show, or the error toast's text.
struct CredentialsReply {
    QJsonObject credentials;
    QString error; // empty on success
};
CredentialsReply read_credentials(const ApiOutcome &outcome, const QJsonObject &record);
// Fresh sign-in data for the account of a record with an id, read as above.
QCoro::Task<CredentialsReply> fetch_credentials(ApiRoute route, QJsonObject record);

// The credentials record after a create: the reply's credentials (nested or flat) named after
// the new account, never empty.
QJsonObject credentials_after_create(const QJsonValue &reply, const QString &typed_name);

// The users manager's and students section's texts for a failure.
QString staff_error_text(const ApiOutcome &outcome);
// The user editor's.
QString editor_error_text(const ApiOutcome &outcome);

} // namespace StaffRecords
