#pragma once

#include <QObject>

#include <functional>

class Clock;
class ClockTimer;
class SettingsStore;

// The three maintenance layers (overlay, lesson plan, banner) as the shell's coordination
// drives them. The app makes them on the window's layer host; tests script them.
class MaintenanceLayers {
public:
    virtual ~MaintenanceLayers() = default;
    // Makes the layers that do not exist yet, a new overlay with the time hook; false while
    // there is no host to put them on.
    virtual bool ensure(const std::function<double()> &time_hook) = 0;
    virtual bool has_overlay() const = 0;
    virtual void show_overlay() = 0;
    virtual void hide_overlay() = 0;
    virtual void show_plan() = 0;
    virtual void hide_plan() = 0;
    // The banner layer is never shown by the shell: every change hides it.
    virtual void hide_banner() = 0;
    virtual void set_time_hook(const std::function<double()> &time_hook) = 0;
};

// The shell's maintenance coordination: a timer watches the nightly window (30 s idle, 1 s
// while it is open); while the window is open and the user's switch is on, the overlay covers
// the shell, or the lesson plan in its place for a signed-in user who asked for it; the window's
// end hides everything. It holds no widget: the layers come through MaintenanceLayers.
class ShellMaintenance : public QObject {
    Q_OBJECT
public:
    // Seconds between ticks inside the nightly window and outside it.
    static constexpr double MAINTENANCE_TICK_ACTIVE = 1.0;
    static constexpr double MAINTENANCE_TICK_IDLE = 30.0;
    static constexpr double MAINTENANCE_TICK_MIN = 0.5;

    struct Context {
        // Without a clock there is neither a tick nor a time for the rule.
        Clock *clock = nullptr;
        // The maintenance switch; on without settings.
        SettingsStore *settings = nullptr;
        std::function<bool()> signed_in;
        // Once the shell is leaving, checks do nothing.
        std::function<bool()> leaving;
    };

    explicit ShellMaintenance(Context context, QObject *parent = nullptr);

    // Set once, before the first check; the layers outlive no check that uses them.
    void set_layers(MaintenanceLayers *layers) { layers_ = layers; }

    // The check: at start, on resume, on sign-in, on the switch's change and after the plan.
    void check();
    // The timer's tick.
    void refresh();
    // Leaves the plan and hides every layer; the tick goes back to idle.
    void hide_all();
    // The overlay's "Показать план занятий": the plan for a signed-in user, sign-in otherwise.
    void on_plan_requested();
    // "Назад" on the plan or the banner: the overlay again while the window is open.
    void on_back();

    // Unix seconds in place of the clock for the window rule; passed on to the overlay.
    void set_time_hook(std::function<double()> hook);
    double now() const;
    // The switch is on and the window is open.
    bool due() const;

    bool plan_mode() const { return plan_mode_; }
    // The overlay or the plan covers the shell (the advertising banner keeps away).
    bool covering() const { return open_; }
    ClockTimer *timer() const { return timer_; }

signals:
    // covering() changed: the advertising banner follows.
    void covering_changed();
    // The overlay or the plan asked for the sign-in screen.
    void login_wanted();

private:
    void _set_tick(double seconds);
    void _show_layer(bool plan);

    Context context_;
    MaintenanceLayers *layers_ = nullptr;
    ClockTimer *timer_ = nullptr;
    bool plan_mode_ = false;
    bool open_ = false;
    std::function<double()> time_hook_;
};
