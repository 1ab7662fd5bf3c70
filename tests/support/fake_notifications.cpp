/*
 * Serves notification routes from two in-memory maps, inboxes by user and users by device token.
 * The constructor registers the handlers on the server, and they capture this object, so it must
 * live as long as requests can reach them. Each handler first turns the Authorization header into
 * a user and answers 401 when that is empty. Tests fill inboxes through add, while the read and
 * register routes change the same state that the getters show.
 */
#include "fake_notifications.h"

#include "fake_school_server.h"

#include <QSet>

FakeNotifications::FakeNotifications(FakeSchoolServer &server, UserOf user_of) : user_of_(std::move(user_of))
{
    install(server);
}

QString FakeNotifications::user_of(const QByteArray &authorization) const
{
    if (user_of_)
        return user_of_(authorization);
    // Without a resolver the bearer token itself is the user name: "Bearer ann" gives "ann". A
    // missing header or another scheme gives an empty name, hence 401.
    if (!authorization.startsWith("Bearer "))
        return {};
    return QString::fromUtf8(authorization.mid(7));
}

QJsonObject FakeNotifications::add(const QString &user, QJsonObject item)
{
    // Ids run n1, n2 and so on over all users together. An id the caller supplies is kept as it is
    // and does not advance the counter.
    if (!item.contains(QStringLiteral("id")))
        item.insert(QStringLiteral("id"), QStringLiteral("n%1").arg(next_id_++));
    if (!item.contains(QStringLiteral("read")))
        item.insert(QStringLiteral("read"), false);
    inboxes_[user].append(item);
    return item;
}

int FakeNotifications::devices_of(const QString &user) const
{
    int count = 0;
    for (auto it = tokens_.constBegin(); it != tokens_.constEnd(); ++it)
        count += it.value() == user ? 1 : 0;
    return count;
}

void FakeNotifications::install(FakeSchoolServer &server)
{
    const auto unauthorized = [] { return FakeReply::error(401, QStringLiteral("UNAUTHORIZED"), QStringLiteral("Требуется вход")); };

    server.route("GET", QStringLiteral("/notifications"), [this, unauthorized](const RecordedRequest &r) {
        const QString user = user_of(r.header("Authorization"));
        if (user.isEmpty())
            return unauthorized();
        // Without a limit the page holds 50 items. Given values are clamped to 1..200, so
        // limit=500 gives 200, and limit=abc parses as 0 and gives 1. If the parameter repeats,
        // the last one wins.
        int limit = 50;
        for (const QString &pair : r.query_text().split(QLatin1Char('&'))) {
            if (pair.startsWith(QLatin1String("limit=")))
                limit = qBound(1, pair.mid(6).toInt(), 200);
        }
        const QJsonArray all = inboxes_.value(user);
        QJsonArray page;
        int unread = 0;
        // The loop goes on after the page is full because unread covers the whole inbox: 60 unread
        // items at limit 50 give 50 items and unread 60.
        for (const QJsonValue &item : all) {
            if (!item.toObject().value(QStringLiteral("read")).toBool())
                ++unread;
            if (page.size() < limit)
                page.append(item);
        }
        return FakeReply::json(200, QJsonObject{{QStringLiteral("notifications"), page},
                                                {QStringLiteral("unread"), unread}});
    });

    server.route("POST", QStringLiteral("/notifications/register"), [this, unauthorized](const RecordedRequest &r) {
        const QString user = user_of(r.header("Authorization"));
        if (user.isEmpty())
            return unauthorized();
        const QString token = r.json().value(QStringLiteral("fcmToken")).toString().trimmed();
        if (token.isEmpty())
            return FakeReply::error(400, QStringLiteral("VALIDATION_ERROR"), QStringLiteral("Нужен fcmToken"));
        // A token belongs to one user at a time. If ann registers a token that bob held, it
        // becomes hers and movedFrom is ["bob"]; registering her own token again leaves movedFrom
        // empty.
        QJsonArray moved;
        const QString previous = tokens_.value(token);
        if (!previous.isEmpty() && previous != user)
            moved.append(previous);
        // Stored before devices_of runs, so the count in the reply includes this token.
        tokens_.insert(token, user);
        return FakeReply::json(200, QJsonObject{{QStringLiteral("ok"), true},
                                                {QStringLiteral("tokens"), devices_of(user)},
                                                {QStringLiteral("movedFrom"), moved}});
    });

    server.route("DELETE", QStringLiteral("/notifications/register"), [this, unauthorized](const RecordedRequest &r) {
        const QString user = user_of(r.header("Authorization"));
        if (user.isEmpty())
            return unauthorized();
        const QString token = r.json().value(QStringLiteral("fcmToken")).toString();
        // Only the token's current owner can remove it. For another user's token or an unknown one
        // nothing changes, and the reply is still ok.
        if (tokens_.value(token) == user)
            tokens_.remove(token);
        return FakeReply::json(200, QJsonObject{{QStringLiteral("ok"), true}});
    });

    server.route("POST", QStringLiteral("/notifications/read"), [this, unauthorized](const RecordedRequest &r) {
        const QString user = user_of(r.header("Authorization"));
        if (user.isEmpty())
            return unauthorized();
        const QJsonObject body = r.json();
        // Leaving out ids marks the whole inbox as read, while an empty ids array marks nothing.
        const bool all = !body.contains(QStringLiteral("ids"));
        QSet<QString> ids;
        // Numeric ids are turned into text, so 7 and "7" select the same item.
        for (const QJsonValue &id : body.value(QStringLiteral("ids")).toArray())
            ids.insert(id.isString() ? id.toString() : QString::number(id.toDouble()));
        // A reference, so the replacements below change the stored inbox. Items come out of the
        // array as copies and must be put back with replace.
        QJsonArray &inbox = inboxes_[user];
        int updated = 0;
        for (qsizetype i = 0; i < inbox.size(); ++i) {
            QJsonObject item = inbox.at(i).toObject();
            if (item.value(QStringLiteral("read")).toBool())
                continue;
            if (all || ids.contains(item.value(QStringLiteral("id")).toString())) {
                item.insert(QStringLiteral("read"), true);
                inbox.replace(i, item);
                // Items already read were skipped above, so repeating the same request reports
                // updated as 0.
                ++updated;
            }
        }
        return FakeReply::json(200, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("updated"), updated}});
    });

    server.route("POST", QStringLiteral("/notifications/test"), [this, unauthorized](const RecordedRequest &r) {
        const QString user = user_of(r.header("Authorization"));
        if (user.isEmpty())
            return unauthorized();
        return FakeReply::json(200, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("sent"), devices_of(user)}});
    });
}
