/*
 * Serves two editable lists, materials and lessons, through the same four handlers, which
 * install_list builds from a ContentList description. Each request resolves its token first; a
 * write then passes the role check, for an existing record the id lookup, and for a create or an
 * edit the field check, before the model's array changes. The handlers copy the description but
 * hold the model by reference, so the model must outlive them.
 */
#include "school_content_routes.h"

#include "fake_school_server.h"
#include "school_model.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

namespace {

const QStringList kTabs{QStringLiteral("instructor"), QStringLiteral("theory")};

// One of the two lists: where it lives in the model, how it is named in replies and how its
// records are checked and stamped.
struct ContentList {
    QString path; // "/materials" or "/schedule"
    QString reply_key; // the list's member in a list reply
    QString record_key; // the record's member in a write reply
    QString id_prefix;
    // Selects the lesson rules: start, end and place as fields, with a status and teacher name
    // stamped on creation. Otherwise the record has text fields and an `updatedAt` stamp.
    bool lessons = false;
    // A pointer to member, so the same handlers can reach either array as model.*items. It must be
    // set before install_list gets the description.
    QJsonArray SchoolModel::*items = nullptr;
};

FakeReply invalid(const QString &message)
{
    return FakeReply::error(400, QStringLiteral("VALIDATION_ERROR"), message);
}

FakeReply not_found()
{
    return FakeReply::error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Запись не найдена"));
}

QString tab_of(const RecordedRequest &request)
{
    return QUrlQuery(request.query_text()).queryItemValue(QStringLiteral("tab"), QUrl::FullyDecoded);
}

// An unknown user or a missing role reads as an empty string and so isn't staff.
bool is_staff(const QJsonObject &user)
{
    const QString role = user.value(QStringLiteral("role")).toString();
    return role == QLatin1String("teacher") || role == QLatin1String("admin") || role == QLatin1String("superadmin");
}

bool is_date_time(const QString &text)
{
    // Only the first 19 characters, such as "2030-05-01T09:30:00", are parsed, so an offset or
    // fraction after them is ignored. The length test refuses a bare date, which would parse on
    // its own; "2030-05-01T09:30" with its 16 characters is the shortest that passes.
    return QDateTime::fromString(text.left(19), Qt::ISODate).isValid() && text.size() >= 16;
}

// The fields a write may carry, checked as the server checks them; empty when all is well.
QString check(const ContentList &list, const QJsonObject &body, bool create)
{
    // A missing or non-string value counts as an empty string here, so it is never too long.
    const auto too_long = [&body](const char *key, int max) {
        return body.value(QLatin1String(key)).toString().size() > max;
    };
    // Creating needs a title; an edit may leave it out but can't blank it.
    if (body.contains(QStringLiteral("title")) || create) {
        const QString title = body.value(QStringLiteral("title")).toString().trimmed();
        if (title.isEmpty())
            return QStringLiteral("Укажите название");
        if (title.size() > 200)
            return QStringLiteral("Название длиннее 200 символов");
    }
    // Checked only on creation, because `tab` isn't a writable key and an edit can't move a
    // record.
    if (create && !kTabs.contains(body.value(QStringLiteral("tab")).toString()))
        return QStringLiteral("Неизвестный раздел");
    if (!list.lessons) {
        if (too_long("summary", 500) || too_long("body", 20000) || too_long("url", 500))
            return QStringLiteral("Слишком длинный текст");
        const QString url = body.value(QStringLiteral("url")).toString();
        if (!url.isEmpty() && !url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://")))
            return QStringLiteral("Ссылка должна начинаться с http:// или https://");
        return QString();
    }
    if (too_long("place", 200))
        return QStringLiteral("Слишком длинное место");
    for (const char *key : {"startsAt", "endsAt"}) {
        if ((create || body.contains(QLatin1String(key))) && !is_date_time(body.value(QLatin1String(key)).toString()))
            return QStringLiteral("Укажите начало и конец занятия");
    }
    return QString();
}

qsizetype index_of(const QJsonArray &items, const QString &id)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).toObject().value(QStringLiteral("id")).toString() == id)
            return i;
    }
    return -1;
}

// Keys outside these lists, such as `id` or `status`, are ignored in a request body.
QStringList writable_keys(const ContentList &list)
{
    return list.lessons ? QStringList{"title", "startsAt", "endsAt", "place"}
                        : QStringList{"title", "summary", "body", "url"};
}

