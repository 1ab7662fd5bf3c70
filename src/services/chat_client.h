#pragma once

#include "services/session_links.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class ApiClient;
class Clock;
class ClockTimer;
class Config;
class QWebSocket;
class TokenHolder;

Q_DECLARE_LOGGING_CATEGORY(lcChat)

// The signed-in user's one chat WebSocket. Idle until connect_ws(); then it keeps the
// connection up, reconnecting with a growing pause after every loss, queues outgoing frames
// while the socket is down, drops repeated messages and turns every server frame into a signal.
class ChatClient : public QObject, public ChatLink {
    Q_OBJECT
public:
    static constexpr qint64 RECONNECT_MIN_MS = 1000;
    static constexpr qint64 RECONNECT_MAX_MS = 30000;
    static constexpr qint64 PING_INTERVAL_MS = 20000;
    static constexpr qint64 TYPING_INTERVAL_MS = 2000;
    static constexpr int MAX_OUTBOX = 50;
    static constexpr int MAX_TEXT = 4000;
    static constexpr int MAX_SEEN = 2000;
    // A server that takes the connection and never answers the upgrade would otherwise hold
    // the client "connecting" for the whole run; after this long the attempt counts as failed.
    static constexpr qint64 HANDSHAKE_TIMEOUT_MS = 20000;

    // `tokens` gives the access token, read afresh for every connection attempt.
    ChatClient(Config &config, Clock &clock, ApiClient &api, TokenHolder *tokens, QObject *parent = nullptr);
    ~ChatClient() override;

    // Who is signed in is Session's to say; until it is wired, a user counts as signed in
    // whenever there is an access token.
    void set_logged_in_check(std::function<bool()> check) { logged_in_check_ = std::move(check); }
    // Where the socket goes instead of Config's ws_url, read afresh at every attempt; for a bare
    // chat server on a port of its own (the benchmark). An empty function restores Config's.
    void set_ws_url_source(std::function<QString()> source) { ws_url_source_ = std::move(source); }

    void connect_ws() override;
    void disconnect_ws() override;
    bool is_connected_ws() const { return open_; }

    void subscribe(const QString &chat_id);
    void unsubscribe(const QString &chat_id);
    // Returns the frame's client id, or "" when there was nothing to send.
    QString send_message(const QString &chat_id, const QString &text, const QString &image_url = QString(),
                         const QString &reply_to_id = QString());
    void mark_read(const QString &chat_id, const QString &message_id);
    void mark_delivered(const QString &chat_id, const QString &message_id);
    void notify_typing(const QString &chat_id);

    // A text frame as the socket hands it over; the frame fuzzer feeds frames in here too.
    void receive_text(const QString &text) { _on_text(text); }

    // The address a socket opens: ws_url, "?" or "&", then the percent-encoded token.
    static QString ws_address(const QString &ws_url, const QString &token);

    // Inspection for the shell's diagnostics and for tests.
    bool is_connection_wanted() const { return want_; }
    bool has_socket() const { return socket_ != nullptr; }
    QStringList subscriptions() const { return subscriptions_; }
    QList<QJsonObject> outbox() const { return outbox_; }
    int seen_count() const { return int(seen_.size()); }
    int typing_stamp_count() const { return int(typing_stamps_.size()); }
    qint64 reconnect_delay_ms() const { return reconnect_delay_ms_; }
    // Time before the next attempt while waiting; -1 when no attempt is scheduled.
    qint64 reconnect_wait_ms() const;

public slots:
    // After a sign-out: forget subscriptions, typing stamps and seen messages, then disconnect.
    void on_logged_out();

signals:
    void connected();
    void disconnected();
    void message_received(const QString &chat_id, const QJsonObject &message);
    void ack_received(const QString &client_id, const QJsonObject &message);
    void read_received(const QString &chat_id, const QString &message_id, const QString &user_id);
    void message_edited(const QString &chat_id, const QJsonObject &message);
    void message_deleted(const QString &chat_id, const QString &message_id);
    void delivered_received(const QString &chat_id, const QString &message_id, const QString &user_id);
    void typing_received(const QString &chat_id, const QString &user_id);
    void presence_changed(const QString &chat_id, const QString &user_id, bool online, const QString &last_seen);
    void chat_error(const QString &code, const QString &message);
    // A "send" frame will never go out (pushed from a full outbox or dropped by disconnect_ws):
    // the conversation marks the message as not sent.
    void send_dropped(const QString &client_id);

private:
    void _open_socket();
    void _on_socket_open();
    void _on_socket_lost();
    void _lose_socket();
    void _drop_socket();
    void _schedule_reconnect();
    void _on_text(const QString &text);
    void _handle_frame(const QJsonObject &frame);
    bool _remember(const QString &key);
    void _dispatch(const QJsonObject &frame);
    void _enqueue(const QJsonObject &frame);
    void _flush_outbox();
    bool _write(const QJsonObject &frame);
    void _send_direct(const QJsonObject &frame);
    void _report_dropped(const QJsonObject &frame);
    QString _new_client_id();
    QString _token() const;
    bool _logged_in() const;

    Config &config_;
    Clock &clock_;
    ApiClient &api_;
    TokenHolder *tokens_;
    std::function<bool()> logged_in_check_;
    std::function<QString()> ws_url_source_;

    QWebSocket *socket_ = nullptr;
    bool want_ = false;
    bool open_ = false;
    qint64 reconnect_delay_ms_ = RECONNECT_MIN_MS;
    qint64 reconnect_due_ms_ = 0;
    ClockTimer *reconnect_timer_;
    ClockTimer *ping_timer_;
    ClockTimer *handshake_timer_;
    QStringList subscriptions_;
    QList<QJsonObject> outbox_;
    QSet<QString> seen_;
    QHash<QString, qint64> typing_stamps_;
};
