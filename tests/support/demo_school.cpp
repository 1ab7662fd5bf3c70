/*
 * Fills the model of the FakeSchool base with one fixed set of users, lessons, chats and school
 * records, with the lesson dates counted from the current day. The DemoSchool constructor does all
 * the work: it adds the accounts, then the slots, sign-in codes, notifications, school list,
 * content and chats. The helpers at the top build the JSON objects and hold no state of their own.
 * What ties the parts together is the ids written as plain text, such as u-teacher or school-1, so
 * an id changed in one place has to change in every other.
 */
#include "demo_school.h"

#include "school_slot_routes.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QTime>

namespace {

// The six flags are matched by position alone, and the compiler can't notice two that are swapped.
// A call ending in true, false, false, false, false, false grants the chat and nothing else, while
// five times true and a final false grants all but the creation of admins.
QJsonObject permissions(const QStringList &tabs, bool chat, bool manage_users, bool manage_school, bool applications,
                        bool create_teachers, bool create_admins)
{
    return QJsonObject{
        {"tabs", QJsonArray::fromStringList(tabs)}, {"canChat", chat},
        {"canManageUsers", manage_users},           {"canManageSchool", manage_school},
        {"canViewApplications", applications},      {"canCreateTeachers", create_teachers},
        {"canCreateAdmins", create_admins},
    };
}

// Every user built here is active and belongs to school-1. The school's id and name are repeated
// in the list of schools that the constructor sets, and the two places have to agree.
QJsonObject user(const QString &id, const QString &role, const QString &name, const QString &login)
{
    return QJsonObject{
        {"id", id},       {"role", role},           {"fullName", name},
        {"login", login}, {"schoolId", "school-1"}, {"schoolName", "Автошкола «Перекрёсток»"},
        {"active", true},
    };
}

// Every demo account's password is its login.
SchoolModel::Account account(const QJsonObject &user, const QJsonObject &permissions)
{
    // The login is read back from the user object, so it is written only once. A user object
    // without a login would give an empty string for both the login and the password.
    const QString login = user.value("login").toString();
    // The values are matched by position. The last two stay empty here, and the constructor sets
    // the second factor by name for the one account that has it.
    return {login, login, user, permissions, {}, {}};
}

// Sixty days of lessons around today for both teachers, in every status a slot can have, so
// that every view of the schedule has something to show: the past held, missed, rated and
// closed, the days ahead free, booked (by the student or on their behalf), awaiting a
// cancellation or closed; and one slot each of an unknown status and off the grid's times.
void add_demo_slots(SchoolModel &school, const QDate &today)
{
    // The regular times of a day. The two single slots added at the end use 20:00 and 10:15, which
    // are not in this list, so they never fall on a time the loop has filled.
    const QStringList times{"08:00", "09:30", "11:00", "14:00", "17:00"};
    // Only u-student has an account in this school. Even values of k pick that user and odd ones
    // u-student2.
    const QStringList students{"u-student", "u-student2"};
    // Counts the times over all days and runs on from the first teacher to the second. The status,
    // the student and the gaps all follow from this number and the day, so two runs on the same
    // date give the same schedule.
    int n = 0;
    for (const QString &teacher : {QStringLiteral("u-teacher"), QStringLiteral("u-theory")}) {
        for (int day = -30; day < 30; ++day) {
            const QDate date = today.addDays(day);
            if (date.dayOfWeek() == Qt::Sunday)
                continue;
            for (int t = 0; t < times.size(); ++t) {
                // The number is used up even when the time is then skipped, but a Sunday uses
                // none, as it is left before this loop.
                const int k = ++n;
                // Of five numbers in a row one or two are divisible by 4, so each working day
                // keeps three or four of its five times. With day -30 and k from 1 to 5 the sums
                // run from -29 to -25, and only k = 2 (-28) drops out. A negative sum is no
                // problem, since its remainder is still 0 when 4 divides it.
                if ((k + day) % 4 == 0)
                    continue; // not every time is opened
                const QString student = students.at(k % 2);
                QJsonObject slot;
                // Today is day 0 and takes the other branch, so even its early times get the
                // statuses of the days ahead.
                if (day < 0) {
                    switch (k % 5) {
                    case 0:
                        slot = SchoolSlots::make_slot(school, teacher, date, times[t], "completed", student);
                        // Gives 4 or 5, tied to the student: k = 10 is a 4 from u-student, k = 5 a
                        // 5 from u-student2.
                        slot.insert("rating", 4 + k % 2);
                        slot.insert("feedback", "Спасибо, всё понятно");
                        break;
                    case 1:
                        slot = SchoolSlots::make_slot(school, teacher, date, times[t], "completed", student);
                        slot.insert("teacherNote", "Повторить парковку задним ходом");
                        break;
                    case 2:
                        slot = SchoolSlots::make_slot(school, teacher, date, times[t], "missed", student);
                        break;
                    case 3:
                        slot = SchoolSlots::make_slot(school, teacher, date, times[t], "cancelled");
                        break;
                    default:
                        slot = SchoolSlots::make_slot(school, teacher, date, times[t], "free");
                    }
                } else {
                    // The remainder by 6 keeps the parity of k, and the parity picks the student.
                    // Remainders 2 and 4 therefore always fall to u-student and 3 always to
                    // u-student2: the demo student has own bookings and cancellation requests,
                    // while the bookings made by a teacher belong to the other one.
                    switch (k % 6) {
                    case 0:
                    case 1:
                        slot = SchoolSlots::make_slot(school, teacher, date, times[t], "free");
                        break;
                    case 2:
                        slot = SchoolSlots::make_slot(school, teacher, date, times[t], "booked", student);
                        break;
                    case 3:
                        slot = SchoolSlots::make_slot(school, teacher, date, times[t], "booked", student);
                        // The two fields are set together: who made the booking, and that it was a
                        // teacher and not the student.
                        slot.insert("bookedBy", teacher);
                        slot.insert("bookedByTeacher", true);
                        break;
                    case 4:
                        slot = SchoolSlots::make_slot(school, teacher, date, times[t], "cancel_requested", student);
                        // The request is dated 09:00 UTC on the day before the lesson. The UTC
                        // spec makes the text end in Z, unlike the lesson times in
                        // add_demo_content, which carry no zone.
                        slot.insert("cancelRequestedAt",
                                    QDateTime(date.addDays(-1), QTime(9, 0), Qt::UTC).toString(Qt::ISODate));
                        break;
                    default:
                        slot = SchoolSlots::make_slot(school, teacher, date, times[t], "cancelled");
                    }
                }
                // Half the lessons belong to a student of another school account, whom the
                // demo student sees as taken slots; that student is known only by name.
                if (slot.value("studentId") == QLatin1String("u-student2"))
                    slot.insert("studentName", "Ольга Смирнова");
                // Both switches have a default branch, so the slot is filled on every path that
                // gets here.
                SchoolSlots::add_slot(school, slot);
            }
        }
    }
    // These two slots are added whatever the weekday, so they are there even when the day is a
    // Sunday that the loop left out.
    SchoolSlots::add_slot(school, SchoolSlots::make_slot(school, "u-teacher", today.addDays(2), "20:00", "reserved"));
    SchoolSlots::add_slot(
        school, SchoolSlots::make_slot(school, "u-teacher", today.addDays(3), "10:15", "booked", "u-student"));
}

// Materials and lessons of both content sections; the lessons fall on the coming days, as
// teachers' wall-clock times without a zone.
void add_demo_content(SchoolModel &school)
{
    // The change time is taken at the moment of the call, so all materials look freshly updated on
    // each start. An empty url is still written as a key with an empty text.
    const auto material = [](const char *id, const char *tab, const char *title, const char *summary, const char *body,
                             const char *url) {
        return QJsonObject{{"id", id},
                           {"tab", tab},
                           {"title", title},
                           {"summary", summary},
                           {"body", body},
                           {"url", url},
                           {"updatedAt", SchoolModel::now_text()}};
    };
    school.materials = QJsonArray{
        material("m-demo-1", "instructor", "Подготовка к первому занятию",
                 "Что взять с собой и как проходит первое вождение",
                 "Возьмите паспорт и медицинскую справку. Первое занятие проходит на автодроме.", ""),
        material("m-demo-2", "instructor", "Парковка задним ходом", "Пошаговый разбор упражнения",
                 "Остановитесь параллельно соседнему автомобилю, включите заднюю передачу…",
                 "https://example.com/parking"),
        material("m-demo-3", "theory", "Проезд перекрёстков", "Главная и второстепенная дорога",
                 "Повторите разделы 8 и 13 правил дорожного движения.", ""),
    };
    const QDate today = QDate::currentDate();
    // Joins a day counted from today and a time of day: at(1, "10:00:00") is tomorrow's date
    // followed by T10:00:00. The time has to be given with its seconds, as nothing is added to it.
    const auto at = [&today](int days, const char *time) {
        return today.addDays(days).toString(Qt::ISODate) + QLatin1Char('T') + QLatin1String(time);
    };
    const auto lesson = [](const char *id, const char *tab, const char *title, const QString &from, const QString &to,
                           const char *place, const char *teacher, const char *status) {
        return QJsonObject{{"id", id},     {"tab", tab},     {"title", title},         {"startsAt", from},
                           {"endsAt", to}, {"place", place}, {"teacherName", teacher}, {"status", status}};
    };
    // The status is written by hand and has to fit the sign of the day offset: the lesson at -2 is
    // done, those at 1, 2 and 3 are planned.
    school.schedule_items = QJsonArray{
        lesson("l-demo-1", "instructor", "Вождение на автодроме", at(1, "10:00:00"), at(1, "11:30:00"),
               "Автодром, ул. Заводская, 5", "Сергей Волков", "planned"),
        lesson("l-demo-2", "instructor", "Город: перестроения", at(3, "15:00:00"), at(3, "16:30:00"),
               "Сбор у офиса школы", "Сергей Волков", "planned"),
        lesson("l-demo-3", "theory", "Дорожные знаки", at(-2, "18:00:00"), at(-2, "19:30:00"), "Аудитория 2",
               "Анна Соколова", "done"),
        lesson("l-demo-4", "theory", "Проезд перекрёстков", at(2, "18:00:00"), at(2, "19:30:00"), "Аудитория 2",
               "Анна Соколова", "planned"),
    };
}

} // namespace

