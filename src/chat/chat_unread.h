#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

// Counting over a chats list, as the shell's badge, the home and the students sections need it.
class ChatUnread {
public:
    // A bare list, or an object's `chats` list; anything else gives an empty list.
    static QJsonArray chats_of(const QJsonValue &data);
    // The chat's `unreadCount`, read tolerantly (numbers, whole-number texts), never below 0.
    static int unread_of(const QJsonObject &chat);
    static int unread_chat_count(const QJsonArray &chats);
    static int unread_message_count(const QJsonArray &chats);
};
