#pragma once

#include "chat/chat_window_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

// The chat window's outgoing side for the open chat: a text goes out with a local echo over the
// socket, or over REST while the socket is closed; the server's copy takes the echo's place
// whichever road brings it first (the acknowledgement, the live message, a page); new live
// messages join the conversation; the conversation is marked read; typing is announced; and
// the reply being composed rides along with the next send.
class ChatSender : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_TEXT_LENGTH = 4000;
    static constexpr qint64 TYPING_THROTTLE_MS = 2000;
    static inline const QString GONE_HINT = QStringLiteral("Чат недоступен. Откройте его заново из списка чатов.");
    static inline const QString NO_CHAT_HINT = QStringLiteral("Чат не выбран. Откройте диалог из списка чатов.");
    static inline const QString EMPTY_REPLY_HINT = QStringLiteral("Сервер вернул пустой ответ при отправке.");
    static inline const QString READ_FAILED_LOG = QStringLiteral("чат: не удалось отметить прочитанным");

    ChatSender(ChatWindowModel &model, ChatWindowContext context, QObject *parent = nullptr);

    // "Слишком длинное сообщение: максимум 4000 символов."
    static QString too_long_hint();

    // The send button and Enter: the field's text goes out. `text_taken` tells the screen to
    // empty the field; on a refusal the field keeps its text. Returns when a REST send is answered.
    QCoro::Task<> send_text(QString text);
    bool sending() const { return sending_; }

    // Every edit of the field by the user (never a text the app puts there).
    void on_input_changed();
    // New messages for the open chat are shown only while the window is.
    void set_window_visible(bool visible) { visible_ = visible; }

    // The reply being composed; the next send answers it.
    bool begin_reply(const QString &message_id);
    // For a message the conversation does not hold (one picked in the history viewer).
    void begin_reply_with(const QString &message_id, const QJsonObject &quote);
    void clear_reply();
    QString reply_to_id() const { return reply_to_id_; }
    QJsonObject reply_quote() const { return reply_quote_; }
    bool replying() const { return !reply_to_id_.isEmpty() && !reply_quote_.isEmpty(); }

    // Socket sends still waiting for the server: client id and echo id, in sending order.
    int pending_count() const { return int(pending_.size()); }

    // The socket's news for the open chat.
    void on_ws_message(const QString &chat_id, const QJsonObject &message);
    void on_ack_received(const QString &client_id, const QJsonObject &message);
    // The newest server message is marked read: over the socket, else by REST.
    QCoro::Task<> mark_read();

signals:
    // The field is to be emptied: its text has gone out.
    void text_taken();
    void reply_changed();
    void scroll_to_bottom_requested();

private:
    struct Pending {
        QString client_id;
        QString local_id;
    };
    QJsonObject _new_local_message(const QString &text);
    QCoro::Task<> _send_via_rest(QString chat_id, QString text, QString local_id, QString reply_to_id);
    QString _consume_pending(const QJsonObject &message);
    void _reset();
    QString _my_id() const;
    bool _can_chat() const;
    bool _socket_open() const;

    ChatWindowModel &model_;
    ChatWindowContext context_;
    QList<Pending> pending_;
    bool sending_ = false;
    bool visible_ = true;
    int local_seq_ = 0;
    std::optional<qint64> last_typing_sent_;
    QString reply_to_id_;
    QJsonObject reply_quote_;
};
