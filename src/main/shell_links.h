#pragma once

#include "schedule/slot_cache.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class ApiClient;
class AppLifecycle;
class ChatLink;
class Clock;
class SettingsStore;
class SystemServices;
class TicketStore;
class ToastSink;
class QWidget;

// What the shell reads and asks of the signed-in session. Session answers through a thin
// adapter; tests script one directly.
class ShellSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool is_logged_in() const = 0;
    virtual QString role() const = 0;
    virtual bool can_chat() const = 0;
    // The permitted section keys; a guest gets the guest keys.
    virtual QStringList tab_keys() const = 0;
    virtual QJsonObject user() const = 0;
    // Clears the pending redirect; yields it only when it was set explicitly (explicit_only).
    virtual QJsonObject take_redirect(bool explicit_only = true) = 0;
    virtual void set_redirect(const QJsonObject &redirect, bool explicit_redirect = true) = 0;
    // Signs out; emits logged_out before it resolves.
    virtual QCoro::Task<> logout() = 0;

signals:
    void login_changed(const QJsonObject &user);
    void permissions_changed(const QJsonObject &permissions);
    void logged_out();
};

// The chat socket's news that can change the unread counts; the composition root forwards
// ChatClient's message_received and read_received here.
class ShellChatEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void message_received();
    void read_received();
};

// The push registration's state as Notifier describes it (push_enabled,
// notifications_permission, fcm_available, ...).
class ShellPushStatus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QJsonObject describe() const = 0;

signals:
    void push_state_changed(bool enabled);
};

// The advertising banner under the launcher. The adapter asks the shared advertising service
// each time, so that a build without one asks nothing of anybody.
class ShellBanner : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void init_sdk() = 0;
    virtual void show_banner() = 0;
    virtual void hide_banner() = 0;
    virtual bool is_banner_visible() const = 0;
    // The room to keep free for it, in layout units.
    virtual double banner_reserve() const = 0;

signals:
    void banner_changed(bool visible);
};

// Everything the shell talks to. The composition root fills it from the app-wide services;
// a null pointer or an empty function means "not in this build" and the shell goes on without.
struct ShellContext {
    ShellSession *session = nullptr; // required
    ToastSink *toasts = nullptr; // required
    // Builds a section, the chat window or an overlay from its layout path; null when the
    // package has no such layout or it could not be built.
    std::function<QWidget *(const QString &path)> create_screen;
    // Whether the app package has a full-screen screen under path, and the switch to it
    // (returns the platform code, 0 when done).
    std::function<bool(const QString &path)> has_screen;
    std::function<int(const QString &path)> change_screen;

    ChatLink *chat = nullptr;
    ApiClient *api = nullptr;
    SettingsStore *settings = nullptr;
    AppLifecycle *lifecycle = nullptr;
    // Asks the notification inbox once (started without waiting).
    std::function<void()> fetch_inbox;
    // One short haptic tap, obeying the vibration switch.
    std::function<void()> haptic_tap;
    // Re-applies the exclusive full screen on resume (Android).
    std::function<void()> reapply_immersive;
    // The visible width of the screen in layout units (after the UI scale); <= 0 when unknown.
    std::function<double()> visible_width;
    // The section table's key order; Config::TABS unless given.
    std::optional<QStringList> tab_order;
    // Lets the haptics read their switch again.
    std::function<void()> refresh_haptics;

    // The status surfaces. Without a clock the unread poll and its debounce do not run.
    Clock *clock = nullptr;
    ShellChatEvents *chat_events = nullptr;
    ShellPushStatus *push_status = nullptr;
    ShellBanner *banner = nullptr;
    // Opens the update link outside the app.
    SystemServices *system = nullptr;
    // A handle on the app's slot cache, for the lesson plan of the maintenance window; empty
    // when the build keeps none.
    std::function<SlotCache()> slot_cache;
    // Makes the exam tickets store the search reads (once, on the first search); empty when
    // the build has no tickets.
    std::function<std::unique_ptr<TicketStore>()> make_ticket_store;
};
