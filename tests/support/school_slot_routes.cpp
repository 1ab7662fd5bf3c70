/*
 * Serves the lesson schedule of the fake school server: listing and opening slots, acting on a
 * single slot, and summing up a student's lessons. All of it works on the JSON records in the
 * model's lesson_slots, where `status` decides which actions are allowed. Single-slot actions
 * share serve_slot, which finds the user and the slot, hands the handler a working copy and stores
 * that copy only after a successful reply. The list, open and statistics routes check the caller
 * themselves. Handlers keep a reference to the model, so it must outlive them.
 */
#include "school_slot_routes.h"

#include "fake_school_server.h"
#include "school_model.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTime>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

namespace {

// The only start times that /slots/open accepts, compared as exact text, so "8:00" is refused.
// They must stay in the HH:mm form that has_begun and stats_of parse.
const QStringList kTimes{"08:00", "09:30", "11:00", "12:30", "14:00", "15:30", "17:00", "18:30", "20:00"};
// Compared with QString::size(), which counts UTF-16 units, so a character outside the basic plane
// counts as two. The refusal text in the PATCH handler spells out the same figure and has to
// change with it.
constexpr int kNoteMax = 2000;

// A missing key, a JSON null and a non-string value all read as an empty string. The comparisons
// below rely on this: a free slot's null studentId never equals a signed-in user's id.
QString text(const QJsonObject &record, const char *key)
{
    return record.value(QLatin1String(key)).toString();
}

QString role_of(const SchoolModel &model, const QString &user)
{
    return text(model.user(user), "role");
}

bool is_staff(const QString &role)
{
    return role == QLatin1String("admin") || role == QLatin1String("superadmin");
}

// UTC with a trailing Z, unlike a slot's own date and time, which are read as local time.
QString server_time()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// Reads the slot's date and time in the local zone of the machine. A slot starting at this very
// moment has begun; one whose date or time cannot be parsed counts as not begun.
bool has_begun(const QJsonObject &slot)
{
    const QDateTime start(QDate::fromString(text(slot, "date"), Qt::ISODate),
                          QTime::fromString(text(slot, "time"), QStringLiteral("HH:mm")));
    return start.isValid() && start <= QDateTime::currentDateTime();
}

FakeReply conflict(const QString &message)
{
    return FakeReply::error(409, QStringLiteral("CONFLICT"), message);
}

FakeReply invalid(const QString &message)
{
    return FakeReply::error(400, QStringLiteral("VALIDATION_ERROR"), message);
}

// The 200 status does more than inform the client: it is what makes serve_slot store the changed
// record.
FakeReply done(const QJsonObject &slot)
{
    return FakeReply::json(200, QJsonObject{{"ok", true}, {"slot", slot}});
}

// Sets the keys to null instead of removing them, so a slot without a student still has the same
// fields. The status is left alone, and callers that free a slot set it themselves.
void clear_student(QJsonObject &slot)
{
    for (const char *key : {"studentId", "studentName", "bookedAt", "bookedBy", "cancelRequestedAt", "cancelReason"})
        slot.insert(QLatin1String(key), QJsonValue::Null);
    slot.insert("bookedByTeacher", false);
}

// Checks nothing, so callers must first make sure that the slot is free and has not begun. They
// also fill bookedBy and bookedByTeacher, which differ between a student's own booking and one
// made by a teacher.
void book_for(const SchoolModel &model, QJsonObject &slot, const QString &student)
{
    slot.insert("status", "booked");
    slot.insert("studentId", student);
    slot.insert("studentName", text(model.user(student), "fullName"));
    slot.insert("bookedAt", server_time());
}

// A student does not see the teacher's private notes.
QJsonObject as_seen_by(const QJsonObject &slot, const QString &role)
{
    if (role != QLatin1String("student"))
        return slot;
    QJsonObject out = slot;
    out.remove("teacherNote");
    return out;
}

// What a handler gets for one request. It holds references to the request and to a local record of
// serve_slot, so it must not be kept after the handler returns.
struct SlotCall {
    const RecordedRequest &request;
    QString user;
    QString role;
    // A working copy that handlers edit freely; the edits are dropped when the reply is not a 2xx.
    QJsonObject &slot;
    bool owner; // the slot's teacher, or an administrator
    bool holder; // the slot's student
};
using SlotHandler = std::function<FakeReply(SlotCall &)>;

// Wraps a handler in the steps common to the single-slot routes: 401 without a user, 404 without
// the slot, then the call and the conditional store. Permission is left to the handler, which
// reads `owner`, `holder` or `role`.
void serve_slot(FakeSchoolServer &server, SchoolModel &model, const QByteArray &method, const QString &tail,
                SlotHandler handler)
{
    // `tail` goes into the expression unescaped, so it must contain no characters special to a
    // regular expression. The id stops at the next slash, which keeps "/slots/x/book" from
    // matching the pattern with an empty tail.
    const QRegularExpression pattern(QStringLiteral("^/slots/([^/]+)") + tail + QLatin1Char('$'));
    server.serve_matching(method, pattern, [&model, pattern, handler](const RecordedRequest &r) {
        const QString user = model.user_of_bearer(r.header("Authorization"));
        if (user.isEmpty())
            return FakeReply::unauthorized();
        const QStringList ids = r.path_captures(pattern);
        const int at = ids.isEmpty() ? -1 : SchoolSlots::find_slot(model, ids.first());
        if (at < 0)
            return FakeReply::error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Слот не найден"));
        // Reading from a QJsonArray gives a copy, so changes reach the model only through the
        // replace below.
        QJsonObject slot = model.lesson_slots.at(at).toObject();
        const QString role = role_of(model, user);
        SlotCall call{
            r, user, role, slot, text(slot, "teacherId") == user || is_staff(role), text(slot, "studentId") == user};
        const FakeReply reply = handler(call);
        // Integer division keeps just the class of the status: 200 / 100 is 2 and stores the slot,
        // 409 / 100 is 4 and leaves the model as it was. The index is still right because no slot
        // handler adds or removes slots.
        if (reply.status / 100 == 2)
            model.lesson_slots.replace(at, slot);
        return reply;
    });
}

FakeReply not_yours()
{
    return FakeReply::error(403, QStringLiteral("FORBIDDEN"), QStringLiteral("Недостаточно прав"));
}

// Goes over the slots once and takes those that still name the student. A cancelled slot keeps its
// studentId and is counted, while a slot set free again has lost it and drops out of both the
// counts and the history.
QJsonObject stats_of(const SchoolModel &model, const QString &student)
{
    int completed = 0, missed = 0, booked = 0, by_student = 0, by_teacher = 0;
    QJsonArray history;
    QDateTime next;
    QDateTime last;
    const QDateTime now = QDateTime::currentDateTime();
    for (const QJsonValue &value : model.lesson_slots) {
        const QJsonObject slot = value.toObject();
        if (text(slot, "studentId") != student)
            continue;
        const QString status = text(slot, "status");
        const QDateTime start(QDate::fromString(text(slot, "date"), Qt::ISODate),
                              QTime::fromString(text(slot, "time"), QStringLiteral("HH:mm")));
        // A slot waiting for a cancellation decision still counts as booked. For a cancelled one,
        // cancelRequestedAt chooses the side: a string adds to the student's count, a null to the
        // teacher's.
        if (status == QLatin1String("completed"))
            ++completed;
        else if (status == QLatin1String("missed"))
            ++missed;
        else if (status == QLatin1String("booked") || status == QLatin1String("cancel_requested"))
            ++booked;
        else if (status == QLatin1String("cancelled"))
            ++(slot.value("cancelRequestedAt").isString() ? by_student : by_teacher);
        // Slots are not assumed to be sorted by time, so the earliest future start is kept by
        // comparison, and in the same way the latest completed one below.
        if ((status == QLatin1String("booked") || status == QLatin1String("cancel_requested")) && start > now &&
            (!next.isValid() || start < next))
            next = start;
        if (status == QLatin1String("completed") && (!last.isValid() || start > last))
            last = start;
        history.append(QJsonObject{{"slotId", slot.value("id")},
                                   {"date", slot.value("date")},
                                   {"time", slot.value("time")},
                                   {"status", status},
                                   {"teacherName", slot.value("teacherName")},
                                   {"rating", slot.value("rating")},
                                   {"feedback", slot.value("feedback")}});
    }
    // Only lessons that were attended or missed enter the rate: 5 completed and 1 missed give
    // qRound(83.3) = 83. With none held the rate is 0, which also avoids dividing by zero.
    const int held = completed + missed;
    QJsonObject stats{{"completed", completed},
                      {"missed", missed},
                      {"booked", booked},
                      {"cancelledByStudent", by_student},
                      {"cancelledByTeacher", by_teacher},
                      {"attendanceRate", held > 0 ? qRound(100.0 * completed / held) : 0},
                      {"history", history}};
    // The key is left out, not set to null, when there is no such lesson. The value is local time
    // without an offset.
    if (next.isValid())
        stats.insert("nextLessonAt", next.toString(Qt::ISODate));
    if (last.isValid())
        stats.insert("lastLessonAt", last.toString(Qt::ISODate));
    return stats;
}

// The handlers check in one order: who is calling, then the input if they take any, then the
// slot's state, and only then do they change the record. A malformed body therefore gets 400 even
// when the slot's state would have given 409.
void install_slot_actions(FakeSchoolServer &server, SchoolModel &model)
{
    serve_slot(server, model, "POST", "/book", [&model](SlotCall &c) {
        if (c.role != QLatin1String("student"))
            return not_yours();
        if (text(c.slot, "status") != QLatin1String("free") || has_begun(c.slot))
            return conflict(QStringLiteral("Слот уже занят или прошёл"));
        book_for(model, c.slot, c.user);
        // A null here marks a booking the student made alone; book-on-behalf stores the id of the
        // caller instead.
        c.slot.insert("bookedBy", QJsonValue::Null);
        c.slot.insert("bookedByTeacher", false);
        return done(c.slot);
    });
    serve_slot(server, model, "POST", "/book-on-behalf", [&model](SlotCall &c) {
        if (!c.owner)
            return not_yours();
        const QJsonValue student = c.request.json().value("studentId");
        // The id must belong to a user whose role is student, so a teacher's or administrator's id
        // is refused as invalid input.
        if (!student.isString() || role_of(model, student.toString()) != QLatin1String("student"))
            return invalid(QStringLiteral("Нужен studentId ученика"));
        if (text(c.slot, "status") != QLatin1String("free") || has_begun(c.slot))
            return conflict(QStringLiteral("Слот уже занят или прошёл"));
        book_for(model, c.slot, student.toString());
        c.slot.insert("bookedBy", c.user);
        c.slot.insert("bookedByTeacher", true);
        return done(c.slot);
    });
    serve_slot(server, model, "DELETE", "/book-on-behalf", [](SlotCall &c) {
        if (!c.owner)
            return not_yours();
        const QUrlQuery query(c.request.query_text());
        const QString student = query.queryItemValue("studentId", QUrl::FullyDecoded);
        // Only bookings made through book-on-behalf can be withdrawn here, and only before the
        // lesson starts. The studentId parameter is optional, but when sent it must name the
        // present student, so a request based on an outdated schedule gets 409 and does not remove
        // someone else.
        if (text(c.slot, "status") != QLatin1String("booked") || !c.slot.value("bookedByTeacher").toBool() ||
            has_begun(c.slot) || (query.hasQueryItem("studentId") && student != text(c.slot, "studentId")))
            return conflict(QStringLiteral("Запись уже изменилась"));
        c.slot.insert("status", "free");
        clear_student(c.slot);
        return done(c.slot);
    });
    serve_slot(server, model, "POST", "/cancel-request", [](SlotCall &c) {
        if (!c.holder)
            return not_yours();
        const QJsonObject body = c.request.json();
        // The reason may be left out and is then stored as an empty string, but a reason of
        // another type is refused.
        if (body.contains("reason") && !body.value("reason").isString())
            return invalid(QStringLiteral("Причина должна быть текстом"));
        if (text(c.slot, "status") != QLatin1String("booked") || has_begun(c.slot))
            return conflict(QStringLiteral("Отменить это занятие уже нельзя"));
        // The student keeps the slot while the request is open; it ends when the owner approves or
        // declines.
        c.slot.insert("status", "cancel_requested");
        c.slot.insert("cancelRequestedAt", server_time());
        c.slot.insert("cancelReason", body.value("reason").toString());
        return done(c.slot);
    });
    // Builds the approve and decline handlers from one body. `approve` is captured by value
    // because the returned handler outlives this call. Approval leaves the student's fields in
    // place, so the lesson still appears in that student's statistics.
    const auto settle = [](bool approve) {
        return [approve](SlotCall &c) {
            if (!c.owner)
                return not_yours();
            if (text(c.slot, "status") != QLatin1String("cancel_requested"))
                return conflict(QStringLiteral("Запроса на отмену нет"));
            c.slot.insert("status", approve ? "cancelled" : "booked");
            return done(c.slot);
        };
    };
    serve_slot(server, model, "POST", "/cancel/approve", settle(true));
    serve_slot(server, model, "POST", "/cancel/decline", settle(false));
    serve_slot(server, model, "POST", "/close", [](SlotCall &c) {
        if (!c.owner)
            return not_yours();
        const QString status = text(c.slot, "status");
        // An open cancellation request has to be settled before the slot can be closed; it gets
        // 409 here, as do finished and cancelled slots.
        if (status != QLatin1String("free") && status != QLatin1String("booked"))
            return conflict(QStringLiteral("Слот уже закрыт"));
        c.slot.insert("status", "cancelled");
        return done(c.slot);
    });
    serve_slot(server, model, "POST", "/attendance", [](SlotCall &c) {
        if (!c.owner)
            return not_yours();
        const QJsonValue attended = c.request.json().value("attended");
        // Without this test a missing field or the text "true" would read as false and mark the
        // student as absent.
        if (!attended.isBool())
            return invalid(QStringLiteral("Нужно поле attended"));
        // Marking moves the slot out of "booked", so attendance can be recorded once and a second
        // call gets 409.
        if (text(c.slot, "status") != QLatin1String("booked"))
            return conflict(QStringLiteral("Отметить это занятие нельзя"));
        c.slot.insert("status", attended.toBool() ? "completed" : "missed");
        return done(c.slot);
    });
    serve_slot(server, model, "PATCH", "", [](SlotCall &c) {
        if (!c.owner)
            return not_yours();
        const QJsonValue note = c.request.json().value("teacherNote");
        // An empty string passes and blanks the note. The slot's status plays no part.
        if (!note.isString() || note.toString().size() > kNoteMax)
            return invalid(QStringLiteral("Заметка — текст до 2000 символов"));
        c.slot.insert("teacherNote", note.toString());
        return done(c.slot);
    });
    serve_slot(server, model, "POST", "/feedback", [](SlotCall &c) {
        if (!c.holder)
            return not_yours();
        const QJsonObject body = c.request.json();
        const QJsonValue rating = body.value("rating");
        const double stars = rating.toDouble();
        // JSON numbers arrive as doubles, so whole stars are recognised by comparing with the
        // rounded value: 4.0 passes, 4.5 rounds to 5 and is refused. The comment must be present
        // as text but may be empty.
        if (!rating.isDouble() || stars != qRound(stars) || stars < 1 || stars > 5 || !body.value("comment").isString())
            return invalid(QStringLiteral("Оценка от 1 до 5 и комментарий"));
        if (text(c.slot, "status") != QLatin1String("completed"))
            return conflict(QStringLiteral("Оценить можно только проведённое занятие"));
        // The status stays "completed", so sending feedback again overwrites the earlier rating
        // and comment.
        c.slot.insert("rating", qRound(stars));
        c.slot.insert("feedback", body.value("comment").toString());
        return done(c.slot);
    });
}

} // namespace

