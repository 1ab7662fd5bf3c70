/*
 * Looks up the plugin objects in the constructor, connects the messaging plugin's signals and
 * turns whatever it returns or emits into plain texts. A token can arrive in two ways, as the
 * result of a call in request_fcm_token or through a signal in on_plugin_signal; both pass
 * extract_token and end in take_token, which caches and announces it. Two flags limit
 * initialisation and the permission question inside request_fcm_token to one attempt per bridge.
 * The describe methods gather the same state for diagnostics.
 */
#include "services/firebase_bridge.h"

#include "platform/plugin_registry.h"
#include "platform/system_services.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QVariantHash>
#include <QVariantMap>

const QStringList FirebaseBridge::MESSAGING_NAMES{
    QStringLiteral("PushMessaging"), QStringLiteral("PushMessagingPlugin"), QStringLiteral("PushServices")};
const QStringList FirebaseBridge::CORE_NAMES{QStringLiteral("PushCore"), QStringLiteral("PushCorePlugin"),
                                             QStringLiteral("PushServices")};
const QStringList FirebaseBridge::AUTH_NAMES{QStringLiteral("PushAuth"), QStringLiteral("PushAuthPlugin"),
                                             QStringLiteral("PushAccounts")};
const QStringList FirebaseBridge::QR_PLUGIN_NAMES{QStringLiteral("QrCodec")};
const QStringList FirebaseBridge::CAMERA_PLUGIN_NAMES{QStringLiteral("CameraSource")};

const QStringList FirebaseBridge::INITIALISE_OPS{QStringLiteral("initialize"), QStringLiteral("init")};
const QStringList FirebaseBridge::GET_TOKEN_OPS{QStringLiteral("getToken"), QStringLiteral("get_token"),
                                                QStringLiteral("fetchToken"), QStringLiteral("token")};
const QStringList FirebaseBridge::REQUEST_PERMISSION_OPS{QStringLiteral("requestPermission"),
                                                         QStringLiteral("request_permission")};
const QStringList FirebaseBridge::SUBSCRIBE_OPS{QStringLiteral("subscribeToTopic"), QStringLiteral("subscribe")};
const QStringList FirebaseBridge::UNSUBSCRIBE_OPS{QStringLiteral("unsubscribeFromTopic"),
                                                  QStringLiteral("unsubscribe")};
const QStringList FirebaseBridge::TOKEN_SIGNALS{QStringLiteral("tokenReceived"), QStringLiteral("token_received"),
                                                QStringLiteral("tokenRefreshed")};
const QStringList FirebaseBridge::MESSAGE_SIGNALS{QStringLiteral("messageReceived"),
                                                  QStringLiteral("message_received")};
const QStringList FirebaseBridge::GRANTED_SIGNALS{QStringLiteral("permissionGranted")};
const QStringList FirebaseBridge::DENIED_SIGNALS{QStringLiteral("permissionDenied")};
const QStringList FirebaseBridge::ERROR_SIGNALS{QStringLiteral("error"), QStringLiteral("errorOccurred")};

const QString FirebaseBridge::NOTIFICATIONS_PERMISSION = QStringLiteral("android.permission.POST_NOTIFICATIONS");
const QString FirebaseBridge::CAMERA_PERMISSION = QStringLiteral("android.permission.CAMERA");

namespace {

// The order is the priority: when a record has a usable text under both "token" and "value", the
// one under "token" is taken.
const QStringList TOKEN_KEYS{QStringLiteral("token"), QStringLiteral("fcmToken"), QStringLiteral("fcm_token"),
                             QStringLiteral("value"), QStringLiteral("result")};

// Calls back into extract_token for each known key, so nested records are followed: {"result":
// {"fcm_token": "abc"}} gives "abc". A key whose value yields nothing does not end the search.
QString token_from_record(const QVariantMap &record)
{
    for (const QString &key : TOKEN_KEYS) {
        const auto it = record.constFind(key);
        if (it == record.constEnd())
            continue;
        const QString token = FirebaseBridge::extract_token(it.value());
        if (!token.isEmpty())
            return token;
    }
    return {};
}

QString yes_no(bool value)
{
    return value ? QStringLiteral("да") : QStringLiteral("нет");
}

// Anything but an array reads as an empty list and so as a dash, which covers a role record that
// has no "methods" or "signals" key.
QString joined_or_dash(const QJsonValue &list)
{
    QStringList texts;
    for (const QJsonValue &item : list.toArray())
        texts.append(item.toString());
    return texts.isEmpty() ? QStringLiteral("—") : texts.join(QStringLiteral(", "));
}

} // namespace

