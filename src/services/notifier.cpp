/*
 * Keeps this device registered for push, polls the inbox and turns news from the inbox, push and
 * chat into toasts and push_received. init_device starts a timer whose ticks drive the poll and
 * the periodic re-registration; start_push decides whether an attempt is due and register_token
 * makes it. While registered_ is set the poll shows no toasts of its own. Signing out raises
 * generation_, by which the registration, inbox and read-mark coroutines recognise replies meant
 * for the previous user. The sign-in callbacks, the rules and the toast sink may be unset and are
 * tested before use.
 */
#include "services/notifier.h"

#include "platform/clock.h"
#include "platform/json_text.h"
#include "platform/system_services.h"
#include "services/api_client.h"
#include "services/firebase_bridge.h"
#include "services/notifier_links.h"
#include "services/toast_sink.h"

#include <QHash>
#include <QLoggingCategory>
#include <QMetaMethod>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

Q_LOGGING_CATEGORY(lcPush, "zorvel.push")

const QString Notifier::REGISTER_PATH = QStringLiteral("/notifications/register");
const QString Notifier::INBOX_PATH = QStringLiteral("/notifications");
const QString Notifier::READ_PATH = QStringLiteral("/notifications/read");
const QString Notifier::TEST_PATH = QStringLiteral("/notifications/test");

// The same keys that describe() fills, so the two must be changed together. QJsonObject does not
// keep insertion order; this list holds the order for reading.
const QStringList Notifier::DESCRIBE_KEYS{
    QStringLiteral("push_enabled"),
    QStringLiteral("fcm_available"),
    QStringLiteral("fcm_token_cached"),
    QStringLiteral("fcm_token_length"),
    QStringLiteral("notifications_permission"),
    QStringLiteral("devices"),
    QStringLiteral("poll_interval_sec"),
    QStringLiteral("unread"),
    QStringLiteral("inbox_size"),
    QStringLiteral("ws_local_notifications"),
    QStringLiteral("registered_user_id"),
    QStringLiteral("last_register_ok_at"),
    QStringLiteral("last_register_ok_ago_sec"),
    QStringLiteral("last_register_attempt_ago_sec"),
    QStringLiteral("last_register_error"),
    QStringLiteral("register_ok_count"),
    QStringLiteral("register_fail_count"),
    QStringLiteral("register_retry_in_sec"),
    QStringLiteral("register_refresh_interval_sec"),
};

namespace {

const QString DEFAULT_TITLE = QStringLiteral("Уведомление");
const QString CHAT_TITLE = QStringLiteral("Новое сообщение");
const QString CHAT_KIND = QStringLiteral("chat_message");

// The class constants are in seconds. Countdowns and the hold-back run in milliseconds, while the
// gap between attempts is compared with wall-clock seconds and keeps that unit.
constexpr qint64 POLL_MS = qint64(Notifier::POLL_INTERVAL * 1000);
constexpr qint64 REFRESH_MS = qint64(Notifier::REGISTER_REFRESH_INTERVAL * 1000);
constexpr qint64 MIN_GAP_SEC = qint64(Notifier::REGISTER_MIN_GAP);
constexpr qint64 BACKOFF_MS = qint64(Notifier::REGISTER_RETRY_BACKOFF * 1000);

// A server value as text: texts as they are, whole numbers without a fraction; anything else
// (missing, null, records, lists) is empty.
QString text_of(const QJsonValue &value)
{
    return json_text(value, JsonText::BRIEF);
}

// A whole number from a number or a text of digits; -1 when there is none or it is negative.
int count_of(const QJsonValue &value)
{
    // Starts at the "none" value, so types other than number and text end as -1.
    double number = -1;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        const qlonglong parsed = value.toString().trimmed().toLongLong(&ok);
        number = ok ? double(parsed) : -1;
    }
    if (!std::isfinite(number) || number < 0)
        return -1;
    // Rounds down and caps before converting, because a double outside the range of int has no
    // defined conversion: 3.7 gives 3, and 5e9 gives 2147483647.
    return int(std::min<double>(std::floor(number), std::numeric_limits<int>::max()));
}

