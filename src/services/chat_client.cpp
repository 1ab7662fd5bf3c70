/*
 * Runs the chat WebSocket as a small state machine: want_ says a connection is desired, socket_
 * that one is opening or open, and open_ that the handshake is done. Losses lead through
 * _lose_socket to a delayed _open_socket, until disconnect_ws or a missing token clears want_.
 * Outgoing messages, read marks and typing notes pass through _dispatch, which writes them or
 * queues them in order, while subscriptions are kept apart and sent again on each open. Incoming
 * text is parsed, checked for repeats and emitted as signals. Listeners may call back into the
 * client from a signal, so state is updated before emitting.
 */
#include "services/chat_client.h"

#include "platform/clock.h"
#include "services/api_client.h"
#include "services/chat_api.h"
#include "services/config.h"
#include "services/token_holder.h"

#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrl>
#include <QWebSocket>

Q_LOGGING_CATEGORY(lcChat, "zorvel.chat")

namespace {

const QString kOp = QStringLiteral("op");
const QString kChatId = QStringLiteral("chatId");
const QString kMessageId = QStringLiteral("messageId");
const QString kUserId = QStringLiteral("userId");
const QString kClientId = QStringLiteral("clientId");
// An object in "message", "ack" and "message_edited" frames, but plain text in an "error" frame.
const QString kMessage = QStringLiteral("message");
const QString kSend = QStringLiteral("send");

using ChatRecords::text_of;

// The fallback also replaces an empty text, not only a missing member, so an error frame with code
// "" still reports "CHAT_FORBIDDEN".
QString field(const QJsonObject &frame, const QString &name, const QString &fallback = QString())
{
    const QString text = text_of(frame.value(name));
    return text.isEmpty() ? fallback : text;
}

// The delivered mark is fire-and-forget: nobody waits for it and only a failure is logged.
QCoro::Task<> post_delivered(QPointer<ApiClient> api, QString chat_id, QString message_id)
{
    if (!api)
        co_return;
    ChatApi rest(*api);
    const ApiOutcome outcome = co_await rest.mark_delivered(chat_id, message_id);
    if (!outcome.ok)
        qCWarning(lcChat).noquote() << QStringLiteral("чат: не удалось отметить доставку сообщения");
}

// Where the socket goes, for the log: scheme, host, port and path; never the query with the token.
QString loggable(const QUrl &url)
{
    return url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

} // namespace

ChatClient::ChatClient(Config &config, Clock &clock, ApiClient &api, TokenHolder *tokens, QObject *parent)
    : QObject(parent),
      config_(config),
      clock_(clock),
      api_(api),
      tokens_(tokens),
      reconnect_timer_(clock.create_timer(this)),
      ping_timer_(clock.create_timer(this)),
      handshake_timer_(clock.create_timer(this))
{
    handshake_timer_->set_single_shot(true);
    // Goes through _lose_socket like any other loss, so a silent server also lengthens the next
    // pause.
    connect(handshake_timer_, &ClockTimer::timeout, this, [this] {
        if (socket_ && !open_) {
            qCWarning(lcChat).noquote() << QStringLiteral("чат: сервер не ответил на подключение");
            _lose_socket();
        }
    });
    reconnect_timer_->set_single_shot(true);
    connect(reconnect_timer_, &ClockTimer::timeout, this, &ChatClient::_open_socket);
    // The only repeating timer of the three; it runs from a successful open until the connection
    // is lost or closed.
    connect(ping_timer_, &ClockTimer::timeout, this, [this] {
        _send_direct(QJsonObject{{kOp, QStringLiteral("ping")}});
    });
}

ChatClient::~ChatClient()
{
    // Emits nothing: frames still queued are not reported, and the socket's signals are cut before
    // this object goes away.
    _drop_socket();
}

QString ChatClient::ws_address(const QString &ws_url, const QString &token)
{
    // A base ending in "/ws" gets "?token=", one ending in "/ws?v=1" gets "&token=". Encoding
    // keeps a "&" or "+" inside the token from changing the query.
    const QChar joiner = ws_url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return ws_url + joiner + QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(token));
}

qint64 ChatClient::reconnect_wait_ms() const
{
    if (!reconnect_timer_->is_active())
        return -1;
    // With the attempt due at 15000 and the clock at 14200, the answer is 800.
    return reconnect_due_ms_ - clock_.monotonic_ms();
}

QString ChatClient::_token() const
{
    return tokens_ ? tokens_->access_token() : QString();
}

bool ChatClient::_logged_in() const
{
    // An installed check fully replaces the token test, which is why connect_ws also asks for a
    // token itself.
    return logged_in_check_ ? logged_in_check_() : !_token().isEmpty();
}

