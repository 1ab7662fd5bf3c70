#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// Scriptable stand-ins for the platform's push plugins. Each names its operations and signals
// as a different plugin version does, records every operation called on it, and answers what
// the test sets.

// Operations and signals under the first name of every candidate list.
class FakeCamelPushPlugin : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE void initialize() { calls << QStringLiteral("initialize"); }
    Q_INVOKABLE QVariant getToken()
    {
        calls << QStringLiteral("getToken");
        return token_reply;
    }
    Q_INVOKABLE void requestPermission() { calls << QStringLiteral("requestPermission"); }
    Q_INVOKABLE void subscribeToTopic(const QString &topic) { calls << QStringLiteral("subscribeToTopic:") + topic; }
    Q_INVOKABLE void unsubscribeFromTopic(const QString &topic)
    {
        calls << QStringLiteral("unsubscribeFromTopic:") + topic;
    }
    Q_INVOKABLE void _internal() {}

    QVariant token_reply;
    QStringList calls;

signals:
    void tokenReceived(const QVariant &token);
    void messageReceived(const QString &title, const QString &body);
    void permissionGranted();
    void permissionDenied();
    void error(const QString &code);
    void statusChanged(int status);
};

// Later candidate names, other parameter types, and a second token signal.
class FakeSnakePushPlugin : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE void init() { calls << QStringLiteral("init"); }
    Q_INVOKABLE QVariant get_token()
    {
        calls << QStringLiteral("get_token");
        return token_reply;
    }
    Q_INVOKABLE QString fetchToken()
    {
        calls << QStringLiteral("fetchToken");
        return QStringLiteral("token-from-a-later-candidate");
    }
    Q_INVOKABLE void request_permission() { calls << QStringLiteral("request_permission"); }
    Q_INVOKABLE bool subscribe(const QString &topic)
    {
        calls << QStringLiteral("subscribe:") + topic;
        return true;
    }
    Q_INVOKABLE bool unsubscribe(const QString &topic)
    {
        calls << QStringLiteral("unsubscribe:") + topic;
        return true;
    }

    QVariant token_reply;
    QStringList calls;

signals:
    void token_received(const QString &token);
    void tokenRefreshed(const QVariantMap &record);
    void message_received(const QVariant &title, const QVariant &body);
    void errorOccurred(int code);
};

// Signals declared with default arguments, and a shorter overload declared before the full
// form: moc lists a meta-method for every form, and one emit fires all the forms of a signal.
class FakeDefaultArgsPushPlugin : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void tokenReceived(const QString &token, const QString &sender = QString());
    void messageReceived(const QString &title, const QString &body = QString());
    void error();
    void error(const QString &code, const QString &detail = QString());
};

// A plugin that serves names it does not declare: it answers the presence probe and takes the
// calls through its dispatcher, as the Android bridges do.
class FakeProbedPushPlugin : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE bool has_method(const QString &name) const { return offered.contains(name); }
    Q_INVOKABLE QVariant call(const QString &name, const QVariantList &args)
    {
        calls << name;
        last_args = args;
        return replies.value(name);
    }

    QSet<QString> offered;
    QVariantMap replies;
    QStringList calls;
    QVariantList last_args;

signals:
    void tokenReceived(const QString &token);
};

// The core role only: initialisation.
class FakeCorePushPlugin : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE void initialize() { calls << QStringLiteral("initialize"); }

    QStringList calls;
};