// The kind and type an inbox item is filed under: its own, or when it has neither, those of
// its data.
std::pair<QString, QString> filed_under(const QJsonObject &item)
{
    const QString kind = text_of(item.value(QStringLiteral("kind"))).trimmed();
    const QString kind_type = text_of(item.value(QStringLiteral("type"))).trimmed();
    // One filled field is enough for the item's own pair to count, and the two sources are not
    // mixed: an empty kind with type "a" gives {"", "a"} even when the data has a kind.
    if (!kind.isEmpty() || !kind_type.isEmpty())
        return {kind, kind_type};
    const QJsonObject data = item.value(QStringLiteral("data")).toObject();
    return {text_of(data.value(QStringLiteral("kind"))).trimmed(),
            text_of(data.value(QStringLiteral("type"))).trimmed()};
}

// g++ 12 moves from a member named in co_return, which would empty the inbox it returns;
// an explicit copy keeps it.
QJsonArray copy_of(const QJsonArray &list)
{
    return list;
}

QString yes_no(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// The timer is created but not started; init_device does that. The connections are live at once,
// so a token that arrives before sign-in is kept by on_token. The four references must outlive
// this object.
Notifier::Notifier(ApiClient &api, FirebaseBridge &bridge, SystemServices &system, Clock &clock, QObject *parent)
    : QObject(parent), api_(api), bridge_(bridge), system_(system), clock_(clock)
{
    tick_ = clock_.create_timer(this);
    connect(tick_, &ClockTimer::timeout, this, &Notifier::on_tick);

    connect(&bridge_, &FirebaseBridge::token_received, this, &Notifier::on_token);
    connect(&bridge_, &FirebaseBridge::permission_result, this, &Notifier::on_permission);
    connect(&bridge_, &FirebaseBridge::fcm_error, this, &Notifier::on_plugin_error);
    connect(&bridge_, &FirebaseBridge::push_message_received, this, &Notifier::on_push_message);
    connect(&api_, &ApiClient::health_changed, this,
            [this](bool online, int, const QJsonObject &) { on_health(online); });
}

Notifier::~Notifier() = default;

// The signal is looked up by its text at run time, so the session's class need not be known here.
// Renaming either signal or slot still compiles, but then this returns false and signing out no
// longer resets anything.
bool Notifier::listen_to_session(QObject *session)
{
    if (!session)
        return false;
    const int index = session->metaObject()->indexOfSignal("logged_out()");
    if (index < 0)
        return false;
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("on_logged_out()"));
    return bool(connect(session, session->metaObject()->method(index), this, slot));
}

bool Notifier::listen_to_chat(QObject *chat_client)
{
    if (!chat_client)
        return false;
    const QMetaObject *meta = chat_client->metaObject();
    // The lookup needs the exact spelling of the meta-object table, which normalizedSignature
    // produces. Calling this twice for one client connects twice; on_chat_message then drops the
    // second copy of a message that has an id.
    const int index = meta->indexOfSignal(QMetaObject::normalizedSignature("message_received(QString,QJsonObject)"));
    if (index < 0)
        return false;
    const QMetaMethod slot = metaObject()->method(
        metaObject()->indexOfSlot(QMetaObject::normalizedSignature("on_chat_message(QString,QJsonObject)")));
    return bool(connect(chat_client, meta->method(index), this, slot));
}

// Without a callback nobody counts as signed in, and so no request goes out.
bool Notifier::signed_in() const
{
    return sign_in_.signed_in && sign_in_.signed_in();
}

QString Notifier::user_id() const
{
    return sign_in_.user_id ? sign_in_.user_id() : QString();
}

bool Notifier::any_notifications_enabled() const
{
    return rules_ ? rules_->any_notifications_enabled() : true;
}

