/*
 * Turns staff user records and server replies into values the screens can show, and builds the
 * matching calls as plain values. The readers forgive odd replies: a wrong type gives an empty
 * list, a fallback or a default. List and create calls take their path from the mode, while a call
 * on one account goes through user_call, which checks the id. Only fetch_credentials sends,
 * joining credentials_call and read_credentials. Nothing here keeps state between calls, and the
 * two error tables turn a failed outcome into text for the user.
 */
#include "staff/staff_records.h"

#include "platform/json_text.h"
#include "services/api_request.h"

namespace StaffRecords {

namespace {

// An unknown mode falls back to students, so a call built with one goes to /students.
QString path_of(const QString &mode)
{
    return QLatin1Char('/') + (MODES.contains(mode) ? mode : STUDENTS);
}

// The id is checked before it is escaped into the path, and one that fails the check yields an
// unsendable call. The tail is appended as it is, so it must be a ready path part: /credentials
// after an id of 42 gives /users/42/credentials.
ApiCall user_call(const QString &method, const QString &user_id, const QString &tail = {})
{
    if (!ApiRequests::usable_path_id(user_id))
        return ApiCall::unsendable();
    ApiCall call;
    call.method = method;
    call.path = QStringLiteral("/users/") + ApiRequests::path_segment(user_id) + tail;
    return call;
}

bool is_network(const QString &code)
{
    return code == QLatin1String("NETWORK_ERROR") || code == QLatin1String("TIMEOUT");
}

} // namespace

QString text(const QJsonObject &record, const QString &key)
{
    const QJsonValue value = record.value(key);
    // Only real strings are trimmed here; another type, such as a numeric id, is left to
    // json_text.
    return value.isString() ? value.toString().trimmed() : json_text(value, JsonText::ID);
}

bool active(const QJsonObject &record)
{
    const QJsonValue value = record.value(QLatin1String("active"));
    // Only a JSON false reads as blocked: null, 0 or the text "false" all count as active.
    return value.isBool() ? value.toBool() : true;
}

QString role_caption(const QJsonObject &record)
{
    const QString role = text(record, QStringLiteral("role"));
    if (role == QLatin1String("student"))
        return QStringLiteral("Ученик");
    if (role == QLatin1String("teacher")) {
        const QString kind = text(record, QStringLiteral("teacherKind"));
        if (kind == QLatin1String("theory"))
            return QStringLiteral("Преподаватель теории");
        if (kind == QLatin1String("instructor"))
            return QStringLiteral("Инструктор");
        return QStringLiteral("Учитель");
    }
    if (role == QLatin1String("admin"))
        return QStringLiteral("Администратор");
    if (role == QLatin1String("superadmin"))
        return QStringLiteral("Суперадминистратор");
    return {};
}

QString mode_of_role(const QString &role)
{
    if (role == QLatin1String("teacher"))
        return TEACHERS;
    if (role == QLatin1String("admin") || role == QLatin1String("superadmin"))
        return ADMINS;
    return STUDENTS;
}

QList<QJsonObject> list_entries(const QJsonValue &reply)
{
    const QJsonObject object = reply.toObject();
    for (const char *key : {"students", "teachers", "admins", "users", "items"}) {
        const QJsonValue value = object.value(QLatin1String(key));
        // The first key holding an array wins even when it is empty: students as [] beside a
        // filled users gives no entries.
        if (!value.isArray())
            continue;
        QList<QJsonObject> entries;
        for (const QJsonValue &entry : value.toArray()) {
            if (entry.isObject())
                entries.append(entry.toObject());
        }
        return entries;
    }
    return {};
}

QList<QJsonObject> students_of(const QJsonValue &reply)
{
    QList<QJsonObject> entries;
    for (const QJsonValue &entry : reply.toObject().value(QLatin1String("students")).toArray()) {
        if (entry.isObject())
            entries.append(entry.toObject());
    }
    return entries;
}

int total_of(const QJsonValue &reply, int counted)
{
    const QJsonValue total = reply.toObject().value(QLatin1String("total"));
    if (!total.isDouble())
        return counted;
    const double value = total.toDouble();
    // The negated test also turns away NaN. The upper bound keeps the cast within int: 12.7
    // becomes 12, while -1 or 2e9 gives counted.
    if (!(value >= 0) || value > 1e9)
        return counted;
    return int(value);
}

ApiCall list_call(const QString &mode, int limit, int offset, const QString &search)
{
    ApiQuery query{{QStringLiteral("limit"), limit}, {QStringLiteral("offset"), offset}};
    const QString q = search.trimmed();
    if (!q.isEmpty())
        query.append({QStringLiteral("q"), q});
    return ApiCall::get(path_of(mode), query);
}

ApiCall create_call(const QString &mode, const QJsonObject &body)
{
    return ApiCall::post(path_of(mode), body);
}

ApiCall edit_call(const QString &user_id, const QJsonObject &body)
{
    ApiCall call = user_call(QStringLiteral("PATCH"), user_id);
    call.body = body;
    return call;
}

ApiCall set_active_call(const QString &user_id, bool active)
{
    return edit_call(user_id, QJsonObject{{QStringLiteral("active"), active}});
}

ApiCall delete_call(const QString &user_id, bool hard)
{
    ApiCall call = user_call(QStringLiteral("DELETE"), user_id);
    if (hard)
        call.query = {{QStringLiteral("hard"), QStringLiteral("true")}};
    else
        call.body = QJsonObject();
    return call;
}

ApiCall credentials_call(const QString &user_id)
{
    ApiCall call = user_call(QStringLiteral("POST"), user_id, QStringLiteral("/credentials"));
    call.body = QJsonObject{{QStringLiteral("includeQr"), true}, {QStringLiteral("tab"), QStringLiteral("instructor")}};
    return call;
}

QJsonObject credentials_for(const QJsonObject &reply, const QJsonObject &record)
{
    QJsonObject credentials = reply;
    // Tests presence, not content: a login the reply holds as null or empty stays as it is.
    if (!credentials.contains(QLatin1String("login")))
        credentials.insert(QStringLiteral("login"), text(record, QStringLiteral("login")));
    if (!credentials.contains(QLatin1String("fullName")))
        credentials.insert(QStringLiteral("fullName"), text(record, QStringLiteral("fullName")));
    return credentials;
}

// Fills one side on each path. The error texts are never empty, so an empty error means success.
CredentialsReply read_credentials(const ApiOutcome &outcome, const QJsonObject &record)
{
    if (!outcome.ok)
        return {{}, staff_error_text(outcome)};
    if (!outcome.data.isObject())
        return {{}, QStringLiteral("Сервер не вернул данные для входа")};
    return {credentials_for(outcome.data.toObject(), record), {}};
}

// Route and record are taken by value because the coroutine's frame must own them across the wait;
// the record is read again afterwards.
QCoro::Task<CredentialsReply> fetch_credentials(ApiRoute route, QJsonObject record)
{
    const ApiCall call = credentials_call(text(record, QStringLiteral("id")));
    const ApiOutcome outcome = co_await route.send(call);
    co_return read_credentials(outcome, record);
}

// A nested credentials object wins over the flat reply, and a reply that is no object leaves only
// the typed name. With a user object, its login only fills a gap, but its id and fullName
// overwrite what the credentials held. For a user with login anna and an empty fullName, no login
// elsewhere and a typed " Anna ", the result has login anna and fullName Anna.
QJsonObject credentials_after_create(const QJsonValue &reply, const QString &typed_name)
{
    QJsonObject credentials;
    const QJsonObject data = reply.toObject();
    if (reply.isObject()) {
        const QJsonValue nested = data.value(QLatin1String("credentials"));
        credentials = nested.isObject() ? nested.toObject() : data;
    }
    const QJsonValue user_value = data.value(QLatin1String("user"));
    if (user_value.isObject()) {
        const QJsonObject user = user_value.toObject();
        if (!credentials.contains(QLatin1String("login")))
            credentials.insert(QStringLiteral("login"), text(user, QStringLiteral("login")));
        const QString name = text(user, QStringLiteral("fullName"));
        credentials.insert(QStringLiteral("fullName"), name.isEmpty() ? typed_name.trimmed() : name);
        credentials.insert(QStringLiteral("id"), text(user, QStringLiteral("id")));
    }
    if (!credentials.contains(QLatin1String("fullName")))
        credentials.insert(QStringLiteral("fullName"), typed_name.trimmed());
    return credentials;
}

// The order matters: an empty error has no message to show, and the listed codes get their own
// text before the server's message is considered.
QString staff_error_text(const ApiOutcome &outcome)
{
    const QString code = outcome.error.code;
    if (outcome.error.is_empty())
        return QStringLiteral("Ошибка запроса");
    if (is_network(code))
        return QStringLiteral("Сервер недоступен");
    if (code == QLatin1String("FORBIDDEN"))
        return QStringLiteral("Недостаточно прав");
    if (code == QLatin1String("UNAUTHORIZED") || code == QLatin1String("TOKEN_EXPIRED"))
        return QStringLiteral("Сессия истекла — войдите снова");
    return outcome.error.message.isEmpty() ? QStringLiteral("Ошибка запроса") : outcome.error.message;
}

// CONFLICT reads as a taken login and rejected input has its own text; a code without a branch
// shows the server's message, if there is one.
QString editor_error_text(const ApiOutcome &outcome)
{
    const QString code = outcome.error.code;
    if (outcome.error.is_empty())
        return QStringLiteral("Ошибка запроса");
    if (is_network(code))
        return QStringLiteral("Сервер недоступен");
    if (code == QLatin1String("FORBIDDEN"))
        return QStringLiteral("Недостаточно прав для этого действия");
    if (code == QLatin1String("CONFLICT"))
        return QStringLiteral("Логин уже занят");
    if (code == QLatin1String("VALIDATION_ERROR"))
        return QStringLiteral("Проверьте введённые данные");
    return outcome.error.message.isEmpty() ? QStringLiteral("Не удалось сохранить") : outcome.error.message;
}

} // namespace StaffRecords