namespace SchoolSlots {

// Returns the index of the first slot with this id, or -1. The index holds only until slots are
// inserted or removed.
int find_slot(const SchoolModel &model, const QString &id)
{
    for (qsizetype i = 0; i < model.lesson_slots.size(); ++i) {
        if (text(model.lesson_slots.at(i).toObject(), "id") == id)
            return int(i);
    }
    return -1;
}

// Only builds the record; add_slot stores it and supplies an id when it is empty. The status is
// taken as given and not checked against `student`, so the caller must pass a pair that fits.
QJsonObject make_slot(const SchoolModel &model, const QString &teacher, const QDate &date, const QString &time,
                      const QString &status, const QString &student, const QString &id)
{
    const QJsonObject teacher_user = model.user(teacher);
    QJsonObject slot{{"id", id},
                     {"date", date.toString(Qt::ISODate)},
                     {"time", time},
                     {"status", status},
                     {"teacherId", teacher},
                     {"teacherName", teacher_user.value("fullName")},
                     {"teacherKind", teacher_user.value("teacherKind")},
                     {"rating", QJsonValue::Null},
                     {"feedback", QJsonValue::Null}};
    // Has to run before the student is filled in, since it would wipe those fields. With a student
    // given, bookedBy stays null and bookedByTeacher false, as in a booking the student made.
    clear_student(slot);
    if (!student.isEmpty()) {
        slot.insert("studentId", student);
        slot.insert("studentName", text(model.user(student), "fullName"));
        // A made-up booking time, noon UTC three days before the lesson, so it depends on the
        // slot's date and not on the clock.
        slot.insert("bookedAt", QDateTime(date.addDays(-3), QTime(12, 0), Qt::UTC).toString(Qt::ISODate));
    }
    return slot;
}

QJsonObject add_slot(SchoolModel &model, QJsonObject slot)
{
    if (text(slot, "id").isEmpty()) {
        // Starts at one more than the number of slots and counts up past ids in use: with three
        // slots, one of them already "slot-4", the new one becomes "slot-5". An id given by the
        // caller is kept without a check for duplicates.
        int n = int(model.lesson_slots.size()) + 1;
        while (find_slot(model, QStringLiteral("slot-%1").arg(n)) >= 0)
            ++n;
        slot.insert("id", QStringLiteral("slot-%1").arg(n));
    }
    model.lesson_slots.append(slot);
    return slot;
}

} // namespace SchoolSlots

