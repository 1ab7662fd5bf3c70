// Maintenance coordination: the timer that watches the nightly window, the overlay, banner and
// lesson-plan layers the shell hosts while it is open, and the time hook tests use. A check
// runs at start, on sign-in, on resume and when a section reports that the switch changed
// (maintenance_check_wanted, queued), after leaving the plan and on check_maintenance_now.
#include "main/main_shell.h"

#include "maintenance/maintenance_banner.h"
#include "maintenance/maintenance_overlay.h"
#include "maintenance/maintenance_schedule.h"
#include "maintenance/maintenance_window.h"
#include "platform/clock.h"
#include "settings/settings_store.h"

#include <cmath>

void MainShell::check_maintenance_now()
{
    _check_maintenance();
}

// Takes effect at once on a built overlay. One built later gets the stored hook in
// _ensure_maintenance_layers, so the shell's rule and the overlay go by the same time.
void MainShell::set_maintenance_time_hook(std::function<double()> hook)
{
    maintenance_time_hook_ = std::move(hook);
    if (maintenance_overlay_)
        maintenance_overlay_->set_time_hook(maintenance_time_hook_);
}

MaintenanceOverlay *MainShell::maintenance_overlay() const
{
    return maintenance_overlay_;
}

MaintenanceSchedule *MainShell::maintenance_schedule() const
{
    return maintenance_schedule_;
}

// isHidden() reads the layer's own hidden flag, so the answer is the same while the window itself
// is not on screen.
bool MainShell::maintenance_visible() const
{
    return maintenance_overlay_ && !maintenance_overlay_->isHidden();
}

bool MainShell::maintenance_banner_visible() const
{
    return maintenance_banner_ && !maintenance_banner_->isHidden();
}

bool MainShell::maintenance_schedule_visible() const
{
    return maintenance_schedule_ && !maintenance_schedule_->isHidden();
}

// Empty until _ensure_maintenance_layers has built the overlay.
QString MainShell::maintenance_countdown_text() const
{
    return maintenance_overlay_ ? maintenance_overlay_->countdown_text() : QString();
}

QString MainShell::maintenance_banner_text() const
{
    return maintenance_banner_ ? maintenance_banner_->banner_text() : QString();
}

// The hook wins while it returns a finite number; NaN or infinity falls through to the clock. The
// clock is dereferenced without a test, so callers need one in the context. _check_maintenance
// makes sure of that before it creates the timer that drives the later calls.
double MainShell::_maintenance_now() const
{
    if (maintenance_time_hook_) {
        const double hooked = maintenance_time_hook_();
        if (std::isfinite(hooked))
            return hooked;
    }
    return MaintenanceWindow::now_unix(*context_.clock);
}

// A shell without a settings store counts as enabled, so the time window alone decides there.
bool MainShell::_maintenance_due() const
{
    const bool enabled = !context_.settings || context_.settings->maintenance_enabled();
    return enabled && MaintenanceWindow::is_window_open(_maintenance_now());
}

// Brings timer, flags and layers in line with the rule and can be called at any moment, any number
// of times. The timer is made on the first call and kept; its ticks go to _refresh_maintenance,
// which comes back here while there is no overlay.
void MainShell::_check_maintenance()
{
    // Without a clock there is neither a tick nor a time for the rule.
    if (!context_.clock || leaving_)
        return;
    if (!maintenance_timer_) {
        maintenance_timer_ = context_.clock->create_timer(this);
        maintenance_timer_->setObjectName(QStringLiteral("MaintenanceTimer"));
        maintenance_timer_->set_single_shot(false);
        // This sets the interval without starting the timer. Both ways out of this method below go
        // through _set_maintenance_tick, which starts it.
        maintenance_timer_->set_interval_ms(qint64(MAINTENANCE_TICK_IDLE * 1000));
        connect(maintenance_timer_, &ClockTimer::timeout, this, &MainShell::_refresh_maintenance);
    }
    if (!_maintenance_due()) {
        _hide_maintenance();
        return;
    }
    maintenance_open_ = true;
    _sync_banner();
    if (!_ensure_maintenance_layers()) {
        // Not on a window yet: the quick tick tries again.
        _set_maintenance_tick(MAINTENANCE_TICK_ACTIVE);
        return;
    }
    _set_maintenance_tick(MAINTENANCE_TICK_ACTIVE);
    _show_maintenance_layer(maintenance_plan_mode_);
}

// Runs on each timer tick, idle or active. It repeats the whole decision, because the switch, the
// time or the layers may have changed since the last tick.
void MainShell::_refresh_maintenance()
{
    if (!_maintenance_due()) {
        _hide_maintenance();
        return;
    }
    // The window opened between two ticks, or the shell had no layer host so far: the full check
    // builds the layers.
    if (!maintenance_overlay_) {
        _check_maintenance();
        return;
    }
    // The next night with the layers kept from the last: the banner goes as on the first.
    if (!maintenance_open_) {
        maintenance_open_ = true;
        _sync_banner();
    }
    _set_maintenance_tick(MAINTENANCE_TICK_ACTIVE);
    _show_maintenance_layer(maintenance_plan_mode_);
}

