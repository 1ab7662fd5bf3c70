#pragma once

#include "ads/ads_plugin_link.h"
#include "ads/ads_rules.h"
#include "ads/ads_state.h"
#include "ads/ads_units.h"
#include "platform/data_folder.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class AdsBanner;
class AdsRequests;
class AdsWatchdog;
class AppLifecycle;
class Clock;
class ClockTimer;
class PluginRegistry;

// The app's one advertising service. It drives the optional advertising plugin with rewarded
// adverts that a user asks for, interstitials paced by event counters, cooldowns and a daily
// limit (kept in ads_state.cfg), and a banner under the launcher. The unit settings come from
// ads_config.cfg. Every request to the plugin is guarded by a watchdog, so a plugin that never
// answers cannot leave a request hanging.
//
// AppServices owns the instance that screens reach through their context. It is also the
// shared one: the operations marked "forwarded" act on it whichever instance they are called
// on, and the class-level pacing reaches it for callers that hold no service.
class AdsService : public QObject {
    Q_OBJECT
public:
    using Kind = AdsPluginLink::Kind;
    // The five-minute timer adds up measured time at this tick.
    static constexpr int SESSION_TICK_MS = 1000;

    AdsService(PluginRegistry &plugins, Clock &clock, DataFolder data, std::function<bool()> signed_in_student,
               QObject *parent = nullptr);
    ~AdsService() override;

    // The shared instance; null before AppServices has made it.
    static AdsService *get_instance();
    // Passes an event to the shared instance's pacing.
    static void maybe_interstitial(const QString &reason);
    // AppServices makes its instance the shared one and starts it: the plugin is initialised at
    // the end of the current turn of the event loop when the build has it, whatever the role.
    void make_shared();
    void start();
    // The five-minute timer counts only time in the foreground, as a per-frame timer would that
    // stops while the app is in the background; the composition root hands in the app's lifecycle.
    void watch_lifecycle(AppLifecycle &lifecycle);

    void set_node_factory(AdsPluginLink::NodeFactory factory) { link_->set_node_factory(std::move(factory)); }
    // Width in logical px of the visible screen, for the banner space; the composition root
    // hands in the main window's.
    void set_view_width_source(std::function<double()> source) { view_width_ = std::move(source); }

    // Forwarded.
    void init_sdk();
    void show_rewarded();
    void show_rewarded_now() { show_rewarded(); }
    void show_interstitial_now();
    void show_banner();
    void hide_banner();

    bool is_available() const { return link_->has_plugin(); }
    bool is_inited() const { return inited_; }
    // Initialisation has run to its end without success (and no late success came).
    bool init_failed() const { return init_started_ && !inited_ && !init_pending_; }
    bool is_init_pending() const { return init_pending_; }
    bool is_banner_available() const;
    bool is_banner_ready() const;
    bool is_banner_visible() const;
    double banner_reserve() const;
    QString last_error() const { return last_error_; }
    // Reads both files again; reports the shared instance when there is one, else this one.
    QJsonObject describe();

    // The pacing of one event on this instance (maybe_interstitial reaches it on the shared one).
    void pace(const QString &reason);

signals:
    void init_ready(bool ok);
    void rewarded_granted(const QString &reward_type, int amount);
    void ad_unavailable(const QString &reason);
    void interstitial_closed();
    void ad_closed();
    void banner_changed(bool visible);

private:
    // The instance a forwarded operation acts on.
    AdsService *target();
    bool signed_in_student() const;
    void _init_sdk();
    void _connect_link();
    void _on_ads_only_result(bool success, const QString &message);
    void _init_success();
    void _init_failure(const QString &reason);
    void _on_watchdog(const QString &reason);
    bool _ready_for_request();
    void _show_now(Kind kind);
    // Reads ads_config.cfg again; a line it had to drop is a warning the first time it turns up.
    void _read_units();
    void _on_session_tick();
    void _on_backgrounded();
    void _on_resumed();
    // Adds the time since the last tick, when it counts; only a tick may start the pacing.
    void _count_session_time(bool may_pace);

    Clock &clock_;
    DataFolder data_;
    std::function<bool()> signed_in_student_;
    std::function<double()> view_width_;
    AdsStateFile state_;
    AdsUnits units_;
    QStringList warned_unreadable_keys_;
    QString last_error_;
    AdsPluginLink *link_;
    AdsWatchdog *watchdog_;
    AdsRequests *requests_;
    AdsBanner *banner_;

    bool init_started_ = false;
    bool inited_ = false;
    bool init_pending_ = false;
    QString init_error_;

    double timer_seconds_ = 0.0;
    qint64 last_tick_ms_ = 0;
    bool in_background_ = false;
    ClockTimer *session_timer_ = nullptr;
};