// The lookup happens once, so a plugin registered later is not noticed. The QPointer members turn
// null when a plugin object is destroyed, which is why methods test them again before use. Both
// references must outlive the bridge.
FirebaseBridge::FirebaseBridge(PluginRegistry &plugins, SystemServices &system, QObject *parent)
    : QObject(parent), plugins_(plugins), system_(system)
{
    messaging_ = plugins_.first_of(MESSAGING_NAMES);
    core_ = plugins_.first_of(CORE_NAMES);
    auth_ = plugins_.first_of(AUTH_NAMES);
    if (messaging_)
        wire_signals();
}

// Dispatches on the stored type. Numbers, booleans and lists fall to the default branch and give
// an empty text.
QString FirebaseBridge::extract_token(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = value.toString().trimmed();
        // Some values arrive as the word for nothing; without this test "null" would be cached and
        // registered as a device token.
        if (text == QLatin1String("null") || text == QLatin1String("nil"))
            return {};
        return text;
    }
    case QMetaType::QVariantMap:
        return token_from_record(value.toMap());
    // Copied into a map because token_from_record takes one. The hash's own order has no
    // influence, since the keys are tried in the order of TOKEN_KEYS.
    case QMetaType::QVariantHash: {
        const QVariantHash hash = value.toHash();
        QVariantMap record;
        for (auto it = hash.constBegin(); it != hash.constEnd(); ++it)
            record.insert(it.key(), it.value());
        return token_from_record(record);
    }
    case QMetaType::QJsonObject:
        return token_from_record(value.toJsonObject().toVariantMap());
    case QMetaType::QJsonValue: {
        const QJsonValue json = value.toJsonValue();
        // Goes through the text branch again, so trimming and the "null" test apply here as well.
        if (json.isString())
            return extract_token(json.toString());
        if (json.isObject())
            return token_from_record(json.toObject().toVariantMap());
        return {};
    }
    case QMetaType::QJsonDocument: {
        const QJsonDocument document = value.toJsonDocument();
        return document.isObject() ? token_from_record(document.object().toVariantMap()) : QString();
    }
    default:
        return {};
    }
}

void FirebaseBridge::wire_signals()
{
    // Each name once: a signal with default arguments has one meta-method per shortened form,
    // and connecting every form would relay one push twice, the second time without its text.
    const auto wire = [this](const QStringList &names, SignalRole role) {
        // Passes the role along with the arguments, so one handler serves all signals whatever
        // name the plugin gave them.
        const auto relay = [this, role](const QVariantList &args) { on_plugin_signal(role, args); };
        for (const QString &name : names)
            PluginProbe::connect_named_signal(messaging_, name.toUtf8(), this, relay);
    };
    // Unlike the operations, where call_first is used, each signal name of a role is tried: a
    // plugin may have both "tokenReceived" and "tokenRefreshed", and either can bring a token.
    wire(TOKEN_SIGNALS, SignalRole::Token);
    wire(MESSAGE_SIGNALS, SignalRole::Message);
    wire(GRANTED_SIGNALS, SignalRole::Granted);
    wire(DENIED_SIGNALS, SignalRole::Denied);
    wire(ERROR_SIGNALS, SignalRole::Error);
}

// QVariantList::value gives an invalid value for a missing argument, so a signal with fewer
// arguments than expected does not read past the end of the list.
void FirebaseBridge::on_plugin_signal(SignalRole role, const QVariantList &args)
{
    switch (role) {
    case SignalRole::Token: {
        // A token signal without a usable text is dropped; the cached token is kept and nothing is
        // announced.
        const QString token = extract_token(args.value(0));
        if (!token.isEmpty())
            take_token(token);
        break;
    }
    case SignalRole::Message:
        emit push_message_received(PluginProbe::text_of(args.value(0)), PluginProbe::text_of(args.value(1)));
        break;
    case SignalRole::Granted:
        emit permission_result(true);
        break;
    case SignalRole::Denied:
        emit permission_result(false);
        break;
    case SignalRole::Error:
        // Stored before the signal, so a listener that calls last_error() reads this error. It
        // stays until the next error replaces it.
        last_error_ = PluginProbe::text_of(args.value(0));
        emit fcm_error(last_error_);
        break;
    }
}

