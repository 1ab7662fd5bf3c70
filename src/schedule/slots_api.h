#pragma once

#include "services/api_outcome.h"
#include "services/api_request.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

class ApiClient;

// What one slots request sends, computed apart from the transport. A call on a slot or student
// whose id cannot stand in a path (empty, "." or "..") is not sendable: it sends nothing and
// answers "NOT_FOUND", as a slot that is gone would.
struct SlotsCall {
    QString method;
    QString path; // ids percent-encoded
    ApiQuery query;
    QJsonValue body = QJsonValue(QJsonValue::Null);
    bool sendable = true;
    // Sent after the client's own: a queued change carries its Idempotency-Key here.
    ApiHeaders headers;
};

// The slots endpoints, the student list and a student's statistics.
class SlotsApi {
public:
    static constexpr int STUDENTS_LIMIT = 100;
    static constexpr int NOTE_MAX_CHARS = 2000;

    explicit SlotsApi(ApiClient &api) : api_(api) {}

    // Every byte but the unreserved ones escaped, so that an id holding "/", "?" or "#" stays
    // one path segment.
    static QString encode_id(const QString &id);
    static bool usable_id(const QString &id);
    static QString slot_path(const QString &slot_id, const QString &tail = QString());

    // `teacher_id` empty: every slot the server allows; `mine`: only the student's own.
    static SlotsCall list_call(const QString &from, const QString &to, const QString &teacher_id = QString(),
                               bool mine = false);
    static SlotsCall open_call(const QString &date, const QStringList &times, const QString &teacher_kind);
    static SlotsCall book_call(const QString &slot_id);
    static SlotsCall book_on_behalf_call(const QString &slot_id, const QString &student_id);
    // `student_id` empty when the slot's student is not known.
    static SlotsCall unbook_on_behalf_call(const QString &slot_id, const QString &student_id);
    static SlotsCall cancel_request_call(const QString &slot_id, const QString &reason);
    static SlotsCall cancel_approve_call(const QString &slot_id);
    static SlotsCall cancel_decline_call(const QString &slot_id);
    static SlotsCall close_call(const QString &slot_id);
    static SlotsCall attendance_call(const QString &slot_id, bool attended);
    // The note trimmed and cut to 2000 characters; an empty note clears it.
    static SlotsCall note_call(const QString &slot_id, const QString &note);
    // `rating` kept within 1 to 5.
    static SlotsCall feedback_call(const QString &slot_id, int rating, const QString &comment);
    static SlotsCall students_call();
    static SlotsCall stats_call(const QString &student_id);

    QCoro::Task<ApiOutcome> send(SlotsCall call);

    QCoro::Task<ApiOutcome> list_slots(QString from, QString to, QString teacher_id = QString(), bool mine = false);
    QCoro::Task<ApiOutcome> open_slots(QString date, QStringList times, QString teacher_kind);
    QCoro::Task<ApiOutcome> book(QString slot_id);
    QCoro::Task<ApiOutcome> book_on_behalf(QString slot_id, QString student_id);
    QCoro::Task<ApiOutcome> unbook_on_behalf(QString slot_id, QString student_id);
    QCoro::Task<ApiOutcome> cancel_request(QString slot_id, QString reason);
    QCoro::Task<ApiOutcome> cancel_approve(QString slot_id);
    QCoro::Task<ApiOutcome> cancel_decline(QString slot_id);
    QCoro::Task<ApiOutcome> close(QString slot_id);
    QCoro::Task<ApiOutcome> attendance(QString slot_id, bool attended);
    QCoro::Task<ApiOutcome> save_note(QString slot_id, QString note);
    QCoro::Task<ApiOutcome> feedback(QString slot_id, int rating, QString comment);
    QCoro::Task<ApiOutcome> students();
    QCoro::Task<ApiOutcome> student_stats(QString student_id);

private:
    ApiClient &api_;
};