// Emits only on a real change, so callers may report the same state repeatedly. The field is set
// first, for listeners that ask back.
void Notifier::set_registered(bool registered)
{
    if (registered_ == registered)
        return;
    registered_ = registered;
    emit push_state_changed(registered);
}

void Notifier::set_unread(int count)
{
    if (unread_ == count)
        return;
    unread_ = count;
    emit unread_changed(count);
}

// --- Early token and device start ----------------------------------------------------------

void Notifier::refresh_token_early()
{
    if (!bridge_.is_available()) {
        qCInfo(lcPush, "[FCM] плагин FCM недоступен (push через опрос уведомлений)");
        return;
    }
    // A token the bridge obtains now is announced before this returns: on_token registers it
    // when a sign-in was restored.
    const QString token = bridge_.request_fcm_token();
    if (token.isEmpty()) {
        qCInfo(lcPush, "[FCM] токен ещё не получен — ждём сигнал token_received");
        return;
    }
    // A token the bridge had already cached is not announced, so on_token did not run for it. It
    // is kept here, and init_device has it registered later.
    token_ = token;
    qCInfo(lcPush, "[FCM] токен устройства обновлён при запуске");
}

QCoro::Task<> Notifier::init_device()
{
    if (!signed_in())
        co_return;
    started_ = true;
    // Each start begins a full poll interval, and the cleared baseline makes the next fetch
    // silent, so unread items from earlier do not pop up as toasts.
    poll_countdown_ms_ = POLL_MS;
    reregister_ms_ = 0;
    baseline_done_ = false;
    // Set before the timer starts; otherwise the first tick would measure from an earlier session.
    last_tick_ms_ = clock_.monotonic_ms();
    tick_->start(TICK_MS);

    // Forced skips both the hold-back and the minimum gap. The registration is not awaited: it
    // runs alongside the inbox request below.
    start_push(Start::Forced);
    co_await fetch_inbox();
}

void Notifier::on_tick()
{
    const qint64 now = clock_.monotonic_ms();
    // Elapsed time counts up to MAX_FRAME_MS per tick, so a long pause between ticks does not use
    // up both intervals at once.
    const qint64 frame = std::clamp<qint64>(now - last_tick_ms_, 0, MAX_FRAME_MS);
    // Updated before the early return, so time spent idle or signed out is not counted later.
    last_tick_ms_ = now;
    if (!started_ || !signed_in())
        return;

    poll_countdown_ms_ -= frame;
    if (poll_countdown_ms_ <= 0) {
        // Refilled rather than added to: any overshoot is dropped and one tick starts at most one
        // poll.
        poll_countdown_ms_ = POLL_MS;
        fetch_inbox();
    }
    reregister_ms_ += frame;
    if (reregister_ms_ >= REFRESH_MS) {
        // Reset even when the next test prevents the attempt. An offline refresh then waits for
        // the next interval, unless on_health sees the connection return first.
        reregister_ms_ = 0;
        if (online_ && bridge_.is_available())
            start_push(Start::Routine);
    }
}

// --- Registration --------------------------------------------------------------------------

void Notifier::start_push(Start kind)
{
    const bool logged = signed_in();
    const bool available = bridge_.is_available();
    qCInfo(lcPush, "[FCM] _start_push: logged=%s available=%s token_len=%d", qPrintable(yes_no(logged)),
           qPrintable(yes_no(available)), int(token_.size()));
    if (!logged || !available) {
        // Clearing the state lets the inbox poll show toasts in place of push.
        set_registered(false);
        return;
    }
    if (in_flight_)
        return;
    if (kind == Start::Routine) {
        // The hold-back after a failure uses the monotonic clock, so changing the device's time
        // neither shortens nor extends it.
        if (hold_until_ms_ > clock_.monotonic_ms())
            return;
        // A wall clock set back must not hold attempts back until it catches up again.
        const qint64 since_attempt = clock_.unix_seconds() - last_attempt_at_;
        // Last attempt at 1000 and clock now at 400 gives -600, and the attempt goes ahead. Zero
        // means there was no attempt yet.
        if (last_attempt_at_ > 0 && since_attempt >= 0 && since_attempt < MIN_GAP_SEC)
            return;
    }
    const QString fresh = bridge_.request_fcm_token();
    if (!fresh.isEmpty())
        token_ = fresh;
    // Not an error: a token that arrives later comes through on_token, which registers it.
    if (token_.isEmpty()) {
        set_registered(false);
        return;
    }
    // When the bridge obtained the token just now, its announcement has already started the
    // registration, which this call finds in flight.
    register_token(token_);
}

