/*
 * Registers the handlers for reading the inbox, marking items read, and registering, dropping and
 * testing push devices. Each one first turns the bearer token into a user id and answers
 * unauthorized when there is none, so the inbox it works on is the caller's own. Inboxes and the
 * device map are separate parts of the model: registering a device leaves the inbox untouched.
 */
#include "school_notification_routes.h"

#include "fake_school_server.h"
#include "school_model.h"

#include <QSet>

void install_school_notification_routes(FakeSchoolServer &server, SchoolModel &model)
{
    server.serve("GET", QStringLiteral("/notifications"), [&model](const RecordedRequest &r) {
        const QString user = model.user_of_bearer(r.header("Authorization"));
        if (user.isEmpty())
            return FakeReply::unauthorized();
        int limit = 50;
        for (const QString &pair : r.query_text().split(QLatin1Char('&'))) {
            // Text that is not a number reads as 0, so limit=abc becomes 1, and limit=500 becomes
            // 200. If the parameter is repeated, the last one wins.
            if (pair.startsWith(QLatin1String("limit=")))
                limit = qBound(1, pair.mid(6).toInt(), 200);
        }
        QJsonArray page;
        int unread = 0;
        for (const QJsonValue &item : model.inbox(user)) {
            if (!item.toObject().value(QStringLiteral("read")).toBool())
                ++unread;
            // Only the page is limited; unread covers the whole inbox. With 60 unread items and no
            // limit given, the reply holds the first 50 items and an unread count of 60.
            if (page.size() < limit)
                page.append(item);
        }
        return FakeReply::json(
            200, QJsonObject{{QStringLiteral("notifications"), page}, {QStringLiteral("unread"), unread}});
    });

    server.serve("POST", QStringLiteral("/notifications/register"), [&model](const RecordedRequest &r) {
        const QString user = model.user_of_bearer(r.header("Authorization"));
        if (user.isEmpty())
            return FakeReply::unauthorized();
        const QString token = r.json().value(QStringLiteral("fcmToken")).toString().trimmed();
        if (token.isEmpty())
            return FakeReply::error(400, QStringLiteral("VALIDATION_ERROR"), QStringLiteral("Нужен fcmToken"));
        QJsonArray moved;
        // Must be read before the insert below, which overwrites the owner: a token belongs to one
        // user at a time. movedFrom stays empty for a new token or one the same user registers
        // again.
        const QString previous = model.device_tokens.value(token);
        if (!previous.isEmpty() && previous != user)
            moved.append(previous);
        model.device_tokens.insert(token, user);
        return FakeReply::json(200,
                               QJsonObject{{QStringLiteral("ok"), true},
                                           {QStringLiteral("tokens"), model.devices_of(user)},
                                           {QStringLiteral("movedFrom"), moved}});
    });

    server.serve("DELETE", QStringLiteral("/notifications/register"), [&model](const RecordedRequest &r) {
        const QString user = model.user_of_bearer(r.header("Authorization"));
        if (user.isEmpty())
            return FakeReply::unauthorized();
        const QString token = r.json().value(QStringLiteral("fcmToken")).toString();
        // A token that is unknown or belongs to another user is left alone, and the reply is still
        // ok.
        if (model.device_tokens.value(token) == user)
            model.device_tokens.remove(token);
        return FakeReply::json(200, QJsonObject{{QStringLiteral("ok"), true}});
    });

    server.serve("POST", QStringLiteral("/notifications/read"), [&model](const RecordedRequest &r) {
        const QString user = model.user_of_bearer(r.header("Authorization"));
        if (user.isEmpty())
            return FakeReply::unauthorized();
        const QJsonObject body = r.json();
        // A body without ids marks the whole inbox, while an empty ids array marks nothing.
        const bool all = !body.contains(QStringLiteral("ids"));
        QSet<QString> ids;
        for (const QJsonValue &id : body.value(QStringLiteral("ids")).toArray())
            ids.insert(id.isString() ? id.toString() : QString::number(id.toDouble()));
        QJsonArray &inbox = model.inbox_of(user);
        int updated = 0;
        for (qsizetype i = 0; i < inbox.size(); ++i) {
            // This is a copy, so the changed item has to be put back with replace. Items already
            // read are skipped, which keeps updated to the ones this call changed.
            QJsonObject item = inbox.at(i).toObject();
            if (item.value(QStringLiteral("read")).toBool())
                continue;
            if (all || ids.contains(item.value(QStringLiteral("id")).toString())) {
                item.insert(QStringLiteral("read"), true);
                inbox.replace(i, item);
                ++updated;
            }
        }
        return FakeReply::json(200, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("updated"), updated}});
    });

    server.serve("POST", QStringLiteral("/notifications/test"), [&model](const RecordedRequest &r) {
        const QString user = model.user_of_bearer(r.header("Authorization"));
        if (user.isEmpty())
            return FakeReply::unauthorized();
        // Nothing is delivered or added to the inbox; sent is just the number of devices
        // registered to the user.
        return FakeReply::json(
            200, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("sent"), model.devices_of(user)}});
    });
}
