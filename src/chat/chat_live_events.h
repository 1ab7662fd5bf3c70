#pragma once

#include "chat/chat_window_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>

class ClockTimer;

// What the socket tells the chat window about the open chat besides new messages: edits and
// deletions applied to the held messages, the peer's delivered and read marks, the typing line
// ("Печатает…", gone 3 s after the last typing event) and the peer's presence in the header.
class ChatLiveEvents : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 TYPING_HIDE_MS = 3000;
    static inline const QString TYPING_TEXT = QStringLiteral("Печатает…");

    ChatLiveEvents(ChatWindowModel &model, ChatWindowContext context, QObject *parent = nullptr);

    void on_message_edited(const QString &chat_id, const QJsonObject &message);
    void on_message_deleted(const QString &chat_id, const QString &message_id);
    void on_delivered_received(const QString &chat_id, const QString &message_id, const QString &user_id);
    void on_read_received(const QString &chat_id, const QString &message_id, const QString &user_id);
    void on_typing_received(const QString &chat_id, const QString &user_id);
    void on_presence_changed(const QString &chat_id, const QString &user_id, bool online, const QString &last_seen);

    // An edit's payload written over the held copy; one not held joins the conversation.
    void apply_edited(const QString &message_id, const QJsonObject &payload);
    // The held copy becomes a deleted message; `payload` (the server's record, or {}) is
    // written over it first. False when the message is not held.
    bool apply_deleted(const QString &message_id, const QJsonObject &payload);

    QString typing_text() const { return typing_; }
    // The presence line: hidden (empty) with no chat open or for a user who may not chat.
    bool peer_online() const { return online_; }
    QString peer_last_seen() const { return last_seen_; }
    QString presence_text() const;
    // Looks the open chat's peer up in the chats list; returns once answered (or dropped).
    QCoro::Task<> refresh_peer_presence();
    void apply_presence(const QJsonObject &peer);
    // Hiding the window ends the typing line with its timer.
    void window_hidden();

signals:
    void typing_changed();
    void presence_changed();

private:
    void _set_typing(const QString &text);
    void _reset();
    bool _for_open_chat(const QString &chat_id) const;
    QString _my_id() const;
    bool _can_chat() const;

    ChatWindowModel &model_;
    ChatWindowContext context_;
    ClockTimer *typing_timer_;
    QString typing_;
    bool online_ = false;
    QString last_seen_;
};
