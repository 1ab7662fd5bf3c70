#pragma once

#include "services/api_call.h"
#include "services/api_client.h"
#include "services/api_outcome.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

class ApiClient;
class ContentCache;

// The material and lesson records as the content sections read and write them: the list
// kinds, the field limits, the date-time texts and the chips of a lesson's status.
namespace ContentRecords {
inline const QString KIND_MATERIALS = QStringLiteral("materials");
inline const QString KIND_SCHEDULE = QStringLiteral("schedule");

constexpr int TITLE_MAX = 200;
constexpr int SUMMARY_MAX = 500;
constexpr int BODY_MAX = 20000;
constexpr int URL_MAX = 500;
constexpr int PLACE_MAX = 200;

// The kinds of a queued change: an action ("create", "edit", "delete") and a list kind.
inline const QString OP_CREATE_MATERIAL = QStringLiteral("create_material");
inline const QString OP_EDIT_MATERIAL = QStringLiteral("edit_material");
inline const QString OP_DELETE_MATERIAL = QStringLiteral("delete_material");
inline const QString OP_CREATE_SCHEDULE = QStringLiteral("create_schedule");
inline const QString OP_EDIT_SCHEDULE = QStringLiteral("edit_schedule");
inline const QString OP_DELETE_SCHEDULE = QStringLiteral("delete_schedule");
bool is_op_kind(const QString &kind);
// "create", "edit" or "delete" from the kind's prefix; empty for none of them.
QString op_action(const QString &kind);
// KIND_MATERIALS or KIND_SCHEDULE from the kind's ending; empty for neither.
QString op_list_kind(const QString &kind);
// The action joined to "material" or "schedule".
QString op_kind(const QString &action, const QString &list_kind);

// The title to show: the record's own, else "Материал" or "Занятие".
QString material_title(const QJsonObject &material);
QString lesson_title(const QJsonObject &item);

enum class ChipTone { Muted, Accent, Success, Danger };
struct StatusChip {
    bool shown = false; // no chip for an empty or missing status
    QString text;
    ChipTone tone = ChipTone::Muted;
};
StatusChip status_chip(const QJsonValue &status);

// The wall-clock date and time a teacher typed, as it is sent: seconds zero, no zone.
QString iso_text(const QDate &date, const QTime &time);
// The date and time a text stands for, its zone dropped and never applied; nullopt when the
// text is no date-time.
std::optional<QDateTime> iso_parts(const QString &text);
// "05.03.2026 10:00"; a text that is no date-time shows trimmed, an empty one shows nothing.
QString format_iso(const QString &text);
// The span of a lesson: the start alone, or start and end joined by " — ".
QString format_when(const QString &starts_at, const QString &ends_at);
} // namespace ContentRecords

// How a content reply is read and how a failure is classified and worded. Only the outcome's
// status and error code decide the class.
namespace ContentReplies {
// data[key] when it is an array; an empty list for any other shape.
QJsonArray extract_items(const QJsonValue &data, const QString &key);
// The list of a successful list reply: the records of data[key]; nullopt when the reply holds
// no such list (a failure, a body of `null`, a bare array, a record without the key or with
// something else under it). A blank body is the empty list. A nullopt replaces nothing saved:
// the section shows record_missing(reply) as its load error.
std::optional<QJsonArray> read_items(const ApiOutcome &reply, const QString &key);
QString error_code(const ApiOutcome &outcome);
// Refused for good: a queued change that met this is dropped.
bool is_drop(const ApiOutcome &outcome);
// May pass later: a form queues the change instead of reporting it.
bool is_retryable(const ApiOutcome &outcome);
// The sentence shown for a failure; `error` is the outcome's error record.
QString error_text(const QJsonValue &error);
QString error_text(const ApiError &error);
} // namespace ContentReplies

// The content endpoints under "/materials" and "/schedule". Item ids are percent-encoded
// into the path, so that an id holding "/", "?" or ".." cannot aim a request elsewhere, and
// an empty id, "." or ".." sends nothing and is answered as an unknown record.
class ContentApi {
public:
    static inline const QString MATERIALS_PATH = QStringLiteral("/materials");
    static inline const QString SCHEDULE_PATH = QStringLiteral("/schedule");
    // The item paths with the id in its encoded, safe form.
    static QString material_item_path(const QString &id);
    static QString schedule_item_path(const QString &id);
    static bool usable_id(const QString &id);

    // What the writes carry: trimmed texts; a creation adds `tab` and leaves out an empty
    // link or place, an edit always carries them so that clearing the field reaches the server.
    static QJsonObject material_body(const QJsonObject &fields, const QString &tab_for_create = {});
    static QJsonObject lesson_body(const QJsonObject &fields, const QString &tab_for_create = {});

    // What each request sends, apart from the sending. An id that cannot stand in a path
    // gives a call that is not sendable (answered as an unknown record).
    static ApiCall list_call(const QString &kind, const QString &tab);
    static ApiCall create_call(bool material, const QString &tab, const QJsonObject &fields);
    static ApiCall edit_call(bool material, const QString &id, const QJsonObject &fields);
    static ApiCall delete_call(bool material, const QString &id);
    // A queued change as it is replayed (below); nullopt for a kind that is none of the six.
    static std::optional<ApiCall> change_call(const QJsonObject &change, const QString &own_tab);
    // What a replay answers for a change of an unknown kind without sending it.
    static ApiOutcome unknown_change_outcome();

    explicit ContentApi(ApiClient &api);
    explicit ContentApi(ApiRoute route);

    QCoro::Task<ApiOutcome> list_materials(QString tab);
    QCoro::Task<ApiOutcome> list_schedule(QString tab);
    QCoro::Task<ApiOutcome> create_material(QString tab, QJsonObject fields);
    QCoro::Task<ApiOutcome> edit_material(QString id, QJsonObject fields);
    QCoro::Task<ApiOutcome> delete_material(QString id);
    QCoro::Task<ApiOutcome> create_lesson(QString tab, QJsonObject fields);
    QCoro::Task<ApiOutcome> edit_lesson(QString id, QJsonObject fields);
    QCoro::Task<ApiOutcome> delete_lesson(QString id);
    // Set on a queued change, and saved, before it is sent: the answer to that send may be lost.
    static inline const QString SENT_MARK = QStringLiteral("sent_once");

    // A queued change as it is replayed: a creation's payload with the change's tab (else
    // `own_tab`), an edit's payload as it was queued, a delete with an empty body. An unknown
    // kind sends nothing and fails as a validation error, so the change is dropped. Every try
    // carries the change's id as its Idempotency-Key.
    QCoro::Task<ApiOutcome> send_change(QJsonObject change, QString own_tab);
    // One step of the replay: marks the change as sent in the queue, then sends it. A delete
    // that an earlier try may have carried out and that now finds nothing to delete (404) is
    // done: the outcome is a success.
    QCoro::Task<ApiOutcome> replay_change(ContentCache &cache, QJsonObject change, QString own_tab);
    // The same over a given road (a screen's test hook included).
    static QCoro::Task<ApiOutcome> replay_with(ApiRoute route, ContentCache cache, QJsonObject change, QString own_tab);
    // The rule under replay_change.
    static bool delete_already_done(const QJsonObject &change, const ApiOutcome &outcome);

private:
    ApiRoute route_;
};
