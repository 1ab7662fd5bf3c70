#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>

class FakeSchoolServer;

// The school server's notification endpoints over a small in-memory state: the inbox of each
// user and the device tokens registered for them. A test scripts a failure by routing the same
// path on the server again afterwards.
class FakeNotifications {
public:
    // Who a request's Authorization header belongs to; empty means not signed in (401).
    using UserOf = std::function<QString(const QByteArray &authorization)>;

    explicit FakeNotifications(FakeSchoolServer &server, UserOf user_of = {});

    // Appends an item to a user's inbox; the id is given when the item has none.
    QJsonObject add(const QString &user, QJsonObject item);
    QJsonArray inbox(const QString &user) const { return inboxes_.value(user); }
    QHash<QString, QString> tokens() const { return tokens_; } // token -> user
    int devices_of(const QString &user) const;

private:
    void install(FakeSchoolServer &server);
    QString user_of(const QByteArray &authorization) const;

    UserOf user_of_;
    QHash<QString, QJsonArray> inboxes_;
    QHash<QString, QString> tokens_;
    int next_id_ = 1;
};
