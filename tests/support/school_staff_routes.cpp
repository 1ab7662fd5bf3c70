/*
 * Serves the staff requests over one SchoolModel, which the handlers capture by reference, so the
 * model must live as long as the server can still call them. Every handler first finds the caller
 * from the bearer header, then weighs the caller against the role concerned, and only after that
 * reads the body or changes anything. The per-kind routes take that role from their path, while
 * the per-user routes take it from the stored record. Creating a user and asking for fresh sign-in
 * data both end in hand_out.
 */
#include "school_staff_routes.h"

#include "fake_school_server.h"
#include "school_model.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

// A missing key and a value that is not a string both come back as empty text, so the checks below
// test for emptiness rather than presence.
QString text(const QJsonObject &record, const char *key)
{
    return record.value(QLatin1String(key)).toString();
}

FakeReply forbidden()
{
    return FakeReply::error(403, QStringLiteral("FORBIDDEN"), QStringLiteral("Недостаточно прав"));
}

FakeReply not_found()
{
    return FakeReply::error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Пользователь не найден"));
}

// Built anew for each request: the role comes from the user record, the flags from the account. A
// flag that is absent reads as false.
struct Caller {
    QString id;
    QString role;
    QJsonObject permissions;
    bool flag(const char *key) const { return permissions.value(QLatin1String(key)).toBool(); }
    bool staff() const { return role == QLatin1String("teacher") || admin(); }
    bool admin() const { return role == QLatin1String("admin") || role == QLatin1String("superadmin"); }
};

// Fills the caller and returns true, or fills the refusal and returns false; the handler then
// sends that refusal unchanged.
bool caller_of(const SchoolModel &model, const RecordedRequest &request, Caller *caller, FakeReply *refusal)
{
    caller->id = model.user_of_bearer(request.header("Authorization"));
    if (caller->id.isEmpty()) {
        *refusal = FakeReply::unauthorized();
        return false;
    }
    caller->role = text(model.user(caller->id), "role");
    // A user without an account keeps empty permissions, so the role still counts but no flag is
    // granted.
    if (const SchoolModel::Account *account = model.account_of_user(caller->id))
        caller->permissions = account->permissions;
    return true;
}

QString role_of_mode(const QString &mode)
{
    if (mode == QLatin1String("teachers"))
        return QStringLiteral("teacher");
    if (mode == QLatin1String("admins"))
        return QStringLiteral("admin");
    return QStringLiteral("student");
}

// Whether the caller may see or change accounts of this role.
bool may_manage(const Caller &caller, const QString &role)
{
    // The role alone is enough only for students. Teachers and administrators need the matching
    // flag, so even an admin without canCreateTeachers is refused the teachers list.
    if (role == QLatin1String("student"))
        return caller.staff();
    if (role == QLatin1String("teacher"))
        return caller.flag("canCreateTeachers");
    if (role == QLatin1String("admin") || role == QLatin1String("superadmin"))
        return caller.flag("canCreateAdmins");
    // An empty or unknown role belongs to nobody's remit, which also covers records stored without
    // a role.
    return false;
}

QString random_text(int length)
{
    // The letters i, l and o and the digits 0 and 1 are left out, as they are easily misread when
    // credentials are copied by hand.
    static const char letters[] = "abcdefghjkmnpqrstuvwxyz23456789";
    QString out;
    // The array holds 31 characters and a closing zero, and bounded() excludes its upper limit, so
    // taking one off sizeof gives indexes 0 to 30 and keeps the zero out of the text.
    for (int i = 0; i < length; ++i)
        out.append(QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]));
    return out;
}

// Used only where hand_out finds no earlier account. A new administrator may create teachers but
// not further administrators.
QJsonObject permissions_for(const QString &role)
{
    QStringList tabs{"home", "tickets", "chat", "help", "settings"};
    if (role == QLatin1String("student"))
        tabs << "instructor"
             << "theory"
             << "slots";
    else
        tabs << "journal"
             << "slots"
             << "students";
    return QJsonObject{{"tabs", QJsonArray::fromStringList(tabs)},
                       {"canChat", true},
                       {"canManageUsers", role == QLatin1String("admin")},
                       {"canCreateTeachers", role == QLatin1String("admin")},
                       {"canCreateAdmins", false}};
}

