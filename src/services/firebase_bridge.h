#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class PluginRegistry;
class SystemServices;

// Stands between the app and the optional push-messaging plugin. The plugin is found once, at
// start, among several known names; its operations and signals are probed by name, so any of
// the plugin versions below serves, and the rest of the app sees one fixed set of operations
// and four signals. Talks to no server.
class FirebaseBridge : public QObject {
    Q_OBJECT
public:
    // Names under which a plugin may offer each role, tried in order. The last messaging name
    // is shared with the core list, so one object may fill both roles.
    static const QStringList MESSAGING_NAMES;
    static const QStringList CORE_NAMES;
    static const QStringList AUTH_NAMES;
    static const QStringList QR_PLUGIN_NAMES;
    static const QStringList CAMERA_PLUGIN_NAMES;

    // Operation and signal names probed on a plugin object, by role, tried in order.
    static const QStringList INITIALISE_OPS;
    static const QStringList GET_TOKEN_OPS;
    static const QStringList REQUEST_PERMISSION_OPS;
    static const QStringList SUBSCRIBE_OPS;
    static const QStringList UNSUBSCRIBE_OPS;
    static const QStringList TOKEN_SIGNALS;
    static const QStringList MESSAGE_SIGNALS;
    static const QStringList GRANTED_SIGNALS;
    static const QStringList DENIED_SIGNALS;
    static const QStringList ERROR_SIGNALS;

    static const QString NOTIFICATIONS_PERMISSION;
    static const QString CAMERA_PERMISSION;

    FirebaseBridge(PluginRegistry &plugins, SystemServices &system, QObject *parent = nullptr);

    bool is_available() const { return !messaging_.isNull(); }
    bool is_core_available() const { return !core_.isNull(); }
    bool has_auth_module() const { return !auth_.isNull(); }

    // The device token, or an empty text when none can be had now. The first call initialises
    // the plugin and asks for the notification permission; a new token is announced with
    // token_received before this returns.
    QString request_fcm_token();
    QString current_fcm_token() const { return token_; }

    bool subscribe_topic(const QString &topic);
    bool unsubscribe_topic(const QString &topic);

    bool has_notification_permission() const;
    void request_notification_permission();
    bool has_camera_permission() const;

    // Sign-in goes through the school server only; the plugin's own sign-in is not used.
    QJsonObject sign_in(const QString &email, const QString &password) const;
    QString current_id_token() const { return {}; }

    QJsonObject describe_plugins() const;
    QString describe_text() const;
    QString last_error() const { return last_error_; }

    // A token from any value a plugin hands over: a text, a record holding it (at any depth)
    // under one of the known keys, or nothing usable (empty).
    static QString extract_token(const QVariant &value);

signals:
    void token_received(const QString &token);
    void push_message_received(const QString &title, const QString &body);
    void permission_result(bool granted);
    void fcm_error(const QString &code);

private:
    enum class SignalRole { Token, Message, Granted, Denied, Error };
    void wire_signals();
    void on_plugin_signal(SignalRole role, const QVariantList &args);
    void take_token(const QString &token);
    QJsonObject describe_role(const QObject *object, const QStringList &candidates) const;

    PluginRegistry &plugins_;
    SystemServices &system_;
    QPointer<QObject> messaging_;
    QPointer<QObject> core_;
    QPointer<QObject> auth_;
    QString token_;
    QString last_error_;
    bool initialised_ = false;
    bool permission_asked_ = false;
};
