/*
 * Describes each slot and student request as a plain SlotsCall value and sends it through the API
 * client. The static-style builders ending in `_call` do no network work, so the panel and the
 * replay can build a request and send it their own way. The methods without that ending pair a
 * builder with send(). An id that cannot stand in a path yields a call marked unsendable, which
 * send() answers with a failure before the client is reached.
 */
#include "schedule/slots_api.h"

#include "services/api_client.h"
#include "services/api_request.h"

#include <QJsonArray>

namespace {

// Method and path stay at their defaults, so a sender must test `sendable` before using the rest.
SlotsCall unsendable()
{
    SlotsCall call;
    call.sendable = false;
    return call;
}

// Common to the requests on one existing slot. With no body given an empty JSON object is used, so
// actions such as booking carry {} rather than null.
SlotsCall on_slot(const QString &method, const QString &slot_id, const QString &tail, QJsonValue body = QJsonObject())
{
    // Checked before the path is built, because slot_path encodes whatever it gets and does not
    // refuse a bad id.
    if (!SlotsApi::usable_id(slot_id))
        return unsendable();
    SlotsCall call;
    call.method = method;
    call.path = SlotsApi::slot_path(slot_id, tail);
    call.body = std::move(body);
    return call;
}

const QString kPost = QStringLiteral("POST");

} // namespace

QString SlotsApi::encode_id(const QString &id)
{
    return ApiRequests::path_segment(id);
}

bool SlotsApi::usable_id(const QString &id)
{
    return ApiRequests::usable_path_id(id);
}

// The id is encoded but the tail is appended as it stands, so it must bring its own slash: id "a1"
// with "/book" gives "/slots/a1/book", and an empty tail addresses the slot itself.
QString SlotsApi::slot_path(const QString &slot_id, const QString &tail)
{
    return QStringLiteral("/slots/") + encode_id(slot_id) + tail;
}

SlotsCall SlotsApi::list_call(const QString &from, const QString &to, const QString &teacher_id, bool mine)
{
    SlotsCall call;
    call.method = QStringLiteral("GET");
    call.path = QStringLiteral("/slots");
    call.query = {{QStringLiteral("from"), from}, {QStringLiteral("to"), to}};
    // Optional filters are left out instead of being sent empty; `mine` goes as the number 1, and
    // false is expressed by its absence.
    if (!teacher_id.isEmpty())
        call.query.append({QStringLiteral("teacherId"), teacher_id});
    if (mine)
        call.query.append({QStringLiteral("mine"), 1});
    return call;
}

// Addressed by date and times in the body, since these slots have no ids yet; there is thus no id
// to check and the call is sendable even with an empty list.
SlotsCall SlotsApi::open_call(const QString &date, const QStringList &times, const QString &teacher_kind)
{
    SlotsCall call;
    call.method = kPost;
    call.path = QStringLiteral("/slots/open");
    QJsonObject body{{QStringLiteral("date"), date}, {QStringLiteral("times"), QJsonArray::fromStringList(times)}};
    if (!teacher_kind.isEmpty())
        body.insert(QStringLiteral("teacherKind"), teacher_kind);
    call.body = body;
    return call;
}

SlotsCall SlotsApi::book_call(const QString &slot_id)
{
    return on_slot(kPost, slot_id, QStringLiteral("/book"));
}

SlotsCall SlotsApi::book_on_behalf_call(const QString &slot_id, const QString &student_id)
{
    return on_slot(kPost, slot_id, QStringLiteral("/book-on-behalf"),
                   QJsonObject{{QStringLiteral("studentId"), student_id}});
}

SlotsCall SlotsApi::unbook_on_behalf_call(const QString &slot_id, const QString &student_id)
{
    // The null body replaces the default {}, as this DELETE names the student in the query.
    SlotsCall call =
        on_slot(QStringLiteral("DELETE"), slot_id, QStringLiteral("/book-on-behalf"), QJsonValue(QJsonValue::Null));
    // An unsendable call is handed back untouched, without a query added to it.
    if (call.sendable && !student_id.isEmpty())
        call.query.append({QStringLiteral("studentId"), student_id});
    return call;
}

SlotsCall SlotsApi::cancel_request_call(const QString &slot_id, const QString &reason)
{
    const QString trimmed = reason.trimmed();
    QJsonObject body;
    // A reason of blanks alone trims to nothing, and the body stays {} with no `reason` key.
    if (!trimmed.isEmpty())
        body.insert(QStringLiteral("reason"), trimmed);
    return on_slot(kPost, slot_id, QStringLiteral("/cancel-request"), body);
}

SlotsCall SlotsApi::cancel_approve_call(const QString &slot_id)
{
    return on_slot(kPost, slot_id, QStringLiteral("/cancel/approve"));
}

SlotsCall SlotsApi::cancel_decline_call(const QString &slot_id)
{
    return on_slot(kPost, slot_id, QStringLiteral("/cancel/decline"));
}

