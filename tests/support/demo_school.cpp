#include "demo_school.h"

#include "demo_chat.h"
#include "fake_notifications.h"
#include "fake_school_server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QUuid>

namespace {

QJsonObject permissions(const QStringList &tabs, bool chat, bool manage_users, bool manage_school,
                        bool applications, bool create_teachers, bool create_admins)
{
    return QJsonObject{
        {"tabs", QJsonArray::fromStringList(tabs)},
        {"canChat", chat},
        {"canManageUsers", manage_users},
        {"canManageSchool", manage_school},
        {"canViewApplications", applications},
        {"canCreateTeachers", create_teachers},
        {"canCreateAdmins", create_admins},
    };
}

QJsonObject user(const QString &id, const QString &role, const QString &name, const QString &login)
{
    return QJsonObject{
        {"id", id},
        {"role", role},
        {"fullName", name},
        {"login", login},
        {"schoolId", "school-1"},
        {"schoolName", "Автошкола «Перекрёсток»"},
        {"active", true},
    };
}

QString new_token(const char *kind)
{
    return QString::fromLatin1(kind) + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

const QString kDemoOtpCode = QStringLiteral("123456");
const QString kDemoExpiredOtpCode = QStringLiteral("000000");
const QString kDemoTotp = QStringLiteral("246810");
// The app sends a recovery code upper-cased without its hyphen.
const QString kDemoRecoveryCode = QStringLiteral("ZORVELDEMO");
const QString kTwoFactorLogin = QStringLiteral("super");
const QString kDemoQrToken = QStringLiteral("demo-qr-student");

} // namespace

DemoSchool::DemoSchool(FakeSchoolServer &server, QObject *parent) : QObject(parent)
{
    QJsonObject student = user("u-student", "student", "Иван Петров", "student");
    student.insert("teacherInstructorId", "u-teacher");
    student.insert("teacherTheoryId", "u-theory");
    QJsonObject teacher = user("u-teacher", "teacher", "Сергей Волков", "teacher");
    teacher.insert("teacherKind", "instructor");
    QJsonObject theory = user("u-theory", "teacher", "Анна Соколова", "theory");
    theory.insert("teacherKind", "theory");

    accounts_.insert("student", {"student", student,
                                 permissions({"home", "instructor", "theory", "slots", "tickets", "chat", "help", "settings"},
                                             true, false, false, false, false, false)});
    accounts_.insert("teacher", {"teacher", teacher,
                                 permissions({"home", "instructor", "journal", "slots", "students", "chat", "settings"},
                                             true, false, false, false, false, false)});
    accounts_.insert("theory", {"theory", theory,
                                permissions({"home", "theory", "journal", "slots", "students", "chat", "settings"},
                                            true, false, false, false, false, false)});
    accounts_.insert("admin", {"admin", user("u-admin", "admin", "Мария Орлова", "admin"),
                               permissions({"home", "instructor", "theory", "journal", "slots", "students", "users",
                                            "tickets", "chat", "help", "settings"},
                                           true, true, true, true, true, false)});
    accounts_.insert("super", {"super", user("u-super", "superadmin", "Главный администратор", "super"),
                               permissions({"home", "instructor", "theory", "journal", "slots", "students", "users",
                                            "tickets", "chat", "help", "settings"},
                                           true, true, true, true, true, true)});

    server.route("GET", "/health", [](const RecordedRequest &) {
        return FakeReply::json(200, QJsonObject{
            {"status", "ok"},
            {"mode", "demo"},
            {"version", "0.1.0"},
            {"time", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
        });
    });

    // Refusals travel as error objects; the second factor rides in the same request.
    server.route("POST", "/auth/login", [this](const RecordedRequest &r) {
        const QJsonObject body = r.json();
        const QString login = body.value("login").toString();
        const auto it = accounts_.constFind(login);
        if (it == accounts_.constEnd() || it->password != body.value("password").toString())
            return FakeReply::error(401, "INVALID_CREDENTIALS", "Неверный логин или пароль");
        if (login == kTwoFactorLogin) {
            const QJsonValue otp = body.value("otp");
            if (otp.isUndefined())
                return FakeReply::error(401, "TOTP_REQUIRED", "Введите код из приложения-аутентификатора");
            if (otp.toString() != kDemoTotp && otp.toString() != kDemoRecoveryCode)
                return FakeReply::error(401, "TOTP_INVALID", "Неверный код подтверждения");
        }
        return FakeReply::json(200, issue_tokens(login));
    });

    server.route("POST", "/auth/otp/login", [this](const RecordedRequest &r) {
        const QString code = r.json().value("code").toString();
        if (code == kDemoExpiredOtpCode)
            return FakeReply::error(401, "OTP_EXPIRED", "Срок действия кода истёк");
        if (code != kDemoOtpCode)
            return FakeReply::error(401, "OTP_INVALID", "Неверный код");
        return FakeReply::json(200, issue_tokens("student"));
    });

    server.route("POST", "/auth/qr/login", [this](const RecordedRequest &r) {
        if (r.json().value("payload").toString() != kDemoQrToken)
            return FakeReply::error(401, "QR_INVALID", "QR-код недействителен");
        return FakeReply::json(200, issue_tokens("student"));
    });

    server.route("POST", "/auth/refresh", [this](const RecordedRequest &r) {
        const QString refresh = r.json().value("refreshToken").toString();
        const QString login = refresh_tokens_.take(refresh);
        if (login.isEmpty())
            return FakeReply::error(401, "UNAUTHORIZED", "Сессия недействительна");
        const QJsonObject issued = issue_tokens(login);
        return FakeReply::json(200, QJsonObject{{"accessToken", issued.value("accessToken")},
                                                {"refreshToken", issued.value("refreshToken")}});
    });

    server.route("GET", "/auth/me", [this](const RecordedRequest &r) {
        const QString login = login_of_bearer(r.header("Authorization"));
        if (login.isEmpty())
            return FakeReply::error(401, "UNAUTHORIZED", "Требуется вход");
        const Account &account = accounts_[login];
        return FakeReply::json(200, QJsonObject{{"user", account.user}, {"permissions", account.permissions}});
    });

    server.route("POST", "/auth/logout", [this](const RecordedRequest &r) {
        const QByteArray authorization = r.header("Authorization");
        if (authorization.startsWith("Bearer "))
            access_tokens_.remove(QString::fromUtf8(authorization.mid(7)));
        return FakeReply::json(200, QJsonObject{{"ok", true}});
    });

    // Notification inboxes are kept per login.
    notifications_ = std::make_unique<FakeNotifications>(
        server, [this](const QByteArray &authorization) { return login_of_bearer(authorization); });
    for (const QString &login : accounts_.keys()) {
        notifications_->add(login, QJsonObject{{"title", "Добро пожаловать"},
                                               {"body", "Расписание занятий уже доступно"},
                                               {"kind", "announcement"}});
    }
    notifications_->add("student", QJsonObject{{"title", "Занятие подтверждено"},
                                               {"body", "Вождение в среду, 10:00"},
                                               {"kind", "slot_booked"}});

    // Every demo user may write to every other; a few conversations are under way.
    QList<QJsonObject> chat_users;
    for (const char *login : {"student", "teacher", "theory", "admin", "super"})
        chat_users.append(accounts_[login].user);
    chat_ = std::make_unique<DemoChat>(server, chat_users, [this](const QString &token) {
        const auto it = accounts_.constFind(access_tokens_.value(token));
        return it == accounts_.constEnd() ? QString() : it->user.value("id").toString();
    });
    chat_->add_chat("u-teacher", "u-student",
                    {{"u-teacher", "Здравствуйте, Иван! Вождение в среду в 10:00, встречаемся у автодрома."},
                     {"u-student", "Добрый день! Буду вовремя."},
                     {"u-teacher", "Не забудьте медицинскую справку."}});
    chat_->add_chat("u-theory", "u-student",
                    {{"u-theory", "На следующем занятии разбираем проезд перекрёстков, повторите билеты 11–15."}});
    chat_->add_chat("u-admin", "u-teacher",
                    {{"u-admin", "Сергей, проверьте, пожалуйста, расписание на следующую неделю."},
                     {"u-teacher", "Проверил, всё в порядке."}});
}

DemoSchool::~DemoSchool() = default;

QJsonObject DemoSchool::issue_tokens(const QString &login)
{
    const QString access = new_token("access");
    const QString refresh = new_token("refresh");
    access_tokens_.insert(access, login);
    refresh_tokens_.insert(refresh, login);
    const Account &account = accounts_[login];
    return QJsonObject{
        {"accessToken", access},
        {"refreshToken", refresh},
        {"user", account.user},
        {"permissions", account.permissions},
    };
}

QString DemoSchool::login_of_bearer(const QByteArray &authorization) const
{
    if (!authorization.startsWith("Bearer "))
        return {};
    return access_tokens_.value(QString::fromUtf8(authorization.mid(7)));
}