// Gives the user an account with this login and password (made up when empty) and a one-time
// code and QR payload that sign it in: the credentials the staff hand out.
QJsonObject hand_out(SchoolModel &model, const QString &user_id, QString login, QString password)
{
    QJsonObject user = model.user(user_id);
    // Everything needed from the old account is copied before add_account is called, since that
    // call may replace what this pointer refers to.
    const SchoolModel::Account *old = model.account_of_user(user_id);
    // The login is settled in order: the one given, the one of the existing account, the one in
    // the record, and last a made-up one such as "user-" with six characters.
    if (login.isEmpty())
        login = old ? old->login : text(user, "login");
    if (login.isEmpty())
        login = QStringLiteral("user-") + random_text(6);
    // An old password is not carried over: with none given, the account gets a new one of ten
    // characters.
    if (password.isEmpty())
        password = random_text(10);
    user.insert(QStringLiteral("login"), login);
    SchoolModel::Account account{
        login, password, user, old ? old->permissions : permissions_for(text(user, "role")), QString(), QStringList()};
    model.add_account(account);
    // The sum runs from 100000 to 999999, so the code has six digits and no leading zero to lose.
    const QString code = QString::number(100000 + QRandomGenerator::global()->bounded(900000));
    const QString payload = QStringLiteral("qr-") + random_text(12);
    // The code and the payload are tied to the login, so they can be registered only once it is
    // final.
    model.add_one_time_code(code, login);
    model.add_qr_payload(payload, login);
    return QJsonObject{{"login", login},
                       {"password", password},
                       {"otp", code},
                       {"otpExpiresAt", QDateTime::currentDateTimeUtc().addSecs(15 * 60).toString(Qt::ISODate)},
                       {"qrPayload", payload}};
}