void ChatClient::connect_ws()
{
    if (!_logged_in() || _token().isEmpty())
        return;
    // An attempt under way or an open connection is left alone; without this a second call would
    // stop the timer for nothing.
    if (want_ && socket_)
        return;
    want_ = true;
    reconnect_timer_->stop(); // a call during a reconnect wait cuts it short
    _open_socket();
}

void ChatClient::disconnect_ws()
{
    want_ = false;
    reconnect_timer_->stop();
    const bool was_open = open_;
    open_ = false;
    ping_timer_->stop();
    _drop_socket();
    // The outbox is emptied before reporting, so a message that a send_dropped listener sends
    // again lands in the fresh queue and is not dropped in this loop.
    const QList<QJsonObject> dropped = std::exchange(outbox_, {});
    for (const QJsonObject &frame : dropped)
        _report_dropped(frame);
    if (was_open)
        emit disconnected();
}

void ChatClient::on_logged_out()
{
    // Cleared before disconnecting, so listeners of the signals below already see empty state and
    // the next sign-in does not subscribe to the previous user's chats.
    subscriptions_.clear();
    typing_stamps_.clear();
    seen_.clear();
    disconnect_ws();
}

void ChatClient::_open_socket()
{
    if (socket_ || !want_)
        return;
    const QString token = _token();
    if (token.isEmpty()) {
        // Without a token, retrying is pointless: clearing want_ ends the cycle until connect_ws
        // is called again.
        want_ = false;
        reconnect_timer_->stop();
        ping_timer_->stop();
        return;
    }
    const QString ws_url = ws_url_source_ ? ws_url_source_() : config_.ws_url();
    // Strict parsing makes a malformed address invalid instead of silently repairing it.
    const QUrl url(ws_address(ws_url, token), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("ws") && scheme != QLatin1String("wss"))) {
        qCWarning(lcChat).noquote() << "чат: неверный адрес сокета" << loggable(url);
        // A bad address is retried too, since the next attempt reads it afresh and may find a
        // usable one.
        _schedule_reconnect();
        return;
    }
    qCInfo(lcChat).noquote() << "чат: подключение к" << loggable(url);
    handshake_timer_->start(HANDSHAKE_TIMEOUT_MS);
    socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    connect(socket_, &QWebSocket::connected, this, &ChatClient::_on_socket_open);
    connect(socket_, &QWebSocket::disconnected, this, &ChatClient::_on_socket_lost);
    // A closing socket already counts as lost, without waiting for the close to complete. Later
    // signals from it have no effect, as _drop_socket cuts the connections.
    connect(socket_, &QWebSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState || state == QAbstractSocket::ClosingState)
            _on_socket_lost();
    });
    connect(socket_, &QWebSocket::textMessageReceived, this, &ChatClient::_on_text);
    connect(socket_, &QWebSocket::binaryMessageReceived, this,
            [this](const QByteArray &bytes) { _on_text(QString::fromUtf8(bytes)); });
    QWebSocket *opening = socket_;
    opening->open(url);
    // The layer can turn an address down on the spot (wss without a TLS back end) with only an
    // error signal: the socket would then sit unconnected for ever and connect_ws would see it
    // as "being opened". Count that as a refusal and try again after the delay.
    if (socket_ == opening && opening->state() == QAbstractSocket::UnconnectedState) {
        qCWarning(lcChat).noquote() << "чат: сокет не открылся" << loggable(url);
        _drop_socket();
        _schedule_reconnect();
    }
}

void ChatClient::_on_socket_open()
{
    // Accepts the signal only from the current socket and only once, so a replaced socket cannot
    // mark the client open.
    if (!socket_ || sender() != socket_ || open_)
        return;
    handshake_timer_->stop();
    open_ = true;
    // Only a completed handshake resets the pause; neither disconnect_ws nor a failed attempt
    // does.
    reconnect_delay_ms_ = RECONNECT_MIN_MS;
    ping_timer_->start(PING_INTERVAL_MS);
    emit connected();
    if (!open_) // a listener disconnected meanwhile
        return;
    // Looping over a copy lets subscriptions_ change meanwhile. Subscriptions go out before the
    // queued frames.
    const QStringList chats = subscriptions_;
    for (const QString &chat_id : chats)
        _send_direct(QJsonObject{{kOp, QStringLiteral("subscribe")}, {kChatId, chat_id}});
    _flush_outbox();
}

void ChatClient::_on_socket_lost()
{
    if (!socket_ || sender() != socket_)
        return;
    _lose_socket();
}

