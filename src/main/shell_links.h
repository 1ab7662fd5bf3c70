#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ApiClient;
class AppLifecycle;
class ChatLink;
class SettingsStore;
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

// Everything the shell talks to. The composition root fills it from the app-wide services;
// a null pointer or an empty function means "not in this build" and the shell goes on without.
struct ShellContext {
    ShellSession *session = nullptr; // required
    ToastSink *toasts = nullptr;     // required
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
};
