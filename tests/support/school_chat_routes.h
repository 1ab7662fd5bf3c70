#pragma once

#include "school_model.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class FakeSchoolServer;
class QWebSocket;
struct FakeReply;
struct RecordedRequest;

// The chat: its REST calls under "/chats" and, when asked, the chat WebSocket of the school
// server's own port. Every call and every socket acts for the user its access token names and
// sees only that user's chats; messages, read and delivered marks, typing and presence travel
// between the users' sockets as the real server sends them. Without the socket side the chat
// server keeps its scripted replies, for tests that play the server's part frame by frame.
class SchoolChatRoutes : public QObject {
    Q_OBJECT
public:
    // The page of messages when the caller asks for none, and the most one page holds.
    static constexpr int DEFAULT_PAGE = 50;
    static constexpr int MAX_PAGE = 100;
    // The largest photo the server stores.
    static constexpr qsizetype MAX_ATTACHMENT_BYTES = 2 * 1024 * 1024;

    SchoolChatRoutes(FakeSchoolServer &server, SchoolModel &model, bool serve_socket, QObject *parent = nullptr);

private:
    // A call on one chat, made by one of its members.
    struct ChatCall {
        const RecordedRequest &request;
        QString user;
        SchoolModel::Chat &chat;
        QString message_id; // the second id of the path, when it has one
    };
    using SignedInHandler = std::function<FakeReply(const RecordedRequest &, const QString &user)>;
    using ChatHandler = std::function<FakeReply(const ChatCall &)>;

    // Routes that answer 401 without a signed-in user, and those under "/chats/<id>" that
    // answer not-found as well when the user takes no part in that chat.
    void _serve_signed_in(const QByteArray &method, const QString &path, SignedInHandler handler);
    void _serve_chat(const QByteArray &method, const QString &tail, ChatHandler handler);
    void _install_rest();
    void _install_socket();
    QString _user_of(const RecordedRequest &request) const;
    void _announce(SchoolModel::Chat &chat, const QJsonObject &message, QWebSocket *from);
    void _mark_read(SchoolModel::Chat &chat, const QString &reader, const QString &message_id, QWebSocket *from);
    void _mark_delivered(SchoolModel::Chat &chat, const QString &user_id, const QString &message_id);
    void _send_to_user(const QString &user_id, const QJsonObject &frame, QWebSocket *except = nullptr);
    void _on_frame(QWebSocket *socket, const QJsonObject &frame);
    void _on_joined(QWebSocket *socket);
    void _on_left(QWebSocket *socket);
    void _announce_presence(const QString &user_id, bool online);

    FakeSchoolServer &server_;
    SchoolModel &model_;
    QHash<QWebSocket *, QString> socket_users_;
    int next_upload_ = 1;
    // Stored photos by the path the upload returned; served back without a token, as photo
    // downloads go.
    QHash<QString, QByteArray> uploads_;
};