// Needs the overlay and the schedule to exist, since both are used without a test; callers run
// _ensure_maintenance_layers first or have found the overlay, which is built in the same pass. One
// is hidden before the other is shown, so the two do not stand together.
void MainShell::_show_maintenance_layer(bool plan)
{
    if (maintenance_banner_)
        maintenance_banner_->hide_banner();
    if (plan) {
        maintenance_overlay_->hide_window();
        maintenance_schedule_->show_screen();
    } else {
        maintenance_schedule_->hide_screen();
        maintenance_overlay_->show_window();
    }
}

// Does nothing before the timer exists. Waits below MAINTENANCE_TICK_MIN are raised to it, so a
// tiny or negative value cannot make the timer spin.
void MainShell::_set_maintenance_tick(double seconds)
{
    if (!maintenance_timer_)
        return;
    const qint64 wait = qint64(std::max(seconds, MAINTENANCE_TICK_MIN) * 1000.0);
    // A running timer with the right interval is left alone. Restarting it on every check would
    // push the next tick away each time. A matching but stopped timer, as right after its
    // creation, still has to be started.
    if (maintenance_timer_->interval_ms() == wait) {
        if (!maintenance_timer_->is_active())
            maintenance_timer_->start(wait);
        return;
    }
    maintenance_timer_->start(wait);
}

// Also the overlay's answer to window_ended, so the layers go without waiting for the next tick.
// Plan mode is dropped, and the next night starts with the overlay again.
void MainShell::_hide_maintenance()
{
    // Read before the flag is cleared: idle ticks end up here all day, and only the change from
    // open to closed should sync the advertising banner.
    const bool was_open = maintenance_open_;
    maintenance_plan_mode_ = false;
    maintenance_open_ = false;
    _set_maintenance_tick(MAINTENANCE_TICK_IDLE);
    if (maintenance_overlay_)
        maintenance_overlay_->hide_window();
    if (maintenance_schedule_)
        maintenance_schedule_->hide_screen();
    if (maintenance_banner_)
        maintenance_banner_->hide_banner();
    // The advertising banner comes back with the launcher.
    if (was_open)
        _sync_banner();
}

// Returns false while the shell is on no window with a layer host; nothing is built then and a
// later tick tries again. Each layer is tested on its own, so a repeated call adds no second copy.
bool MainShell::_ensure_maintenance_layers()
{
    if (maintenance_overlay_ && maintenance_banner_ && maintenance_schedule_)
        return true;
    LayerHost *host = LayerHost::of(this);
    if (!host)
        return false;
    // The lambdas below keep this pointer and ask the session afresh on each call, so a sign-in
    // shows without rebuilding the layers. The session has to outlive them.
    ShellSession *session = context_.session;
    Clock &clock = *context_.clock;
    if (!maintenance_overlay_) {
        auto *overlay = new MaintenanceOverlay({clock, [session] { return session->is_logged_in(); }});
        connect(overlay, &MaintenanceOverlay::plan_requested, this, &MainShell::_on_maintenance_plan_requested);
        connect(overlay, &MaintenanceOverlay::login_requested, this, [this] { _go(LOGIN_LAYOUT); });
        connect(overlay, &MaintenanceOverlay::window_ended, this, &MainShell::_hide_maintenance);
        if (maintenance_time_hook_)
            overlay->set_time_hook(maintenance_time_hook_);
        host->add_layer(overlay);
        maintenance_overlay_ = overlay;
    }
    if (!maintenance_banner_) {
        auto *banner = new MaintenanceBanner;
        connect(banner, &MaintenanceBanner::back_requested, this, &MainShell::_on_maintenance_back);
        host->add_layer(banner);
        maintenance_banner_ = banner;
    }
    if (!maintenance_schedule_) {
        auto *schedule = new MaintenanceSchedule({clock, context_.api, [session] { return session->is_logged_in(); },
                                                  [session] { return session->user(); },
                                                  [session] { return session->role(); }, context_.slot_cache});
        connect(schedule, &MaintenanceSchedule::back_requested, this, &MainShell::_on_maintenance_back);
        connect(schedule, &MaintenanceSchedule::login_requested, this, [this] { _go(LOGIN_LAYOUT); });
        host->add_layer(schedule);
        maintenance_schedule_ = schedule;
    }
    return true;
}

// A guest is sent to the login instead. Otherwise the flag is set as well as the layer shown,
// because the next tick picks the layer by the flag and would bring the overlay back.
void MainShell::_on_maintenance_plan_requested()
{
    if (!context_.session->is_logged_in()) {
        _go(LOGIN_LAYOUT);
        return;
    }
    if (!_ensure_maintenance_layers())
        return;
    maintenance_plan_mode_ = true;
    _show_maintenance_layer(true);
}

// Shared by the banner, the schedule and the shell's own back handling. The closing check decides
// what follows: the overlay if the window is still open, or no layer if it has ended meanwhile.
void MainShell::_on_maintenance_back()
{
    maintenance_plan_mode_ = false;
    if (maintenance_schedule_)
        maintenance_schedule_->hide_screen();
    if (maintenance_banner_)
        maintenance_banner_->hide_banner();
    _check_maintenance();
}

void MainShell::_release_maintenance_layers()
{
    // The layers live on the window, which outlives the shell.
    for (Layer *layer :
         std::initializer_list<Layer *>{maintenance_overlay_, maintenance_banner_, maintenance_schedule_}) {
        if (!layer)
            continue;
        // Cuts the layer's signals to the shell first, the lambda connections included, so that
        // nothing sent during or after the release reaches a shell that is going away.
        layer->disconnect(this);
        layer->release();
    }
}