void ChatClient::_lose_socket()
{
    const bool was_open = open_;
    open_ = false;
    ping_timer_->stop();
    _drop_socket();
    _schedule_reconnect();
    // Emitted last, when the retry is already scheduled: a listener can call disconnect_ws to
    // cancel it or connect_ws to try at once.
    if (was_open)
        emit disconnected();
}

void ChatClient::_drop_socket()
{
    handshake_timer_->stop();
    if (!socket_)
        return;
    // The member is cleared and the signals cut before abort(), which would otherwise re-enter the
    // loss handling. Deletion is deferred because this can run inside one of the socket's own
    // signals.
    QWebSocket *socket = std::exchange(socket_, nullptr);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void ChatClient::_schedule_reconnect()
{
    // Waits the current delay and doubles it for next time: 1, 2, 4, 8, 16, then 30 seconds, as 32
    // is capped.
    const qint64 wait = reconnect_delay_ms_;
    reconnect_delay_ms_ = std::min(reconnect_delay_ms_ * 2, RECONNECT_MAX_MS);
    if (!want_)
        return;
    reconnect_due_ms_ = clock_.monotonic_ms() + wait;
    reconnect_timer_->start(wait);
}

void ChatClient::_on_text(const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Text that is not a JSON object is ignored, and the connection stays up.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    _handle_frame(document.object());
}

// Returns true for a key not seen before. The set holds at most 2000 keys: the 2001st empties it
// whole, itself included, which bounds memory without tracking age.
bool ChatClient::_remember(const QString &key)
{
    if (seen_.contains(key))
        return false;
    seen_.insert(key);
    if (seen_.size() > MAX_SEEN)
        seen_.clear();
    return true;
}

void ChatClient::_handle_frame(const QJsonObject &frame)
{
    const QJsonValue op_value = frame.value(kOp);
    if (!op_value.isString())
        return;
    const QString op = op_value.toString();
    if (op == QLatin1String("message")) {
        const QJsonObject message = ChatRecords::object_of(frame.value(kMessage));
        if (message.isEmpty())
            return;
        if (_remember(ChatRecords::message_key(message)))
            emit message_received(field(frame, kChatId), message);
    } else if (op == QLatin1String("ack")) {
        const QJsonObject message = ChatRecords::object_of(frame.value(kMessage));
        if (message.isEmpty())
            return;
        // Remembering the acknowledged message keeps a later "message" frame for it from being
        // announced as new. The ack is emitted either way, since its client id matters to the
        // sender.
        _remember(ChatRecords::message_key(message));
        emit ack_received(field(frame, kClientId), message);
    } else if (op == QLatin1String("read")) {
        emit read_received(field(frame, kChatId), field(frame, kMessageId), field(frame, kUserId));
    } else if (op == QLatin1String("message_edited")) {
        // Unlike the two cases above, a missing record is passed on here as {}, so listeners must
        // allow for it.
        emit message_edited(field(frame, kChatId), ChatRecords::object_of(frame.value(kMessage)));
    } else if (op == QLatin1String("message_deleted")) {
        emit message_deleted(field(frame, kChatId), field(frame, kMessageId));
    } else if (op == QLatin1String("delivered")) {
        emit delivered_received(field(frame, kChatId), field(frame, kMessageId), field(frame, kUserId));
    } else if (op == QLatin1String("typing")) {
        emit typing_received(field(frame, kChatId), field(frame, kUserId));
    } else if (op == QLatin1String("presence")) {
        const QJsonValue online = frame.value(QStringLiteral("online"));
        emit presence_changed(field(frame, kChatId), field(frame, kUserId), online.isBool() && online.toBool(),
                              field(frame, QStringLiteral("lastSeen")));
    } else if (op == QLatin1String("error")) {
        emit chat_error(field(frame, QStringLiteral("code"), QStringLiteral("CHAT_FORBIDDEN")),
                        field(frame, kMessage, QStringLiteral("Ошибка чата")));
    }
    // "ready", "pong" and anything unknown need nothing.
}

void ChatClient::subscribe(const QString &chat_id)
{
    if (chat_id.isEmpty())
        return;
    // Recorded even while the socket is down; _on_socket_open then sends it, so nothing needs
    // queuing.
    if (!subscriptions_.contains(chat_id))
        subscriptions_.append(chat_id);
    if (open_)
        _send_direct(QJsonObject{{kOp, QStringLiteral("subscribe")}, {kChatId, chat_id}});
}

void ChatClient::unsubscribe(const QString &chat_id)
{
    subscriptions_.removeAll(chat_id);
    if (open_)
        _send_direct(QJsonObject{{kOp, QStringLiteral("unsubscribe")}, {kChatId, chat_id}});
}

QString ChatClient::send_message(const QString &chat_id, const QString &text, const QString &image_url,
                                 const QString &reply_to_id)
{
    QString body = text.trimmed();
    const QString image = image_url.trimmed();
    const QString reply = reply_to_id.trimmed();
    // The limit counts code points, so a surrogate pair is never split.
    const QList<uint> points = body.toUcs4();
    // An emoji outside the basic plane takes two QChars but counts as one here, so 4001 of them
    // are cut to 4000 whole ones.
    if (points.size() > MAX_TEXT)
        body = QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), MAX_TEXT);
    if (body.isEmpty() && image.isEmpty())
        return QString();
    const QString client_id = _new_client_id();
    // The text member is present even for a photo alone, as "". The client id comes back in
    // ack_received or send_dropped, which is how a caller matches the outcome to its message.
    QJsonObject frame{{kOp, kSend}, {kChatId, chat_id}, {QStringLiteral("text"), body}, {kClientId, client_id}};
    if (!image.isEmpty())
        frame.insert(QStringLiteral("imageUrl"), image);
    if (!reply.isEmpty())
        frame.insert(QStringLiteral("replyToId"), reply);
    _dispatch(frame);
    return client_id;
}