void install_school_slot_routes(FakeSchoolServer &server, SchoolModel &model)
{
    server.serve("GET", QStringLiteral("/slots"), [&model](const RecordedRequest &r) {
        const QString user = model.user_of_bearer(r.header("Authorization"));
        if (user.isEmpty())
            return FakeReply::unauthorized();
        const QUrlQuery query(r.query_text());
        const QString from = query.queryItemValue("from", QUrl::FullyDecoded);
        const QString to = query.queryItemValue("to", QUrl::FullyDecoded);
        const QString teacher = query.queryItemValue("teacherId", QUrl::FullyDecoded);
        const QString mine = query.queryItemValue("mine");
        // Any other value of `mine`, "false" included, leaves the list unfiltered by student.
        const bool only_mine = mine == QLatin1String("1") || mine == QLatin1String("true");
        const QString role = role_of(model, user);
        QJsonArray list;
        for (const QJsonValue &value : std::as_const(model.lesson_slots)) {
            const QJsonObject slot = value.toObject();
            const QString date = text(slot, "date");
            // Comparing as text works because ISO dates are zero-padded and run from year to day.
            // Both ends are inclusive, and an empty bound does not limit.
            if ((!from.isEmpty() && date < from) || (!to.isEmpty() && date > to))
                continue;
            if (!teacher.isEmpty() && text(slot, "teacherId") != teacher)
                continue;
            // A teacher who names no teacher sees their own slots.
            if (teacher.isEmpty() && role == QLatin1String("teacher") && text(slot, "teacherId") != user)
                continue;
            if (only_mine && text(slot, "studentId") != user)
                continue;
            list.append(as_seen_by(slot, role));
        }
        return FakeReply::json(200, QJsonObject{{"slots", list}});
    });

    server.serve("POST", QStringLiteral("/slots/open"), [&model](const RecordedRequest &r) {
        const QString user = model.user_of_bearer(r.header("Authorization"));
        if (user.isEmpty())
            return FakeReply::unauthorized();
        // Slots are opened under the caller's own id, so administrators are refused here as well.
        if (role_of(model, user) != QLatin1String("teacher"))
            return not_yours();
        const QJsonObject body = r.json();
        const QDate date = QDate::fromString(body.value("date").toString(), Qt::ISODate);
        const QJsonValue times = body.value("times");
        if (!date.isValid() || !times.isArray() || times.toArray().isEmpty())
            return invalid(QStringLiteral("Нужны дата и время"));
        QJsonArray opened;
        // Checks every time before the second loop changes anything, so one unknown time refuses
        // the whole request and opens no slots.
        for (const QJsonValue &value : times.toArray()) {
            const QString time = value.toString();
            if (!kTimes.contains(time))
                return invalid(QStringLiteral("Неизвестное время %1").arg(time));
        }
        // Each time gives one entry in the reply: a new slot, a cancelled one made free again, or
        // the existing one unchanged. Repeating a request therefore adds no duplicates, and a time
        // listed twice is stored once but returned twice.
        for (const QJsonValue &value : times.toArray()) {
            const QString time = value.toString();
            int at = -1;
            for (qsizetype i = 0; i < model.lesson_slots.size(); ++i) {
                const QJsonObject slot = model.lesson_slots.at(i).toObject();
                if (text(slot, "teacherId") == user && text(slot, "date") == date.toString(Qt::ISODate) &&
                    text(slot, "time") == time)
                    at = int(i);
            }
            if (at < 0) {
                opened.append(SchoolSlots::add_slot(model, SchoolSlots::make_slot(model, user, date, time, "free")));
                continue;
            }
            QJsonObject slot = model.lesson_slots.at(at).toObject();
            if (text(slot, "status") == QLatin1String("cancelled")) {
                slot.insert("status", "free");
                // Takes the former student off the reopened slot, which also removes it from that
                // student's statistics.
                clear_student(slot);
                model.lesson_slots.replace(at, slot);
            }
            opened.append(slot);
        }
        return FakeReply::json(200, QJsonObject{{"slots", opened}});
    });

    install_slot_actions(server, model);

    const QRegularExpression stats_pattern(QStringLiteral("^/students/([^/]+)/stats$"));
    server.serve_matching("GET", stats_pattern, [&model, stats_pattern](const RecordedRequest &r) {
        const QString user = model.user_of_bearer(r.header("Authorization"));
        if (user.isEmpty())
            return FakeReply::unauthorized();
        const QStringList ids = r.path_captures(stats_pattern);
        const QString student = ids.value(0);
        // Tested before the permission check, so an unknown id gives 404 to any signed-in caller.
        // After that a student may read only their own figures, while other roles may read any
        // student's.
        if (role_of(model, student) != QLatin1String("student"))
            return FakeReply::error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Ученик не найден"));
        if (role_of(model, user) == QLatin1String("student") && user != student)
            return not_yours();
        return FakeReply::json(200, QJsonObject{{"stats", stats_of(model, student)}});
    });
}