// The token is taken by value because the coroutine goes on after its caller has returned; a
// reference to token_ would be empty after a sign-out during the wait.
QCoro::Task<> Notifier::register_token(QString token)
{
    if (token.isEmpty() || in_flight_ || !signed_in())
        co_return;
    // Set before the first suspension. start_push and on_token can both get here within one call,
    // and this makes the second return without a second request.
    in_flight_ = true;
    // Recorded before the reply, so a failed attempt counts towards the minimum gap as well.
    last_attempt_at_ = clock_.unix_seconds();
    const quint64 generation = generation_;

    const QJsonObject body{
        {QStringLiteral("fcmToken"), token},
        {QStringLiteral("platform"), system_.platform_name().toLower()},
        {QStringLiteral("deviceId"), system_.device_id()},
    };
    QPointer<Notifier> self(this);
    const ApiOutcome outcome = co_await api_.post_json(REGISTER_PATH, body);
    // The pointer is tested first, as generation_ can be read only while the object lives.
    // in_flight_ is left alone on this exit: on_logged_out has cleared it, and it may by now
    // belong to the next user's registration.
    if (!self || generation != generation_)
        co_return;
    in_flight_ = false;

    if (outcome.ok) {
        last_ok_at_ = clock_.unix_seconds();
        ++ok_count_;
        hold_until_ms_ = 0;
        last_error_.clear();
        registered_user_id_ = user_id();
        registered_token_ = token;
        const QJsonObject reply = outcome.data.toObject();
        QStringList moved;
        for (const QJsonValue &account : reply.value(QStringLiteral("movedFrom")).toArray())
            moved.append(text_of(account));
        // text_of turns unusable entries into empty texts; they are removed so that the log line
        // lists real accounts.
        moved.removeAll(QString());
        if (!moved.isEmpty())
            qCInfo(lcPush, "[FCM] токен перенесён с других аккаунтов: %s",
                   qPrintable(moved.join(QStringLiteral(", "))));
        const int tokens = count_of(reply.value(QStringLiteral("tokens")));
        // A missing, unusable or zero count leaves the last known number of devices.
        if (tokens > 0)
            devices_ = tokens;
        qCInfo(lcPush, "[FCM] токен зарегистрирован: user=%s tokens=%d", qPrintable(registered_user_id_),
               std::max(tokens, 0));
    } else {
        ++fail_count_;
        hold_until_ms_ = clock_.monotonic_ms() + BACKOFF_MS;
        const QString code = outcome.error.code.isEmpty() ? QStringLiteral("HTTP_ERROR") : outcome.error.code;
        // The two-argument form of arg() fills both places in one pass, so a "%1" inside a server
        // message is not replaced.
        last_error_ = QStringLiteral("%1: %2").arg(code, outcome.error.message);
        qCWarning(lcPush, "[FCM] регистрация токена не удалась (%s) — повтор через %d с", qPrintable(last_error_),
                  int(REGISTER_RETRY_BACKOFF));
    }
    // A failed refresh also clears the state of an earlier success, so the poll shows toasts until
    // an attempt succeeds.
    set_registered(outcome.ok);
}