void ChatClient::mark_read(const QString &chat_id, const QString &message_id)
{
    QJsonObject frame{{kOp, QStringLiteral("read")}, {kChatId, chat_id}};
    if (!message_id.isEmpty())
        frame.insert(kMessageId, message_id);
    _dispatch(frame);
}

void ChatClient::mark_delivered(const QString &chat_id, const QString &message_id)
{
    // The REST call is only for when the socket is not open; with it open, this returns without
    // sending.
    if (chat_id.isEmpty() || message_id.isEmpty() || open_)
        return;
    post_delivered(QPointer<ApiClient>(&api_), chat_id, message_id);
}

void ChatClient::notify_typing(const QString &chat_id)
{
    if (chat_id.isEmpty())
        return;
    const qint64 now = clock_.monotonic_ms();
    // For one chat, calls at 10000, 11500 and 12000 ms send the first and third. A skipped call
    // leaves the stamp alone, so steady typing still sends every two seconds.
    if (now - typing_stamps_.value(chat_id, 0) < TYPING_INTERVAL_MS)
        return;
    typing_stamps_.insert(chat_id, now);
    _dispatch(QJsonObject{{kOp, QStringLiteral("typing")}, {kChatId, chat_id}});
}

void ChatClient::_dispatch(const QJsonObject &frame)
{
    // Writing directly is allowed only with an empty outbox; otherwise a new frame would overtake
    // older ones. A failed write falls through to the queue.
    if (open_ && outbox_.isEmpty() && _write(frame))
        return;
    _enqueue(frame);
    if (open_)
        _flush_outbox();
}

void ChatClient::_enqueue(const QJsonObject &frame)
{
    // Appended first, trimmed after: a listener of send_dropped that sends again must not
    // push the outbox past its bound.
    outbox_.append(frame);
    // The 51st frame pushes out the oldest one.
    while (outbox_.size() > MAX_OUTBOX)
        _report_dropped(outbox_.takeFirst());
}

void ChatClient::_flush_outbox()
{
    // Taking the whole list first gives frames sent during the writes a fresh outbox. If the
    // socket drops midway, the remaining writes fail and those frames are kept in order.
    const QList<QJsonObject> pending = std::exchange(outbox_, {});
    QList<QJsonObject> failed;
    for (const QJsonObject &frame : pending) {
        if (!_write(frame))
            failed.append(frame);
    }
    // Frames queued by listeners during the writes stay behind the ones that failed.
    outbox_ = failed + outbox_;
}

bool ChatClient::_write(const QJsonObject &frame)
{
    if (!socket_ || !open_)
        return false;
    const QString payload = QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
    // sendTextMessage returns the number of bytes sent, so 0 means the frame did not go out and
    // the caller may keep it.
    return socket_->sendTextMessage(payload) > 0;
}

void ChatClient::_send_direct(const QJsonObject &frame)
{
    _write(frame); // subscriptions and pings are re-sent on the next open anyway
}

void ChatClient::_report_dropped(const QJsonObject &frame)
{
    // Lost read and typing frames vanish silently, as they carry no client id to report.
    if (frame.value(kOp).toString() == kSend)
        emit send_dropped(frame.value(kClientId).toString());
}

QString ChatClient::_new_client_id()
{
    // The random part, 0 to 99999, tells apart ids made within the same millisecond, as in
    // "c-81234-4071".
    return QStringLiteral("c-%1-%2").arg(clock_.monotonic_ms()).arg(QRandomGenerator::global()->bounded(100000));
}