// The base class is constructed first, so the model is there to be filled. The accounts go in
// before the loop over the user ids, which hands out the notifications.
DemoSchool::DemoSchool(FakeSchoolServer &server) : FakeSchool(server)
{
    SchoolModel &school = model();
    QJsonObject student = user("u-student", "student", "Иван Петров", "student");
    // The two links name the teachers by id, one for each kind. They are the same ids as those of
    // the accounts below and of the teachers in add_demo_slots.
    student.insert("teacherInstructorId", "u-teacher");
    student.insert("teacherTheoryId", "u-theory");
    QJsonObject teacher = user("u-teacher", "teacher", "Сергей Волков", "teacher");
    teacher.insert("teacherKind", "instructor");
    QJsonObject theory = user("u-theory", "teacher", "Анна Соколова", "theory");
    theory.insert("teacherKind", "theory");
    // Shared by the admin and the super-administrator, whose permissions differ only in the last
    // flag, the right to create admins.
    const QStringList staff_tabs{"home",  "instructor", "theory", "journal", "slots",   "students",
                                 "users", "tickets",    "chat",   "help",    "settings"};

    school.add_account(
        account(student,
                permissions({"home", "instructor", "theory", "slots", "tickets", "chat", "help", "settings"}, true,
                            false, false, false, false, false)));
    school.add_account(account(teacher,
                               permissions({"home", "instructor", "journal", "slots", "students", "chat", "settings"},
                                           true, false, false, false, false, false)));
    school.add_account(account(theory,
                               permissions({"home", "theory", "journal", "slots", "students", "chat", "settings"}, true,
                                           false, false, false, false, false)));
    school.add_account(account(user("u-admin", "admin", "Мария Орлова", "admin"),
                               permissions(staff_tabs, true, true, true, true, true, false)));
    // Kept in a variable so that the second factor can be filled in before the account is handed
    // to the model.
    SchoolModel::Account super = account(user("u-super", "superadmin", "Главный администратор", "super"),
                                         permissions(staff_tabs, true, true, true, true, true, true));
    // The app sends a recovery code upper-cased without its hyphen: "zorvel-demo" arrives so.
    super.app_code = QStringLiteral("246810");
    super.recovery_codes = {QStringLiteral("ZORVELDEMO")};
    school.add_account(super);

    add_demo_slots(school, QDate::currentDate());

    school.add_one_time_code("123456", "student");
    school.add_expired_code("000000");
    school.add_qr_payload("demo-qr-student", "student");

    for (const QString &id : school.user_ids()) {
        school.add_notification(id,
                                QJsonObject{{"title", "Добро пожаловать"},
                                            {"body", "Расписание занятий уже доступно"},
                                            {"kind", "announcement"}});
    }
    // Comes on top of the welcome from the loop, so the student has one notification more than the
    // others. The weekday in its text is fixed and does not follow the current date.
    school.add_notification(
        "u-student",
        QJsonObject{{"title", "Занятие подтверждено"}, {"body", "Вождение в среду, 10:00"}, {"kind", "slot_booked"}});

    // The records get poorer from first to last: the second has no email or description, the third
    // also no address and only a dash for a phone. The phone numbers differ in form too, one of
    // them with an extension.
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
    // Assigns the materials and the schedule as whole arrays, so anything put there earlier would
    // be replaced.
    add_demo_content(school);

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
    // Each message is a pair of the sender's id and the text, and the sender is one of the two
    // users named first. This chat has two messages in a row from one sender, the second with a
    // link.
    school.add_chat("u-super", "u-admin",
                    {{"u-super", "Мария, журнал входов за неделю в порядке?"},
                     {"u-admin", "Да, подозрительных входов нет."},
                     {"u-admin", "Памятка для новых учеников: https://perekrestok.example/memo"}});
    // Who is not connected was seen at some time: the lists tell it in words.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // One day and four days back, written in UTC.
    school.set_last_seen("u-theory", now.addDays(-1).toString(Qt::ISODate));
    school.set_last_seen("u-admin", now.addDays(-4).toString(Qt::ISODate));
}