void Notifier::on_token(const QString &token)
{
    if (token.isEmpty())
        return;
    // Compared before token_ is overwritten; afterwards the two would match in all cases.
    const bool same = token == token_;
    token_ = token;
    // Without a sign-in the token is just kept; init_device brings it to registration.
    if (!signed_in())
        return;
    if (same && registered_ && registered_token_ == token)
        return;
    // A new token is registered at once: neither the gap nor the hold-back applies to it.
    register_token(token);
}

// Matters only while there is no token. With one in hand the registration does not depend on this
// answer, and a refusal changes nothing here.
void Notifier::on_permission(bool granted)
{
    if (granted && token_.isEmpty() && signed_in())
        start_push(Start::Forced);
}

void Notifier::on_plugin_error(const QString &code)
{
    if (code.isEmpty())
        return;
    qCWarning(lcPush, "[FCM] Notifier: FCM недоступен (%s) — работаем через GET /notifications", qPrintable(code));
    // The token is kept, so a later start_push can register again once the plugin recovers.
    set_registered(false);
}

void Notifier::on_health(bool online)
{
    const bool was_online = online_;
    online_ = online;
    // Reacts to the step from offline to online, not to each healthy report. As a routine start it
    // respects the gap and the hold-back, so an unsteady connection does not cause a run of
    // requests.
    if (online && !was_online && signed_in())
        start_push(Start::Routine);
}

void Notifier::on_foreground()
{
    if (started_ && signed_in())
        start_push(Start::Routine);
}

// Has to run before the session ends: the delete request is sent only while signed in, and after
// that this clears local state alone. The local state is cleared whatever the reply.
QCoro::Task<> Notifier::unregister_device()
{
    const QString token = token_.isEmpty() ? bridge_.current_fcm_token() : token_;
    if (token.isEmpty())
        co_return;
    if (signed_in()) {
        QPointer<Notifier> self(this);
        const QJsonObject body{{QStringLiteral("fcmToken"), token}};
        co_await api_.delete_json(REGISTER_PATH, body);
        if (!self)
            co_return;
    }
    registered_user_id_.clear();
    registered_token_.clear();
    set_registered(false);
}

void Notifier::on_logged_out()
{
    // Makes replies still under way stale, so they cannot fill the fields cleared below.
    ++generation_;
    started_ = false;
    tick_->stop();
    // The bridge keeps its own cached copy, so the next start_push gets the token back without a
    // new request to the plugin.
    token_.clear();
    registered_user_id_.clear();
    registered_token_.clear();
    devices_ = 0;
    // Needed here because a stale register_token returns without clearing it; left set, it would
    // block registration for the next user.
    in_flight_ = false;
    hold_until_ms_ = 0;
    reregister_ms_ = 0;
    baseline_done_ = false;
    inbox_ = QJsonArray();
    seen_inbox_.clear();
    seen_chat_.clear();
    // The signals come last, so listeners find the inbox and the other fields already empty.
    set_registered(false);
    set_unread(0);
}

// --- Inbox ---------------------------------------------------------------------------------

QCoro::Task<QJsonArray> Notifier::fetch_inbox()
{
    // Signed out, or after a failed, stale or malformed reply, the caller gets the inbox as it
    // stands rather than an empty list.
    if (!signed_in())
        co_return copy_of(inbox_);
    const quint64 generation = generation_;
    QPointer<Notifier> self(this);
    const ApiQuery query{{QStringLiteral("limit"), INBOX_LIMIT}};
    const ApiOutcome outcome = co_await api_.get_json(INBOX_PATH, query);
    if (!self)
        co_return QJsonArray();
    // A reply for the user who signed out meanwhile is not theirs to show.
    if (generation != generation_ || !outcome.ok || !outcome.data.isObject())
        co_return copy_of(inbox_);
    const QJsonObject reply = outcome.data.toObject();
    const QJsonValue list = reply.value(QStringLiteral("notifications"));
    if (!list.isArray())
        co_return copy_of(inbox_);

    inbox_ = list.toArray();
    // -1 tells recount that the server gave no usable number.
    const int reply_unread =
        reply.contains(QStringLiteral("unread")) ? count_of(reply.value(QStringLiteral("unread"))) : -1;
    // On the first fetch after a start the flag is still false: items are marked as seen and
    // announced through push_received, but no toast is shown.
    recount(reply_unread, baseline_done_);
    baseline_done_ = true;
    co_return copy_of(inbox_);
}

