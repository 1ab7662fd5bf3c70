#pragma once

#include "fake_school_server.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The chat's REST routes under "/chats" over a small in-memory school: chats, peers and
// messages. Ids in paths arrive percent-encoded and are decoded segment by segment.
class FakeChatRoutes {
public:
    explicit FakeChatRoutes(FakeSchoolServer &server);

    void add_chat(const QJsonObject &chat);
    void add_peer(const QJsonObject &peer);
    void add_message(const QString &chat_id, const QJsonObject &message);
    QJsonArray messages(const QString &chat_id) const { return messages_.value(chat_id); }
    // Chat id and message id of every delivered and read mark received.
    const QList<std::pair<QString, QString>> &delivered() const { return delivered_; }
    const QList<std::pair<QString, QString>> &read() const { return read_; }

private:
    bool has_chat(const QString &chat_id) const;
    void install(FakeSchoolServer &server);

    QJsonArray chats_;
    QJsonArray peers_;
    QHash<QString, QJsonArray> messages_;
    QList<std::pair<QString, QString>> delivered_;
    QList<std::pair<QString, QString>> read_;
    int next_id_ = 1;
};