SlotsCall SlotsApi::close_call(const QString &slot_id)
{
    return on_slot(kPost, slot_id, QStringLiteral("/close"));
}

SlotsCall SlotsApi::attendance_call(const QString &slot_id, bool attended)
{
    return on_slot(kPost, slot_id, QStringLiteral("/attendance"), QJsonObject{{QStringLiteral("attended"), attended}});
}

// Trimmed before the cut, so leading blanks do not use up the NOTE_MAX_CHARS limit. An empty note
// is still sent as an empty string, which lets a note be cleared.
SlotsCall SlotsApi::note_call(const QString &slot_id, const QString &note)
{
    return on_slot(QStringLiteral("PATCH"), slot_id, QString(),
                   QJsonObject{{QStringLiteral("teacherNote"), note.trimmed().left(NOTE_MAX_CHARS)}});
}

// The rating is forced into 1 to 5: 0 becomes 1, 7 becomes 5, 4 stays. Callers that treat 0 as no
// choice must stop it earlier, as _submit_feedback does.
SlotsCall SlotsApi::feedback_call(const QString &slot_id, int rating, const QString &comment)
{
    return on_slot(
        kPost, slot_id, QStringLiteral("/feedback"),
        QJsonObject{{QStringLiteral("rating"), qBound(1, rating, 5)}, {QStringLiteral("comment"), comment.trimmed()}});
}

SlotsCall SlotsApi::students_call()
{
    SlotsCall call;
    call.method = QStringLiteral("GET");
    call.path = QStringLiteral("/students");
    call.query = {{QStringLiteral("limit"), STUDENTS_LIMIT}};
    return call;
}

SlotsCall SlotsApi::stats_call(const QString &student_id)
{
    // The student's id goes into the path as well, so it needs the same test as a slot's.
    if (!usable_id(student_id))
        return unsendable();
    SlotsCall call;
    call.method = QStringLiteral("GET");
    call.path = QStringLiteral("/students/") + encode_id(student_id) + QStringLiteral("/stats");
    return call;
}

// Takes the call by value, so the coroutine owns it while the request runs and the wrappers below
// may pass temporaries.
QCoro::Task<ApiOutcome> SlotsApi::send(SlotsCall call)
{
    if (!call.sendable)
        co_return ApiOutcome::failure(0, QStringLiteral("NOT_FOUND"), ApiErrors::for_status(404).message);
    co_return co_await api_.request_async(call.method, call.path, call.body, call.query, call.headers);
}

// Like the wrappers after it, this is a plain function that returns the task of send(); its
// parameters are used up in building the call before it returns.
QCoro::Task<ApiOutcome> SlotsApi::list_slots(QString from, QString to, QString teacher_id, bool mine)
{
    return send(list_call(from, to, teacher_id, mine));
}

QCoro::Task<ApiOutcome> SlotsApi::open_slots(QString date, QStringList times, QString teacher_kind)
{
    return send(open_call(date, times, teacher_kind));
}

QCoro::Task<ApiOutcome> SlotsApi::book(QString slot_id)
{
    return send(book_call(slot_id));
}

QCoro::Task<ApiOutcome> SlotsApi::book_on_behalf(QString slot_id, QString student_id)
{
    return send(book_on_behalf_call(slot_id, student_id));
}

QCoro::Task<ApiOutcome> SlotsApi::unbook_on_behalf(QString slot_id, QString student_id)
{
    return send(unbook_on_behalf_call(slot_id, student_id));
}

QCoro::Task<ApiOutcome> SlotsApi::cancel_request(QString slot_id, QString reason)
{
    return send(cancel_request_call(slot_id, reason));
}

QCoro::Task<ApiOutcome> SlotsApi::cancel_approve(QString slot_id)
{
    return send(cancel_approve_call(slot_id));
}

QCoro::Task<ApiOutcome> SlotsApi::cancel_decline(QString slot_id)
{
    return send(cancel_decline_call(slot_id));
}

QCoro::Task<ApiOutcome> SlotsApi::close(QString slot_id)
{
    return send(close_call(slot_id));
}

QCoro::Task<ApiOutcome> SlotsApi::attendance(QString slot_id, bool attended)
{
    return send(attendance_call(slot_id, attended));
}

QCoro::Task<ApiOutcome> SlotsApi::save_note(QString slot_id, QString note)
{
    return send(note_call(slot_id, note));
}

QCoro::Task<ApiOutcome> SlotsApi::feedback(QString slot_id, int rating, QString comment)
{
    return send(feedback_call(slot_id, rating, comment));
}

QCoro::Task<ApiOutcome> SlotsApi::students()
{
    return send(students_call());
}

QCoro::Task<ApiOutcome> SlotsApi::student_stats(QString student_id)
{
    return send(stats_call(student_id));
}
