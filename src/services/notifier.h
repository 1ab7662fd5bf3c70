#pragma once

#include "services/session_links.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class ApiClient;
class Clock;
class ClockTimer;
class FirebaseBridge;
class NotificationRules;
class SystemServices;
class ToastSink;

// Keeps this device registered with the school server for push, keeps a copy of the signed-in
// user's notification inbox and its unread count by polling, and shows short toasts for news:
// inbox items that arrive while push is not registered, push messages from the plugin and chat
// messages from other users. Nothing of its state is stored on disk.
class Notifier : public QObject, public PushLink {
    Q_OBJECT
public:
    static const QString REGISTER_PATH;
    static const QString INBOX_PATH;
    static const QString READ_PATH;
    static const QString TEST_PATH;
    static constexpr double POLL_INTERVAL = 60.0;
    static constexpr double REGISTER_REFRESH_INTERVAL = 900.0;
    static constexpr double REGISTER_MIN_GAP = 15.0;
    static constexpr double REGISTER_RETRY_BACKOFF = 30.0;
    static constexpr int INBOX_LIMIT = 50;
    static constexpr int MAX_SEEN = 300;
    static constexpr int MAX_POLL_TOASTS = 2;
    // The tick's period; a longer pause between two ticks (the app was suspended) counts as
    // at most MAX_FRAME_MS, so the counters advance only while the app runs.
    static constexpr int TICK_MS = 500;
    static constexpr int MAX_FRAME_MS = 1000;
    // The keys of describe() in the order the shell shows them.
    static const QStringList DESCRIBE_KEYS;

    // Who is signed in, as Session tells it; unset means nobody.
    struct SignIn {
        std::function<bool()> signed_in;
        std::function<QString()> user_id;
    };

    Notifier(ApiClient &api, FirebaseBridge &bridge, SystemServices &system, Clock &clock, QObject *parent = nullptr);
    ~Notifier() override;

    void set_sign_in(SignIn sign_in) { sign_in_ = std::move(sign_in); }
    // Not owned. Without a toast sink nothing is shown; without rules every category is on
    // and quiet hours are off.
    void set_toasts(ToastSink *toasts) { toasts_ = toasts; }
    void set_rules(NotificationRules *rules) { rules_ = rules; }
    // Connects logged_out() of the session and message_received(QString, QJsonObject) of the
    // chat client, when the object declares them.
    bool listen_to_session(QObject *session);
    bool listen_to_chat(QObject *chat_client);

    void refresh_token_early();
    QCoro::Task<> init_device() override;
    QCoro::Task<QJsonArray> fetch_inbox();
    QCoro::Task<> mark_all_read();
    QCoro::Task<> unregister_device() override;
    QCoro::Task<QJsonObject> test_push();
    void show_local(const QString &title, const QString &body, const QString &kind = {}, const QString &kind_type = {});
    QJsonObject describe() const;

    int unread_count() const { return unread_; }
    QJsonArray inbox() const { return inbox_; }
    bool is_push_enabled() const { return registered_; }
    bool is_started() const { return started_; }

public slots:
    void on_logged_out();
    // The platform's notice that the app has returned to the foreground.
    void on_foreground();
    void on_chat_message(const QString &chat_id, const QJsonObject &message);

signals:
    void push_state_changed(bool enabled);
    void unread_changed(int count);
    void push_received(const QString &title, const QString &body, const QJsonObject &data);

private:
    enum class Start { Forced, Routine };
    void start_push(Start kind);
    QCoro::Task<> register_token(QString token);
    void on_token(const QString &token);
    void on_permission(bool granted);
    void on_plugin_error(const QString &code);
    void on_push_message(const QString &title, const QString &body);
    void on_health(bool online);
    void on_tick();
    void recount(int reply_unread, bool toasts_on);
    bool item_allowed(const QString &kind, const QString &kind_type, bool any_on) const;
    void set_registered(bool registered);
    void set_unread(int count);
    bool signed_in() const;
    QString user_id() const;
    bool any_notifications_enabled() const;

    ApiClient &api_;
    FirebaseBridge &bridge_;
    SystemServices &system_;
    Clock &clock_;
    SignIn sign_in_;
    ToastSink *toasts_ = nullptr;
    NotificationRules *rules_ = nullptr;
    ClockTimer *tick_ = nullptr;

    QString token_;
    QJsonArray inbox_;
    int unread_ = 0;
    QSet<QString> seen_inbox_;
    QSet<QString> seen_chat_;
    qint64 poll_countdown_ms_ = 0;
    qint64 reregister_ms_ = 0;
    qint64 last_tick_ms_ = 0;
    bool started_ = false;
    bool baseline_done_ = false;
    bool registered_ = false;
    QString registered_user_id_;
    QString registered_token_;
    bool in_flight_ = false;
    // Moves on at every sign-out, so that a reply to a request sent for the previous user
    // changes nothing of the new state.
    quint64 generation_ = 0;

    qint64 last_ok_at_ = 0;
    qint64 last_attempt_at_ = 0;
    qint64 hold_until_ms_ = 0;
    int ok_count_ = 0;
    int fail_count_ = 0;
    QString last_error_;
    int devices_ = 0;
    bool online_ = false;
};
