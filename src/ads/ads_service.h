#pragma once

#include "platform/data_folder.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class Clock;
class ClockTimer;
class IniFile;
class PluginRegistry;

// The app's one advertising service. It drives the optional advertising plugin with rewarded
// adverts that a user asks for, interstitials paced by event counters, cooldowns and a daily
// limit (kept in ads_state.cfg), and a banner under the launcher. The unit settings come from
// ads_config.cfg. Every request to the plugin is guarded by a watchdog, so a plugin that never
// answers cannot leave a request hanging.
//
// The plugin comes as two objects found in the plugin registry: its native object (whose
// presence tells whether this build has the plugin at all) and its node, which carries the unit
// settings and the advert operations and reports their events. Both are reached by name only.
//
// One instance is the shared one (the one AppServices owns); the operations marked "forwarded"
// act on it whichever instance they are called on.
class AdsService : public QObject {
    Q_OBJECT
public:
    // Names of the plugin's objects in the registry.
    static const QStringList NATIVE_NAMES;
    static const QString NODE_NAME;
    // The native ads-only initialisation (used when no analytics key is configured) and the
    // signal that reports its outcome as [success, message].
    static const QString ADS_ONLY_INIT_METHOD;
    static const QString ADS_ONLY_INIT_SIGNAL;

    static inline const QString STUDENT_ROLE = QStringLiteral("student");
    static inline const QString REASON_SLOT_BOOKED = QStringLiteral("slot_booked");
    static inline const QString REASON_TICKET_FINISHED = QStringLiteral("ticket_finished");
    static inline const QString REASON_SESSION = QStringLiteral("session_5min");
    static constexpr int SLOT_BOOKED_EVERY = 2;
    static constexpr int TICKET_FINISHED_EVERY = 3;
    static constexpr int COOLDOWN_SEC = 180;
    static constexpr int SLOT_BOOKED_COOLDOWN_SEC = 20;
    static constexpr int DAILY_LIMIT = 6;
    static constexpr int SESSION_AD_INTERVAL = 300;
    static constexpr int LOAD_TIMEOUT_SEC = 15;
    static constexpr int INIT_TIMEOUT_SEC = 20;
    static constexpr int STALE_PENDING_SEC = 300;
    static constexpr double BANNER_RESERVE_RATIO = 0.28;
    static constexpr double BANNER_RESERVE_MIN = 90.0;
    static constexpr double BANNER_RESERVE_MAX = 260.0;
    // The five-minute timer adds up measured time at this tick.
    static constexpr int SESSION_TICK_MS = 1000;

    static inline const QString CONFIG_FILE = QStringLiteral("ads_config.cfg");
    static inline const QString STATE_FILE = QStringLiteral("ads_state.cfg");

    // Failure texts.
    static const QString NO_PLUGIN_TEXT;
    static const QString NOT_INITED_TEXT;
    static const QString NO_FILL_TEXT;
    static const QString SHOW_TIMEOUT_TEXT;

    // Makes a node of the plugin's kind when the registry holds none.
    using NodeFactory = std::function<QObject *(QObject *parent)>;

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

    void set_node_factory(NodeFactory factory) { node_factory_ = std::move(factory); }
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

    bool is_available() const;
    bool is_inited() const { return inited_; }
    // Initialisation has run to its end without success (and no late success came).
    bool init_failed() const { return init_started_ && !inited_ && !init_pending_; }
    bool is_init_pending() const { return init_pending_; }
    bool is_banner_available() const;
    bool is_banner_ready() const { return banner_loaded_; }
    bool is_banner_visible() const { return banner_visible_; }
    double banner_reserve() const;
    static double banner_reserve_for_width(double width);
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
    enum class Kind { Rewarded, Interstitial };

    AdsService *target();
    QObject *native() const;
    bool signed_in_student() const;
    void _read_config();
    void _apply_units_to_node();
    void _subscribe_node_init_events();
    void _subscribe_node_ad_events();
    void _start_ads_only_init(QObject *native);
    void _on_ads_only_result(const QVariantList &args);
    void _init_success();
    void _init_failure(const QString &reason);
    bool _ready_for_request();
    void _report_unavailable(const QString &reason);
    void _show_now(Kind kind);
    void _request(Kind kind, bool silent);
    void _show_loaded(Kind kind);
    void _on_loaded(Kind kind);
    void _on_load_failed(Kind kind, const QString &text);
    void _on_opened(Kind kind);
    void _on_show_failed(Kind kind, const QString &text);
    void _on_closed(Kind kind);
    void _on_rewarded(const QString &type, int amount);
    void _count_showing();
    bool _pending(Kind kind) const;
    void _set_pending(Kind kind, bool pending);
    void _arm(const QString &reason, int seconds);
    void _disarm();
    void _on_watchdog(quint64 generation);
    void _preload_banner();
    void _on_banner_load_result(const QVariant &result);
    void _present_banner();
    void _set_banner_visible(bool visible);
    void _on_session_tick();
    double _now() const;
    QString _today() const;
    IniFile _load_state() const;
    void _save_state(const IniFile &file);

    PluginRegistry &plugins_;
    Clock &clock_;
    DataFolder data_;
    std::function<bool()> signed_in_student_;
    NodeFactory node_factory_;
    std::function<double()> view_width_;
    QPointer<QObject> node_;
    bool node_init_events_ = false;
    bool node_ad_events_ = false;

    bool init_started_ = false;
    bool inited_ = false;
    bool init_pending_ = false;
    QString init_error_;
    QString last_error_;
    QString analytics_key_;
    QString interstitial_unit_;
    QString rewarded_unit_;
    QString banner_unit_;
    bool demo_mode_ = false;
    bool debug_;

    bool banner_loading_ = false;
    bool banner_loaded_ = false;
    bool banner_visible_ = false;
    bool banner_wanted_ = false;

    bool rewarded_pending_ = false;
    bool interstitial_pending_ = false;
    double pending_since_ = 0.0;
    bool interstitial_silent_ = false;

    quint64 watchdog_generation_ = 0;
    QString watchdog_reason_;
    ClockTimer *watchdog_ = nullptr;

    double timer_seconds_ = 0.0;
    qint64 last_tick_ms_ = 0;
    ClockTimer *session_timer_ = nullptr;
};