bool Notifier::item_allowed(const QString &kind, const QString &kind_type, bool any_on) const
{
    // An item without kind and type has no rule of its own, so the general switch decides.
    if (kind.isEmpty() && kind_type.isEmpty())
        return any_on;
    return rules_ ? rules_->notification_allowed(kind, kind_type) : true;
}

void Notifier::recount(int reply_unread, bool toasts_on)
{
    const bool any_on = any_notifications_enabled();
    int unread = 0;
    int allowed_unread = 0;
    int toasts = 0;
    // The settings file is read once per kind seen in this fetch, not once per item.
    QHash<QString, bool> allowed_by_kind;
    // A copy: a listener of push_received may start another fetch or sign out.
    const QJsonArray items = inbox_;
    for (const QJsonValue &value : items) {
        if (!value.isObject())
            continue;
        const QJsonObject item = value.toObject();
        if (item.value(QStringLiteral("read")).toBool())
            continue;
        ++unread;
        const QJsonObject data = item.value(QStringLiteral("data")).toObject();
        const QString kind = text_of(item.value(QStringLiteral("kind")));
        const QString kind_type = text_of(item.value(QStringLiteral("type")));
        const auto [filed_kind, filed_type] = filed_under(item);
        // The zero character keeps the two parts apart: without it "a" with "bc" and "ab" with "c"
        // would share one answer.
        const QString memo_key = filed_kind + QChar(0) + filed_type;
        auto memo = allowed_by_kind.constFind(memo_key);
        if (memo == allowed_by_kind.constEnd())
            memo = allowed_by_kind.insert(memo_key, item_allowed(filed_kind, filed_type, any_on));
        const bool allowed = memo.value();
        if (allowed)
            ++allowed_unread;

        const QString id = text_of(item.value(QStringLiteral("id")));
        // An item without an id still counts as unread but is neither shown nor announced, since a
        // later poll could not tell it from a new one.
        if (id.isEmpty() || seen_inbox_.contains(id))
            continue;
        // Marked before the toast decision, so an item held back by a rule or by the limit does
        // not appear on a later poll.
        seen_inbox_.insert(id);
        QString title = text_of(item.value(QStringLiteral("title")));
        if (title.isEmpty())
            title = DEFAULT_TITLE;
        const QString body = text_of(item.value(QStringLiteral("body")));
        // With a working registration push brings the toast, and a second one here would repeat
        // it. The limit applies per fetch.
        if (toasts_on && !registered_ && allowed && toasts < MAX_POLL_TOASTS) {
            ++toasts;
            // Here kind and type are filled from the data one at a time, unlike in filed_under,
            // which takes both from one source.
            show_local(title, body, kind.isEmpty() ? text_of(data.value(QStringLiteral("kind"))) : kind,
                       kind_type.isEmpty() ? text_of(data.value(QStringLiteral("type"))) : kind_type);
        }
        emit push_received(title, body, data);
    }

    // The server's number is preferred because the fetched list is limited: a reply of 120 is
    // shown as 120 even when fewer items came. With notifications switched off, the items still
    // allowed by their kind are counted instead; without a server number, the unread items of the
    // list.
    int count = unread;
    if (reply_unread >= 0)
        count = any_on ? reply_unread : allowed_unread;
    set_unread(count);
}

