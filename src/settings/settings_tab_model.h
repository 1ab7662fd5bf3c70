#pragma once

#include "settings/pin_settings.h"
#include "settings/settings_tab_rules.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CacheReset;
class Clock;
class SettingsAds;
class SettingsStore;
class ToastSink;

// What the settings section reaches of the app, filled in by its factory; tests fill it with
// stubs and the real store.
struct SettingsContext {
    SettingsStore *settings = nullptr;
    Clock *clock = nullptr;
    ToastSink *toasts = nullptr;
    std::function<QString()> role;
    std::function<bool()> logged_in;
    std::function<QJsonObject()> user;
    // Puts a factor in force for the window's content (the store normalises it) and lays the
    // safe area over the current screen again; returns the factor in force.
    std::function<double(double)> apply_scale;
    // The kit's palette: put a mode in force, and the mode in force ("dark" or "light").
    std::function<QString(const QString &)> set_theme_mode;
    std::function<QString()> theme_mode;
    // The kit's haptics: whether the device vibrates, the switch (it stores it), one tap.
    std::function<bool()> vibration_available;
    std::function<bool(bool)> set_vibration;
    std::function<void()> haptic_tap;
    // About and diagnostics.
    QString version;
    std::function<QString()> api_base_url;
    std::function<QString()> ws_url;
    std::function<bool()> health_online;
    std::function<QJsonObject()> last_health;
    // Null when the build has no advertising service.
    SettingsAds *ads = nullptr;
    // Null when there are no caches to reset.
    CacheReset *cache = nullptr;
};

// The settings section without its widgets: every preference read from the store afresh (the
// section keeps no copy), every change stored at once with its toast, the PIN flows, the
// advert check and the cache reset. It tells the screen which part to refresh and the shell
// what changed.
class SettingsModel : public QObject {
    Q_OBJECT
public:
    enum class Part { Scale, Theme, Vibration, Notifications, Maintenance, Pin, Ads };
    Q_ENUM(Part)

    explicit SettingsModel(SettingsContext context, QObject *parent = nullptr);
    ~SettingsModel() override;

    const SettingsContext &context() const { return context_; }
    SettingsStore &store() const { return *context_.settings; }

    // Reads.
    QString role() const;
    double scale() const;
    QString theme() const;
    QString theme_caption() const;
    bool vibration_enabled() const;
    bool vibration_available() const;
    SettingsRules::QuietState quiet_state() const;
    bool pin_enabled() const { return pin_.pin_enabled(); }
    QString account_caption() const;
    QString version_line() const;
    QString server_line() const;
    QList<SettingsRules::DetailLine> server_lines() const;
    bool ads_available() const { return context_.ads != nullptr; }
    QString ads_status_text() const;
    bool ads_check_enabled() const;
    bool ads_hint_visible() const;

    // Changes, each stored at once; each but the scale's shows its toast.
    double apply_ui_scale(double value);
    void choose_scale(int preset_index);
    void choose_theme(const QString &value);
    void set_vibration(bool on);
    void set_notification(const QString &key, bool on);
    void set_quiet_enabled(bool on);
    void set_quiet_hours(const QString &from, const QString &to);
    void set_maintenance(bool on);
    void replay_onboarding();
    void request_help();

    PinSettings::Result apply_pin(const QString &current, const QString &pin, const QString &repeat_pin);
    PinSettings::Result apply_pin_disable(const QString &current);

    // The changes made without a connection that a reset would throw away.
    int unsent_changes() const;
    // Deletes the cache files through their stores, shows how many went and returns them.
    QStringList reset_cache();

    void check_ads();
    bool ads_subscribed() const { return ads_subscribed_; }

signals:
    void changed(SettingsModel::Part part);
    // For the shell.
    void pin_changed(bool enabled);
    void appearance_changed(const QString &mode);
    void onboarding_requested();
    void help_requested();
    void maintenance_changed(bool enabled);

private:
    void _toast(const QString &text, bool error = false) const;
    void _pin_succeeded(const PinSettings::Result &result);
    void _on_ad_unavailable(const QString &reason);

    SettingsContext context_;
    PinSettings pin_;
    bool ads_subscribed_ = false;
};