// Caches first and emits second: a directly connected slot that asks for current_fcm_token() gets
// the new one. The same token arriving twice is announced twice, so listeners compare for
// themselves.
void FirebaseBridge::take_token(const QString &token)
{
    token_ = token;
    emit token_received(token);
}

QString FirebaseBridge::request_fcm_token()
{
    if (!messaging_)
        return {};
    // A cached token is returned without calling the plugin or emitting token_received. From then
    // on a replacement can come only through the plugin's token signal.
    if (!token_.isEmpty())
        return token_;

    if (!initialised_) {
        // Set first: a plugin without an initialise operation is not probed again.
        initialised_ = true;
        if (core_)
            PluginProbe::call_first(core_, INITIALISE_OPS);
        // Tested again because messaging_ is a QPointer, and the call into the core object just
        // before may have led to the plugin's destruction. The tests further down have the same
        // reason.
        if (messaging_)
            PluginProbe::call_first(messaging_, INITIALISE_OPS);
    }
    // The flag limits this path to one question. request_notification_permission can still be
    // called directly and then asks again while the permission is missing.
    if (!permission_asked_) {
        permission_asked_ = true;
        request_notification_permission();
    }
    if (!messaging_)
        return token_;

    // The plugin may emit its token signal while this call is still running. token_ is then
    // already filled by on_plugin_signal, and the last return hands that text over even when the
    // call itself returned none.
    const PluginProbe::Call answer = PluginProbe::call_first(messaging_, GET_TOKEN_OPS);
    const QString token = answer.called ? extract_token(answer.result) : QString();
    if (!token.isEmpty()) {
        // Slots connected directly to token_received run inside this line, before the caller has
        // its return value; Notifier starts a registration there.
        take_token(token);
        return token;
    }
    // A plugin that delivers its token later does so through its token signal.
    return token_;
}

bool FirebaseBridge::subscribe_topic(const QString &topic)
{
    const QString trimmed = topic.trimmed();
    if (!messaging_ || trimmed.isEmpty())
        return false;
    // The answer tells whether an operation was called, not whether the subscription took hold:
    // the operation's own result is not looked at.
    return PluginProbe::call_first(messaging_, SUBSCRIBE_OPS, {trimmed}).called;
}

// Mirrors subscribe_topic: a blank topic or an absent plugin gives false without a call.
bool FirebaseBridge::unsubscribe_topic(const QString &topic)
{
    const QString trimmed = topic.trimmed();
    if (!messaging_ || trimmed.isEmpty())
        return false;
    return PluginProbe::call_first(messaging_, UNSUBSCRIBE_OPS, {trimmed}).called;
}

// Outside Android the permission counts as granted and the system's list is not consulted.
bool FirebaseBridge::has_notification_permission() const
{
    if (!system_.is_android())
        return true;
    return system_.granted_permissions().contains(NOTIFICATIONS_PERMISSION);
}

void FirebaseBridge::request_notification_permission()
{
    if (!system_.is_android() || has_notification_permission())
        return;
    // The plugin's own request goes first, as its granted and denied signals become
    // permission_result. The system request below is the fallback, and nothing in this class emits
    // permission_result for it.
    if (messaging_ && PluginProbe::call_first(messaging_, REQUEST_PERMISSION_OPS).called)
        return;
    system_.request_runtime_permissions();
}

bool FirebaseBridge::has_camera_permission() const
{
    if (!system_.is_android())
        return true;
    return system_.granted_permissions().contains(CAMERA_PERMISSION);
}

// The parameters are unnamed because neither is read: whatever is passed, the answer is the same
// refusal with ok false and an empty idToken.
QJsonObject FirebaseBridge::sign_in(const QString &, const QString &) const
{
    return QJsonObject{
        {QStringLiteral("ok"), false},
        {QStringLiteral("idToken"), QString()},
        {QStringLiteral("error"),
         QStringLiteral("Вход через push-плагин не подключён. Войдите по логину, коду или QR.")},
    };
}