QCoro::Task<> Notifier::mark_all_read()
{
    if (!signed_in())
        co_return;
    QJsonArray ids;
    for (const QJsonValue &value : std::as_const(inbox_)) {
        const QJsonObject item = value.toObject();
        // Ids are passed on as the JSON values they came as, so a number stays a number.
        if (value.isObject() && !item.value(QStringLiteral("read")).toBool() && item.contains(QStringLiteral("id")))
            ids.append(item.value(QStringLiteral("id")));
    }
    // With no ids to name, an empty object is still posted.
    QJsonObject body;
    if (!ids.isEmpty())
        body.insert(QStringLiteral("ids"), ids);

    const quint64 generation = generation_;
    QPointer<Notifier> self(this);
    const ApiOutcome outcome = co_await api_.post_json(READ_PATH, body);
    if (!self || generation != generation_ || !outcome.ok)
        co_return;
    for (qsizetype i = 0; i < inbox_.size(); ++i) {
        if (!inbox_.at(i).isObject())
            continue;
        QJsonObject item = inbox_.at(i).toObject();
        item.insert(QStringLiteral("read"), true);
        // at() returns a copy, so the changed item has to be put back.
        inbox_.replace(i, item);
    }
    // Bypasses set_unread on purpose of effect: the signal goes out even when the count was
    // already 0.
    unread_ = 0;
    emit unread_changed(0);
}

// --- Toasts and news -----------------------------------------------------------------------

void Notifier::show_local(const QString &title, const QString &body, const QString &kind, const QString &kind_type)
{
    // A toast without kind and type is judged by the general switch and the quiet hours. With
    // either of them, toast_allowed alone decides, and without rules nothing is held back.
    if (kind.trimmed().isEmpty() && kind_type.trimmed().isEmpty()) {
        const bool quiet = rules_ && rules_->quiet_hours_active();
        if (!any_notifications_enabled() || quiet)
            return;
    } else if (rules_ && !rules_->toast_allowed(kind, kind_type)) {
        return;
    }
    const QString text = body.isEmpty() ? title : title + QLatin1Char('\n') + body;
    if (toasts_)
        toasts_->show(ToastKind::Info, text);
}

void Notifier::on_push_message(const QString &title, const QString &body)
{
    const QString shown = title.isEmpty() ? DEFAULT_TITLE : title;
    // Passed without a kind, so the general switch and the quiet hours apply. push_received
    // follows even when the toast was held back, and its source field tells listeners where the
    // news came from.
    show_local(shown, body);
    emit push_received(shown, body, QJsonObject{{QStringLiteral("source"), QStringLiteral("fcm")}});
}

void Notifier::on_chat_message(const QString &chat_id, const QJsonObject &message)
{
    // Messages that arrive before init_device or after sign-out are ignored.
    if (!started_)
        return;
    const QString me = user_id();
    // The user's own messages come back through the chat as well and need no toast. When the user
    // id is unknown, nothing is filtered.
    if (!me.isEmpty() && text_of(message.value(QStringLiteral("senderId"))) == me)
        return;
    const QString id = text_of(message.value(QStringLiteral("id")));
    if (!id.isEmpty()) {
        if (seen_chat_.contains(id))
            return;
        seen_chat_.insert(id);
        // Bounds the memory by dropping the whole set, the id just added included; a message
        // repeated after that counts as new.
        if (seen_chat_.size() > MAX_SEEN)
            seen_chat_.clear();
    }
    const QString name = text_of(message.value(QStringLiteral("senderName")));
    const QString text = text_of(message.value(QStringLiteral("text")));
    // With both parts the body reads "name: text"; with one it is that part alone, without a stray
    // colon.
    QString body;
    if (!name.isEmpty() && !text.isEmpty())
        body = QStringLiteral("%1: %2").arg(name, text);
    else
        body = text.isEmpty() ? name : text;
    show_local(CHAT_TITLE, body, CHAT_KIND);
    emit push_received(
        CHAT_TITLE, body,
        QJsonObject{{QStringLiteral("source"), QStringLiteral("ws")}, {QStringLiteral("chatId"), chat_id}});
}

// --- Test push and diagnostics -------------------------------------------------------------