bool matches(const QJsonObject &record, const QString &q)
{
    if (q.isEmpty())
        return true;
    for (const char *key : {"fullName", "login", "phone"}) {
        if (text(record, key).contains(q, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

FakeReply list(const SchoolModel &model, const RecordedRequest &r, const QString &mode)
{
    Caller caller;
    FakeReply refusal;
    if (!caller_of(model, r, &caller, &refusal))
        return refusal;
    const QString role = role_of_mode(mode);
    if (!may_manage(caller, role))
        return forbidden();
    const QUrlQuery query(r.query_text());
    const QString limit_text = query.queryItemValue("limit");
    // With no limit the page holds up to 500 records. Otherwise the number is forced into 1 to
    // 500: "9999" gives 500, while "0" and text that is no number give 1.
    const int limit = limit_text.isEmpty() ? 500 : qBound(1, limit_text.toInt(), 500);
    const int offset = qMax(0, query.queryItemValue("offset").toInt());
    // Full decoding turns every percent escape into its character before comparing. A search of
    // blanks is trimmed to nothing and then matches every record.
    const QString q = query.queryItemValue("q", QUrl::FullyDecoded).trimmed();
    QJsonArray page;
    int total = 0;
    for (const QString &id : model.user_ids()) {
        const QJsonObject record = model.user(id);
        const QString record_role = text(record, "role");
        // The administrators' list takes in superadmins too, the same pairing that may_manage
        // makes.
        const bool kind = role == QLatin1String("admin")
            ? (record_role == QLatin1String("admin") || record_role == QLatin1String("superadmin"))
            : record_role == role;
        if (!kind || !matches(record, q))
            continue;
        // Until it is raised below, total is the index of this match. With offset 2, limit 2 and
        // five matches, those at 2 and 3 enter the page and total still ends at 5.
        if (total >= offset && page.size() < limit)
            page.append(record);
        ++total;
    }
    return FakeReply::json(200, QJsonObject{{mode, page}, {"total", total}});
}

FakeReply create(SchoolModel &model, const RecordedRequest &r, const QString &mode)
{
    Caller caller;
    FakeReply refusal;
    if (!caller_of(model, r, &caller, &refusal))
        return refusal;
    const QString role = role_of_mode(mode);
    if (!may_manage(caller, role))
        return forbidden();
    const QJsonObject body = r.json();
    const QString name = text(body, "fullName").trimmed();
    if (name.isEmpty())
        return FakeReply::error(422, QStringLiteral("VALIDATION_ERROR"), QStringLiteral("Нужно ФИО"));
    // An administrator's school must be named, whereas students and teachers fall back on the
    // creator's school below.
    if (role == QLatin1String("admin") && text(body, "schoolId").trimmed().isEmpty())
        return FakeReply::error(422, QStringLiteral("VALIDATION_ERROR"), QStringLiteral("Нужна школа"));
    const QString login = text(body, "login");
    // An empty login passes, because hand_out makes one up.
    if (!login.isEmpty() && model.account(login))
        return FakeReply::error(409, QStringLiteral("CONFLICT"), QStringLiteral("Логин занят"));
    const QString id = QStringLiteral("u-") + random_text(8);
    QJsonObject user{{"id", id}, {"role", role}, {"fullName", name}, {"active", true}};
    // Only texts with content are copied, so optional fields that were not sent stay absent from
    // the record.
    for (const char *key : {"phone", "groupId", "teacherInstructorId", "teacherTheoryId", "schoolId"}) {
        if (!text(body, key).isEmpty())
            user.insert(QLatin1String(key), text(body, key));
    }
    if (role == QLatin1String("teacher"))
        user.insert(QStringLiteral("teacherKind"), text(body, "kind"));
    if (!user.contains(QLatin1String("schoolId")))
        user.insert(QStringLiteral("schoolId"), text(model.user(caller.id), "schoolId"));
    // The user has to be in the model first: hand_out reads the record back by id and picks the
    // permissions from its role.
    model.add_user(user);
    const QJsonObject credentials = hand_out(model, id, login, text(body, "password"));
    return FakeReply::json(201, QJsonObject{{"user", model.user(id)}, {"credentials", credentials}});
}

} // namespace

void install_school_staff_routes(FakeSchoolServer &server, SchoolModel &model)
{
    for (const QString &mode : {QStringLiteral("students"), QStringLiteral("teachers"), QStringLiteral("admins")}) {
        // The mode is captured by value, as the loop variable is gone by the time a request
        // arrives.
        server.serve("GET", QLatin1Char('/') + mode,
                     [&model, mode](const RecordedRequest &r) { return list(model, r, mode); });
        server.serve("POST", QLatin1Char('/') + mode,
                     [&model, mode](const RecordedRequest &r) { return create(model, r, mode); });
    }

    const QRegularExpression user_pattern(QStringLiteral("^/users/([^/]+)$"));
    // The gate shared by PATCH and DELETE, answering 401, 404 or 403 in that order. It is copied
    // into both handlers with its own pattern, because they outlive this function.
    const auto target = [&model, user_pattern](const RecordedRequest &r, Caller *caller, QString *id,
                                               FakeReply *refusal) {
        if (!caller_of(model, r, caller, refusal))
            return false;
        *id = r.path_captures(user_pattern).value(0);
        // Existence is checked before rights, since the rights depend on the target's role and an
        // unknown id has none.
        if (!model.has_user(*id)) {
            *refusal = not_found();
            return false;
        }
        if (!may_manage(*caller, text(model.user(*id), "role"))) {
            *refusal = forbidden();
            return false;
        }
        return true;
    };

    server.serve_matching("PATCH", user_pattern, [&model, target](const RecordedRequest &r) {
        Caller caller;
        QString id;
        FakeReply refusal;
        if (!target(r, &caller, &id, &refusal))
            return refusal;
        const QJsonObject body = r.json();
        // Merely naming "active" needs the flag, whatever its value, so a teacher without it can
        // change a student's phone but cannot block or unblock the student.
        if (body.contains(QLatin1String("active")) && !caller.flag("canManageUsers"))
            return forbidden();
        // The edits go into a copy that is stored after the loop, so a 422 halfway leaves the
        // stored user as it was.
        QJsonObject user = model.user(id);
        for (auto it = body.constBegin(); it != body.constEnd(); ++it) {
            // This test comes before the clearing rule, otherwise an empty name would remove the
            // field. A name that is not a string reads as empty and is refused too.
            if (it.key() == QLatin1String("fullName") && it.value().toString().trimmed().isEmpty())
                return FakeReply::error(422, QStringLiteral("VALIDATION_ERROR"), QStringLiteral("Нужно ФИО"));
            // An empty text clears the field.
            if (it.value().isString() && it.value().toString().isEmpty())
                user.remove(it.key());
            else
                user.insert(it.key(), it.value());
        }
        model.add_user(user);
        return FakeReply::json(200, QJsonObject{{"user", user}});
    });

    server.serve_matching("DELETE", user_pattern, [&model, target](const RecordedRequest &r) {
        Caller caller;
        QString id;
        FakeReply refusal;
        if (!target(r, &caller, &id, &refusal))
            return refusal;
        if (!caller.flag("canManageUsers"))
            return forbidden();
        // Only hard=true removes the user; every other delete keeps the record and marks it
        // inactive.
        if (QUrlQuery(r.query_text()).queryItemValue("hard") == QLatin1String("true")) {
            model.remove_user(id);
        } else {
            QJsonObject user = model.user(id);
            user.insert(QStringLiteral("active"), false);
            model.add_user(user);
        }
        return FakeReply::json(200, QJsonObject{{"ok", true}});
    });

    const QRegularExpression credentials_pattern(QStringLiteral("^/users/([^/]+)/credentials$"));
    server.serve_matching("POST", credentials_pattern, [&model, credentials_pattern](const RecordedRequest &r) {
        Caller caller;
        FakeReply refusal;
        if (!caller_of(model, r, &caller, &refusal))
            return refusal;
        const QString id = r.path_captures(credentials_pattern).value(0);
        if (!model.has_user(id))
            return not_found();
        // A student asking for anyone's sign-in data, and staff for accounts beyond them.
        if (!may_manage(caller, text(model.user(id), "role")))
            return forbidden();
        // Two empty strings ask hand_out to keep the login the user already has and to issue a new
        // password, code and QR payload.
        return FakeReply::json(200, hand_out(model, id, QString(), QString()));
    });
}