void install_list(FakeSchoolServer &server, SchoolModel &model, const ContentList &list)
{
    // Shared because the POST handler outlives this function and has to advance the counter;
    // copies of the handler then share one count.
    const auto next_id = std::make_shared<int>(1);
    const QRegularExpression item_pattern(QLatin1Char('^') + list.path + QStringLiteral("/([^/]+)$"));
    // Every call acts for the user its token names; the writes for the school's staff only.
    const auto signed_in = [&model](const RecordedRequest &r) {
        return model.user_of_bearer(r.header("Authorization"));
    };

    server.serve("GET", list.path, [&model, list, signed_in](const RecordedRequest &r) {
        if (signed_in(r).isEmpty())
            return FakeReply::unauthorized();
        // An unknown or missing tab isn't an error; it just selects the records whose `tab` has
        // that same text.
        const QString tab = tab_of(r);
        QJsonArray out;
        for (const QJsonValue &item : std::as_const(model.*list.items)) {
            if (item.toObject().value(QStringLiteral("tab")).toString() == tab)
                out.append(item);
        }
        return FakeReply::json(200, QJsonObject{{list.reply_key, out}});
    });

    server.serve("POST", list.path, [&model, list, signed_in, next_id](const RecordedRequest &r) {
        const QString user = signed_in(r);
        if (user.isEmpty())
            return FakeReply::unauthorized();
        if (!is_staff(model.user(user)))
            return FakeReply::error(403, QStringLiteral("FORBIDDEN"), QStringLiteral("Недостаточно прав"));
        const QJsonObject body = r.json();
        const QString problem = check(list, body, true);
        if (!problem.isEmpty())
            return invalid(problem);
        QString id;
        // Skips ids already in the list: with m-1 and m-2 present, the first new record becomes
        // m-3. The counter only goes up, so an id issued here isn't issued again after a delete.
        do {
            id = list.id_prefix + QString::number((*next_id)++);
        } while (index_of(model.*list.items, id) >= 0);
        QJsonObject record{{QStringLiteral("id"), id}, {QStringLiteral("tab"), body.value(QStringLiteral("tab"))}};
        // A key missing from the body is stored as an empty string, so a new record has all its
        // writable keys.
        for (const QString &key : writable_keys(list))
            record.insert(key, body.value(key).toString().trimmed());
        if (list.lessons) {
            record.insert(QStringLiteral("status"), QStringLiteral("planned"));
            record.insert(QStringLiteral("teacherName"), model.user(user).value(QStringLiteral("fullName")));
        } else {
            record.insert(QStringLiteral("updatedAt"), SchoolModel::now_text());
        }
        (model.*list.items).append(record);
        return FakeReply::json(201, QJsonObject{{list.record_key, record}});
    });

    server.serve_matching("PATCH", item_pattern, [&model, list, signed_in, item_pattern](const RecordedRequest &r) {
        const QString user = signed_in(r);
        if (user.isEmpty())
            return FakeReply::unauthorized();
        if (!is_staff(model.user(user)))
            return FakeReply::error(403, QStringLiteral("FORBIDDEN"), QStringLiteral("Недостаточно прав"));
        QJsonArray &items = model.*list.items;
        const qsizetype at = index_of(items, r.path_captures(item_pattern).value(0));
        if (at < 0)
            return not_found();
        const QJsonObject body = r.json();
        const QString problem = check(list, body, false);
        if (!problem.isEmpty())
            return invalid(problem);
        // This is a copy of the stored record; the edits reach the model only through the replace
        // below.
        QJsonObject record = items.at(at).toObject();
        for (const QString &key : writable_keys(list)) {
            // Only keys present in the body change: {"place": ""} clears the place and leaves the
            // title and times alone.
            if (body.contains(key))
                record.insert(key, body.value(key).toString().trimmed());
        }
        if (!list.lessons)
            record.insert(QStringLiteral("updatedAt"), SchoolModel::now_text());
        items.replace(at, record);
        return FakeReply::json(200, QJsonObject{{list.record_key, record}});
    });

    server.serve_matching("DELETE", item_pattern, [&model, list, signed_in, item_pattern](const RecordedRequest &r) {
        const QString user = signed_in(r);
        if (user.isEmpty())
            return FakeReply::unauthorized();
        if (!is_staff(model.user(user)))
            return FakeReply::error(403, QStringLiteral("FORBIDDEN"), QStringLiteral("Недостаточно прав"));
        QJsonArray &items = model.*list.items;
        const qsizetype at = index_of(items, r.path_captures(item_pattern).value(0));
        if (at < 0)
            return not_found();
        items.removeAt(at);
        return FakeReply::json(200, QJsonObject{{QStringLiteral("ok"), true}});
    });
}

} // namespace

void install_school_content_routes(FakeSchoolServer &server, SchoolModel &model)
{
    // The braces fill ContentList in declaration order, so reordering its fields means reordering
    // both calls.
    install_list(server, model,
                 {QStringLiteral("/materials"), QStringLiteral("materials"), QStringLiteral("material"),
                  QStringLiteral("m-"), false, &SchoolModel::materials});
    install_list(server, model,
                 {QStringLiteral("/schedule"), QStringLiteral("items"), QStringLiteral("item"), QStringLiteral("l-"),
                  true, &SchoolModel::schedule_items});
}
