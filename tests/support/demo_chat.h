#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class FakeSchoolServer;
class QWebSocket;
struct FakeReply;
struct RecordedRequest;

// The demo school's chat: direct chats between its users, with the REST calls under "/chats"
// and the chat WebSocket of the school server's own port. Every call and every socket acts for
// the user its access token names and sees only that user's chats; messages, read and delivered
// marks, typing and presence travel between the users' sockets as the real server sends them.
class DemoChat : public QObject {
    Q_OBJECT
public:
    // The user id an access token stands for; empty when it stands for nobody.
    using TokenCheck = std::function<QString(const QString &access_token)>;

    // `users` are user records (id, fullName, role, teacherKind); all of them may write to
    // each other.
    DemoChat(FakeSchoolServer &server, QList<QJsonObject> users, TokenCheck user_of_token,
             QObject *parent = nullptr);

    // A direct chat of two users, with messages written as (sender id, text) pairs, oldest first.
    QString add_chat(const QString &first, const QString &second,
                     const QList<std::pair<QString, QString>> &messages = {});
    QList<QJsonObject> messages(const QString &chat_id) const { return chats_.value(chat_id).messages; }

private:
    struct Chat {
        QString id;
        QStringList members;
        QList<QJsonObject> messages;
    };

    QString _user_of_request(const RecordedRequest &request) const;
    QJsonObject _peer_record(const QString &user_id) const;
    QJsonObject _chat_record(const Chat &chat, const QString &viewer) const;
    Chat *_chat_of(const QString &chat_id, const QString &user_id);
    QString _direct_chat(const QString &first, const QString &second) const;
    QJsonObject _store(Chat &chat, const QString &sender, const QJsonObject &fields, QString *error);
    void _announce(Chat &chat, const QJsonObject &message, QWebSocket *from);
    void _mark_read(Chat &chat, const QString &reader, const QString &message_id, QWebSocket *from);
    void _mark_delivered(Chat &chat, const QString &user_id, const QString &message_id);
    void _send_to_user(const QString &user_id, const QJsonObject &frame, QWebSocket *except = nullptr);
    void _on_frame(QWebSocket *socket, const QJsonObject &frame);
    void _on_joined(QWebSocket *socket);
    void _on_left(QWebSocket *socket);
    void _announce_presence(const QString &user_id, bool online);
    bool _online(const QString &user_id) const;
    static QString _now();
    void _install_routes(FakeSchoolServer &server);

    FakeSchoolServer &server_;
    QHash<QString, QJsonObject> users_;
    QStringList user_order_;
    TokenCheck user_of_token_;
    QHash<QString, Chat> chats_;
    QStringList chat_order_;
    QHash<QWebSocket *, QString> socket_users_;
    QHash<QString, QString> last_seen_;
    int next_chat_ = 1;
    int next_message_ = 1;
};
