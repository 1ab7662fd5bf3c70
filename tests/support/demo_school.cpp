#include "demo_school.h"

#include <QJsonArray>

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

// Every demo account's password is its login.
SchoolModel::Account account(const QJsonObject &user, const QJsonObject &permissions)
{
    const QString login = user.value("login").toString();
    return {login, login, user, permissions, {}, {}};
}

} // namespace

DemoSchool::DemoSchool(FakeSchoolServer &server) : FakeSchool(server)
{
    SchoolModel &school = model();
    QJsonObject student = user("u-student", "student", "Иван Петров", "student");
    student.insert("teacherInstructorId", "u-teacher");
    student.insert("teacherTheoryId", "u-theory");
    QJsonObject teacher = user("u-teacher", "teacher", "Сергей Волков", "teacher");
    teacher.insert("teacherKind", "instructor");
    QJsonObject theory = user("u-theory", "teacher", "Анна Соколова", "theory");
    theory.insert("teacherKind", "theory");
    const QStringList staff_tabs{"home", "instructor", "theory", "journal", "slots", "students", "users",
                                 "tickets", "chat", "help", "settings"};

    school.add_account(account(student, permissions({"home", "instructor", "theory", "slots", "tickets", "chat",
                                                     "help", "settings"},
                                                    true, false, false, false, false, false)));
    school.add_account(account(teacher, permissions({"home", "instructor", "journal", "slots", "students", "chat",
                                                     "settings"},
                                                    true, false, false, false, false, false)));
    school.add_account(account(theory, permissions({"home", "theory", "journal", "slots", "students", "chat",
                                                    "settings"},
                                                   true, false, false, false, false, false)));
    school.add_account(account(user("u-admin", "admin", "Мария Орлова", "admin"),
                               permissions(staff_tabs, true, true, true, true, true, false)));
    SchoolModel::Account super = account(user("u-super", "superadmin", "Главный администратор", "super"),
                                         permissions(staff_tabs, true, true, true, true, true, true));
    // The app sends a recovery code upper-cased without its hyphen: "zorvel-demo" arrives so.
    super.app_code = QStringLiteral("246810");
    super.recovery_codes = {QStringLiteral("ZORVELDEMO")};
    school.add_account(super);

    school.add_one_time_code("123456", "student");
    school.add_expired_code("000000");
    school.add_qr_payload("demo-qr-student", "student");

    for (const QString &id : school.user_ids()) {
        school.add_notification(id, QJsonObject{{"title", "Добро пожаловать"},
                                                {"body", "Расписание занятий уже доступно"},
                                                {"kind", "announcement"}});
    }
    school.add_notification("u-student", QJsonObject{{"title", "Занятие подтверждено"},
                                                     {"body", "Вождение в среду, 10:00"},
                                                     {"kind", "slot_booked"}});

    school.schools = QJsonArray{
        QJsonObject{{"id", "school-1"},
                    {"name", "Автошкола «Перекрёсток»"},
                    {"address", "ул. Ленина, 12, офис 3"},
                    {"phone", "+7 (900) 123-45-67 доб. 2"},
                    {"email", "info@perekrestok.example"},
                    {"description", "Категории A, B и C. Группы по будням и выходного дня, свой автодром."}},
        QJsonObject{{"id", "school-2"},
                    {"name", "Школа вождения «Зелёная волна»"},
                    {"address", "пр. Мира, 45"},
                    {"phone", "8 800 555-01-02"}},
        QJsonObject{{"id", "school-3"}, {"name", "Автошкола «Старт»"}, {"phone", "-"}},
    };

    // Every demo user may write to every other; a few conversations are under way.
    school.add_chat("u-teacher", "u-student",
                    {{"u-teacher", "Здравствуйте, Иван! Вождение в среду в 10:00, встречаемся у автодрома."},
                     {"u-student", "Добрый день! Буду вовремя."},
                     {"u-teacher", "Не забудьте медицинскую справку."}});
    school.add_chat("u-theory", "u-student",
                    {{"u-theory", "На следующем занятии разбираем проезд перекрёстков, повторите билеты 11–15."}});
    school.add_chat("u-admin", "u-teacher",
                    {{"u-admin", "Сергей, проверьте, пожалуйста, расписание на следующую неделю."},
                     {"u-teacher", "Проверил, всё в порядке."}});
}
