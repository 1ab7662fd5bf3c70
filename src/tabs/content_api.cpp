#include "tabs/content_api.h"

#include "tabs/content_cache.h"

#include "services/api_call.h"

#include "platform/json_text.h"
#include "services/api_client.h"
#include "services/api_request.h"

#include <initializer_list>

namespace {

QString text_of(const QJsonValue &value)
{
    return json_text(value, JsonText::PRECISE);
}

QString trimmed_of(const QJsonValue &value)
{
    return json_text(value, JsonText::PRECISE_TRIMMED);
}

QString titled(const QJsonObject &record, const QString &fallback)
{
    const QString title = trimmed_of(record.value(QStringLiteral("title")));
    return title.isEmpty() ? fallback : title;
}

} // namespace

namespace ContentRecords {

QString material_title(const QJsonObject &material)
{
    return titled(material, QStringLiteral("Материал"));
}

QString lesson_title(const QJsonObject &item)
{
    return titled(item, QStringLiteral("Занятие"));
}

StatusChip status_chip(const QJsonValue &status)
{
    struct Known {
        const char *status;
        const char *text;
        ChipTone tone;
    };
    static const Known known[] = {
        {"planned", "Запланировано", ChipTone::Muted},
        {"active", "Идёт", ChipTone::Accent},
        {"done", "Проведено", ChipTone::Success},
        {"cancelled", "Отменено", ChipTone::Danger},
    };
    const QString value = trimmed_of(status);
    if (value.isEmpty())
        return {};
    for (const Known &k : known) {
        if (value == QLatin1String(k.status))
            return {true, QString::fromUtf8(k.text), k.tone};
    }
    return {true, value, ChipTone::Muted};
}

bool is_op_kind(const QString &kind)
{
    for (const QString *k : {&OP_CREATE_MATERIAL, &OP_EDIT_MATERIAL, &OP_DELETE_MATERIAL, &OP_CREATE_SCHEDULE,
                             &OP_EDIT_SCHEDULE, &OP_DELETE_SCHEDULE}) {
        if (kind == *k)
            return true;
    }
    return false;
}

QString op_action(const QString &kind)
{
    for (const char *action : {"create", "edit", "delete"}) {
        if (kind.startsWith(QLatin1String(action) + QLatin1Char('_')))
            return QLatin1String(action);
    }
    return QString();
}

QString op_list_kind(const QString &kind)
{
    if (kind.endsWith(QLatin1String("_material")))
        return KIND_MATERIALS;
    if (kind.endsWith(QLatin1String("_schedule")))
        return KIND_SCHEDULE;
    return QString();
}

QString op_kind(const QString &action, const QString &list_kind)
{
    return action + (list_kind == KIND_SCHEDULE ? QStringLiteral("_schedule") : QStringLiteral("_material"));
}

QString iso_text(const QDate &date, const QTime &time)
{
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') + time.toString(QStringLiteral("HH:mm")) +
        QStringLiteral(":00");
}

std::optional<QDateTime> iso_parts(const QString &text)
{
    QString s = text.trimmed();
    const qsizetype zulu = s.indexOf(QLatin1Char('Z'));
    if (zulu > 0)
        s.truncate(zulu);
    const qsizetype plus = s.indexOf(QLatin1Char('+'), 10);
    if (plus >= 0)
        s.truncate(plus);
    s.truncate(19);
    s.replace(QLatin1Char(' '), QLatin1Char('T'));
    if (s.size() == 16)
        s += QStringLiteral(":00");
    if (s.size() < 19 || s.at(10) != QLatin1Char('T'))
        return std::nullopt;
    // Read apart from any zone: the digits stand as the server or the teacher wrote them, so a
    // local clock change must not shift or reject them.
    const QDate date = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(s.mid(11), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

QString format_iso(const QString &text)
{
    const std::optional<QDateTime> parts = iso_parts(text);
    if (!parts)
        return text.trimmed();
    return parts->toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString format_when(const QString &starts_at, const QString &ends_at)
{
    if (starts_at.trimmed().isEmpty())
        return QString();
    if (ends_at.trimmed().isEmpty())
        return format_iso(starts_at);
    return format_iso(starts_at) + QStringLiteral(" — ") + format_iso(ends_at);
}

} // namespace ContentRecords

namespace ContentReplies {

namespace {
bool is_drop_status(int status)
{
    for (int s : {400, 403, 404, 405, 409, 422}) {
        if (status == s)
            return true;
    }
    return false;
}

bool is_drop_code(const QString &code)
{
    for (const char *c : {"VALIDATION_ERROR", "FORBIDDEN", "NOT_FOUND", "CONFLICT"}) {
        if (code == QLatin1String(c))
            return true;
    }
    return false;
}
} // namespace

QJsonArray extract_items(const QJsonValue &data, const QString &key)
{
    if (!data.isObject())
        return {};
    const QJsonValue items = data.toObject().value(key);
    return items.isArray() ? items.toArray() : QJsonArray();
}

std::optional<QJsonArray> read_items(const ApiOutcome &reply, const QString &key)
{
    if (!reply.ok)
        return std::nullopt;
    if (reply.data.isNull() && !reply.null_body)
        return QJsonArray();
    const QJsonValue items = reply.data.toObject().value(key);
    if (!items.isArray())
        return std::nullopt;
    QJsonArray records;
    for (const QJsonValue &item : items.toArray()) {
        if (item.isObject())
            records.append(item);
    }
    if (records.isEmpty() && !items.toArray().isEmpty())
        return std::nullopt;
    return records;
}

QString error_code(const ApiOutcome &outcome)
{
    return outcome.error.code;
}

bool is_drop(const ApiOutcome &outcome)
{
    return is_drop_status(outcome.status) || is_drop_code(error_code(outcome));
}

bool is_retryable(const ApiOutcome &outcome)
{
    const int status = outcome.status;
    if (status >= 200 && status <= 299)
        return false;
    if (status == 0 || status >= 500)
        return true;
    if (is_drop_status(status))
        return false;
    const QString code = error_code(outcome);
    return code != QLatin1String("UNAUTHORIZED") && code != QLatin1String("TOKEN_EXPIRED");
}

QString error_text(const QJsonValue &error)
{
    const QString fallback = QStringLiteral("Не удалось выполнить действие");
    if (!error.isObject())
        return fallback;
    const QJsonObject object = error.toObject();
    const QString code = text_of(object.value(QStringLiteral("code")));
    struct Worded {
        const char *code;
        const char *text;
    };
    static const Worded worded[] = {
        {"NETWORK_ERROR", "Сервер недоступен, проверьте соединение"},
        {"TIMEOUT", "Сервер недоступен, проверьте соединение"},
        {"UNAUTHORIZED", "Сессия истекла — войдите снова"},
        {"TOKEN_EXPIRED", "Сессия истекла — войдите снова"},
        {"FORBIDDEN", "Нет прав на это действие"},
        {"NOT_FOUND", "Запись не найдена на сервере"},
    };
    for (const Worded &w : worded) {
        if (code == QLatin1String(w.code))
            return QString::fromUtf8(w.text);
    }
    const QString message = text_of(object.value(QStringLiteral("message")));
    return message.trimmed().isEmpty() ? fallback : message;
}

QString error_text(const ApiError &error)
{
    // The client's own text for a bare status gives way to the section's fallback.
    ApiError stated = error;
    stated.message = error.stated_message();
    return error_text(QJsonValue(stated.to_json()));
}

} // namespace ContentReplies

namespace {

QJsonObject written_fields(const QJsonObject &fields, std::initializer_list<const char *> texts, const char *optional,
                           const QString &tab_for_create)
{
    QJsonObject body;
    for (const char *key : texts)
        body.insert(QLatin1String(key), trimmed_of(fields.value(QLatin1String(key))));
    const QString extra = trimmed_of(fields.value(QLatin1String(optional)));
    const bool create = !tab_for_create.isEmpty();
    if (!create || !extra.isEmpty())
        body.insert(QLatin1String(optional), extra);
    if (create)
        body.insert(QStringLiteral("tab"), tab_for_create.trimmed());
    return body;
}

} // namespace

QString ContentApi::material_item_path(const QString &id)
{
    return MATERIALS_PATH + QLatin1Char('/') + ApiRequests::path_segment(id);
}

QString ContentApi::schedule_item_path(const QString &id)
{
    return SCHEDULE_PATH + QLatin1Char('/') + ApiRequests::path_segment(id);
}

bool ContentApi::usable_id(const QString &id)
{
    return ApiRequests::usable_path_id(id);
}

QJsonObject ContentApi::material_body(const QJsonObject &fields, const QString &tab_for_create)
{
    return written_fields(fields, {"title", "summary", "body"}, "url", tab_for_create);
}

QJsonObject ContentApi::lesson_body(const QJsonObject &fields, const QString &tab_for_create)
{
    return written_fields(fields, {"title", "startsAt", "endsAt"}, "place", tab_for_create);
}

ContentApi::ContentApi(ApiClient &api) : route_(&api) {}

ContentApi::ContentApi(ApiRoute route) : route_(std::move(route)) {}

ApiCall ContentApi::list_call(const QString &kind, const QString &tab)
{
    return ApiCall::get(kind == ContentRecords::KIND_SCHEDULE ? SCHEDULE_PATH : MATERIALS_PATH,
                        ApiQuery{{QStringLiteral("tab"), tab.trimmed()}});
}

ApiCall ContentApi::create_call(bool material, const QString &tab, const QJsonObject &fields)
{
    if (material)
        return ApiCall::post(MATERIALS_PATH, material_body(fields, tab));
    return ApiCall::post(SCHEDULE_PATH, lesson_body(fields, tab));
}

ApiCall ContentApi::edit_call(bool material, const QString &id, const QJsonObject &fields)
{
    // Answered as the server answers an id it does not hold, so that a form does not queue
    // the change and a replay drops it.
    if (!usable_id(id))
        return ApiCall::unsendable();
    if (material)
        return ApiCall::patch(material_item_path(id), material_body(fields));
    return ApiCall::patch(schedule_item_path(id), lesson_body(fields));
}

ApiCall ContentApi::delete_call(bool material, const QString &id)
{
    if (!usable_id(id))
        return ApiCall::unsendable();
    return ApiCall::del(material ? material_item_path(id) : schedule_item_path(id), QJsonObject());
}

std::optional<ApiCall> ContentApi::change_call(const QJsonObject &change, const QString &own_tab)
{
    const QString kind = trimmed_of(change.value(QStringLiteral("kind")));
    const QString target = trimmed_of(change.value(QStringLiteral("targetId")));
    QString tab = trimmed_of(change.value(QStringLiteral("tab")));
    if (tab.isEmpty())
        tab = own_tab.trimmed();
    const QJsonValue payload_value = change.value(QStringLiteral("payload"));
    QJsonObject payload = payload_value.isObject() ? payload_value.toObject() : QJsonObject();
    ApiHeaders key;
    const QString change_id = trimmed_of(change.value(QStringLiteral("id")));
    if (!change_id.isEmpty())
        key.append({ApiRequests::IDEMPOTENCY_HEADER, change_id.toUtf8()});

    if (!ContentRecords::is_op_kind(kind))
        return std::nullopt;
    const bool material = ContentRecords::op_list_kind(kind) == ContentRecords::KIND_MATERIALS;
    const QString action = ContentRecords::op_action(kind);
    if (action == QLatin1String("create")) {
        // An edit folded into the creation may have emptied the link or the place: a creation
        // names them only when they hold something.
        const QString optional = material ? QStringLiteral("url") : QStringLiteral("place");
        if (payload.contains(optional) && trimmed_of(payload.value(optional)).isEmpty())
            payload.remove(optional);
        payload.insert(QStringLiteral("tab"), tab);
        ApiCall call = ApiCall::post(material ? MATERIALS_PATH : SCHEDULE_PATH, payload);
        call.headers = key;
        return call;
    }
    if (!usable_id(target))
        return ApiCall::unsendable();
    const QString path = material ? material_item_path(target) : schedule_item_path(target);
    ApiCall call = action == QLatin1String("edit") ? ApiCall::patch(path, payload) : ApiCall::del(path, QJsonObject());
    // Every try of a queued change carries its id, so a server that acted on a try whose answer
    // was lost does not act twice.
    call.headers = key;
    return call;
}

bool ContentApi::delete_already_done(const QJsonObject &change, const ApiOutcome &outcome)
{
    return ContentRecords::op_action(trimmed_of(change.value(QStringLiteral("kind")))) == QLatin1String("delete") &&
        change.value(SENT_MARK).toBool() && !outcome.ok && outcome.status == 404;
}

QCoro::Task<ApiOutcome> ContentApi::replay_change(ContentCache &cache, QJsonObject change, QString own_tab)
{
    return replay_with(route_, cache, std::move(change), std::move(own_tab));
}

QCoro::Task<ApiOutcome> ContentApi::replay_with(ApiRoute route, ContentCache cache, QJsonObject change, QString own_tab)
{
    // Marked before the request leaves, so that a run stopped before the answer knows next time
    // that a delete answered "not found" was its own.
    const ContentWritten<QJsonObject> marked = cache.mark_sent(change);
    const QJsonObject sent = marked.value.isEmpty() ? change : marked.value;
    ApiOutcome outcome;
    if (std::optional<ApiCall> call = change_call(sent, own_tab))
        outcome = co_await route.send(std::move(*call));
    else
        outcome = unknown_change_outcome();
    if (delete_already_done(change, outcome)) {
        outcome.ok = true;
        outcome.error = ApiError();
    }
    co_return outcome;
}

ApiOutcome ContentApi::unknown_change_outcome()
{
    return ApiOutcome::failure(400, QStringLiteral("VALIDATION_ERROR"), QStringLiteral("Неизвестное изменение"));
}

QCoro::Task<ApiOutcome> ContentApi::list_materials(QString tab)
{
    return route_.send(list_call(ContentRecords::KIND_MATERIALS, tab));
}

QCoro::Task<ApiOutcome> ContentApi::list_schedule(QString tab)
{
    return route_.send(list_call(ContentRecords::KIND_SCHEDULE, tab));
}

QCoro::Task<ApiOutcome> ContentApi::create_material(QString tab, QJsonObject fields)
{
    return route_.send(create_call(true, tab, fields));
}

QCoro::Task<ApiOutcome> ContentApi::edit_material(QString id, QJsonObject fields)
{
    return route_.send(edit_call(true, id, fields));
}

QCoro::Task<ApiOutcome> ContentApi::delete_material(QString id)
{
    return route_.send(delete_call(true, id));
}

QCoro::Task<ApiOutcome> ContentApi::create_lesson(QString tab, QJsonObject fields)
{
    return route_.send(create_call(false, tab, fields));
}

QCoro::Task<ApiOutcome> ContentApi::edit_lesson(QString id, QJsonObject fields)
{
    return route_.send(edit_call(false, id, fields));
}

QCoro::Task<ApiOutcome> ContentApi::delete_lesson(QString id)
{
    return route_.send(delete_call(false, id));
}

namespace {
QCoro::Task<ApiOutcome> answered(ApiOutcome outcome)
{
    co_return outcome;
}
} // namespace

QCoro::Task<ApiOutcome> ContentApi::send_change(QJsonObject change, QString own_tab)
{
    std::optional<ApiCall> call = change_call(change, own_tab);
    if (!call)
        return answered(unknown_change_outcome());
    return route_.send(std::move(*call));
}