// An absent plugin gives a record without "methods" and "signals", so readers must treat a missing
// key as an empty list.
QJsonObject FirebaseBridge::describe_role(const QObject *object, const QStringList &candidates) const
{
    QJsonObject role{{QStringLiteral("found"), object != nullptr},
                     {QStringLiteral("candidates"), QJsonArray::fromStringList(candidates)}};
    if (object) {
        role.insert(QStringLiteral("methods"), QJsonArray::fromStringList(PluginProbe::operation_names(object)));
        role.insert(QStringLiteral("signals"), QJsonArray::fromStringList(PluginProbe::signal_names(object)));
    }
    return role;
}

// The token's text is left out; the record tells whether there is one and how long it is. Outside
// Android both permission flags are true even when "granted" does not list them.
QJsonObject FirebaseBridge::describe_plugins() const
{
    const QStringList granted = system_.granted_permissions();
    return QJsonObject{
        {QStringLiteral("platform"), system_.os_name()},
        {QStringLiteral("engine_version"), QString::fromLatin1(qVersion())},
        {QStringLiteral("singletons"), QJsonArray::fromStringList(plugins_.names())},
        {QStringLiteral("messaging"), describe_role(messaging_, MESSAGING_NAMES)},
        {QStringLiteral("core"), describe_role(core_, CORE_NAMES)},
        {QStringLiteral("auth"), describe_role(auth_, AUTH_NAMES)},
        {QStringLiteral("known_plugins"),
         QJsonObject{{QStringLiteral("qr"), plugins_.first_of(QR_PLUGIN_NAMES) != nullptr},
                     {QStringLiteral("camera"), plugins_.first_of(CAMERA_PLUGIN_NAMES) != nullptr}}},
        {QStringLiteral("permissions"),
         QJsonObject{{QStringLiteral("notifications"), has_notification_permission()},
                     {QStringLiteral("camera"), has_camera_permission()},
                     {QStringLiteral("granted"), QJsonArray::fromStringList(granted)}}},
        {QStringLiteral("fcm"),
         QJsonObject{{QStringLiteral("available"), is_available()},
                     {QStringLiteral("token_cached"), !token_.isEmpty()},
                     {QStringLiteral("token_length"), int(token_.size())},
                     {QStringLiteral("last_error"), last_error_}}},
        {QStringLiteral("auth_session"),
         QJsonObject{{QStringLiteral("module_available"), has_auth_module()},
                     {QStringLiteral("id_token_cached"), false}}},
    };
}

// Takes the plugin facts from describe_plugins, so the text and the record agree. The operation
// and signal lines appear only with a messaging plugin, and the error line only after an error.
QString FirebaseBridge::describe_text() const
{
    const QJsonObject facts = describe_plugins();
    const auto found = [](bool yes) { return yes ? QStringLiteral("найден") : QStringLiteral("нет"); };
    QStringList lines;
    lines << QStringLiteral("Платформа: %1, версия среды: %2")
                 .arg(facts.value(QStringLiteral("platform")).toString(),
                      facts.value(QStringLiteral("engine_version")).toString());
    lines << QStringLiteral("Глобальных объектов: %1").arg(facts.value(QStringLiteral("singletons")).toArray().size());
    lines << QStringLiteral("Push-плагин: %1").arg(found(is_available()));
    lines << QStringLiteral("Ядро плагина: %1").arg(found(is_core_available()));
    lines << QStringLiteral("Модуль входа: %1")
                 .arg(has_auth_module() ? found(true) : QStringLiteral("нет (вход серверный)"));
    if (is_available()) {
        const QJsonObject messaging = facts.value(QStringLiteral("messaging")).toObject();
        lines << QStringLiteral("Операции плагина: %1").arg(joined_or_dash(messaging.value(QStringLiteral("methods"))));
        lines << QStringLiteral("Сигналы плагина: %1").arg(joined_or_dash(messaging.value(QStringLiteral("signals"))));
    }
    const QJsonObject known = facts.value(QStringLiteral("known_plugins")).toObject();
    lines << QStringLiteral("Плагин QR: %1").arg(yes_no(known.value(QStringLiteral("qr")).toBool()));
    lines << QStringLiteral("Плагин камеры: %1").arg(yes_no(known.value(QStringLiteral("camera")).toBool()));
    lines << QStringLiteral("Токен устройства: %1")
                 .arg(token_.isEmpty() ? QStringLiteral("нет") : QStringLiteral("есть"));
    if (!last_error_.isEmpty())
        lines << QStringLiteral("Последняя ошибка плагина: %1").arg(last_error_);
    return lines.join(QLatin1Char('\n'));
}