QCoro::Task<QJsonObject> Notifier::test_push()
{
    // Answered locally in the same four-key form as a server reply, so callers handle one shape.
    if (!signed_in()) {
        co_return QJsonObject{
            {QStringLiteral("ok"), false},
            {QStringLiteral("devices"), 0},
            {QStringLiteral("status"), 401},
            {QStringLiteral("error"),
             QJsonObject{{QStringLiteral("code"), QStringLiteral("UNAUTHORIZED")},
                         {QStringLiteral("message"), QStringLiteral("Требуется вход")}}},
        };
    }
    QPointer<Notifier> self(this);
    const quint64 generation = generation_;
    const ApiOutcome outcome = co_await api_.post_json(TEST_PATH, QJsonObject{});
    // Until self is tested below, this part uses only local values, so the caller gets its answer
    // even when the notifier was destroyed during the wait.
    if (!outcome.ok) {
        co_return QJsonObject{
            {QStringLiteral("ok"), false},
            {QStringLiteral("devices"), 0},
            {QStringLiteral("status"), outcome.status},
            {QStringLiteral("error"), outcome.error.to_json()},
        };
    }
    const QJsonObject reply = outcome.data.toObject();
    int devices = 0;
    // The first key present decides, whatever its value: {"devices": 0, "sent": 2} gives 0. An
    // unusable value also becomes 0.
    for (const char *key : {"devices", "sent", "tokens", "registered"}) {
        const QString name = QString::fromLatin1(key);
        if (reply.contains(name)) {
            devices = std::max(count_of(reply.value(name)), 0);
            break;
        }
    }
    // The count is the devices of the account that asked: not kept after another sign-in.
    if (self && generation == generation_ && devices > 0)
        devices_ = devices;
    co_return QJsonObject{
        {QStringLiteral("ok"), true},
        {QStringLiteral("devices"), devices},
        {QStringLiteral("status"), outcome.status},
        {QStringLiteral("error"), QJsonObject{}},
    };
}

QJsonObject Notifier::describe() const
{
    const qint64 now = clock_.unix_seconds();
    // Never below zero, and rounded up to whole seconds in the record: 1500 ms left gives (1500 +
    // 999) / 1000 = 2, and 1 ms still gives 1, so 0 means the hold-back is over.
    const qint64 hold_left_ms = std::max<qint64>(0, hold_until_ms_ - clock_.monotonic_ms());
    // The token appears only as a flag and a length. The "ago" values are -1 when the event has
    // not happened, and 0 when the wall clock was set back past it.
    return QJsonObject{
        {QStringLiteral("push_enabled"), registered_},
        {QStringLiteral("fcm_available"), bridge_.is_available()},
        {QStringLiteral("fcm_token_cached"), !token_.isEmpty()},
        {QStringLiteral("fcm_token_length"), int(token_.size())},
        {QStringLiteral("notifications_permission"), bridge_.has_notification_permission()},
        {QStringLiteral("devices"), devices_},
        {QStringLiteral("poll_interval_sec"), POLL_INTERVAL},
        {QStringLiteral("unread"), unread_},
        {QStringLiteral("inbox_size"), int(inbox_.size())},
        {QStringLiteral("ws_local_notifications"), true},
        {QStringLiteral("registered_user_id"), registered_user_id_},
        {QStringLiteral("last_register_ok_at"), last_ok_at_},
        {QStringLiteral("last_register_ok_ago_sec"), last_ok_at_ > 0 ? std::max<qint64>(0, now - last_ok_at_) : -1},
        {QStringLiteral("last_register_attempt_ago_sec"),
         last_attempt_at_ > 0 ? std::max<qint64>(0, now - last_attempt_at_) : -1},
        {QStringLiteral("last_register_error"), last_error_},
        {QStringLiteral("register_ok_count"), ok_count_},
        {QStringLiteral("register_fail_count"), fail_count_},
        {QStringLiteral("register_retry_in_sec"), (hold_left_ms + 999) / 1000},
        {QStringLiteral("register_refresh_interval_sec"), REGISTER_REFRESH_INTERVAL},
    };
}
