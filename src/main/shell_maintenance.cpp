/*
 * Decides when the maintenance layers cover the shell and which of them shows. check makes the
 * timer, whose timeouts then go to refresh; both ask due, which joins the settings switch with the
 * time. An open window leads to _show_layer, a closed one to hide_all. open_ and plan_mode_ carry
 * the state from tick to tick.
 */
#include "main/shell_maintenance.h"

#include "maintenance/maintenance_window.h"
#include "platform/clock.h"
#include "settings/settings_store.h"

#include <algorithm>
#include <cmath>

ShellMaintenance::ShellMaintenance(Context context, QObject *parent) : QObject(parent), context_(std::move(context)) {}

void ShellMaintenance::set_time_hook(std::function<double()> hook)
{
    time_hook_ = std::move(hook);
    if (layers_ && layers_->has_overlay())
        layers_->set_time_hook(time_hook_);
}

double ShellMaintenance::now() const
{
    if (time_hook_) {
        // A hook that returns NaN or infinity is passed over and the clock is read instead.
        const double hooked = time_hook_();
        if (std::isfinite(hooked))
            return hooked;
    }
    return MaintenanceWindow::now_unix(*context_.clock);
}

bool ShellMaintenance::due() const
{
    const bool enabled = !context_.settings || context_.settings->maintenance_enabled();
    return enabled && MaintenanceWindow::is_window_open(now());
}

void ShellMaintenance::check()
{
    // The clock is tested before due is asked, because now dereferences it when no hook gives a
    // finite time.
    if (!context_.clock || !layers_ || (context_.leaving && context_.leaving()))
        return;
    if (!timer_) {
        timer_ = context_.clock->create_timer(this);
        timer_->setObjectName(QStringLiteral("MaintenanceTimer"));
        timer_->set_single_shot(false);
        // This sets only the interval; _set_tick does the starting. With the window closed,
        // hide_all asks for 30 s, finds 30000 already set and starts the timer if it is not
        // active.
        timer_->set_interval_ms(qint64(MAINTENANCE_TICK_IDLE * 1000));
        connect(timer_, &ClockTimer::timeout, this, &ShellMaintenance::refresh);
    }
    if (!due()) {
        hide_all();
        return;
    }
    // Set before the signal, so a slot that reads covering() gets the new state.
    open_ = true;
    emit covering_changed();
    if (!layers_->ensure(time_hook_)) {
        // Not on a window yet: the quick tick tries again.
        _set_tick(MAINTENANCE_TICK_ACTIVE);
        return;
    }
    _set_tick(MAINTENANCE_TICK_ACTIVE);
    _show_layer(plan_mode_);
}

void ShellMaintenance::refresh()
{
    if (!due()) {
        hide_all();
        return;
    }
    if (!layers_->has_overlay()) {
        check();
        return;
    }
    // The next night with the layers kept from the last: the banner goes as on the first.
    if (!open_) {
        open_ = true;
        emit covering_changed();
    }
    _set_tick(MAINTENANCE_TICK_ACTIVE);
    _show_layer(plan_mode_);
}

void ShellMaintenance::_show_layer(bool plan)
{
    layers_->hide_banner();
    if (plan) {
        layers_->hide_overlay();
        layers_->show_plan();
    } else {
        layers_->hide_plan();
        layers_->show_overlay();
    }
}

void ShellMaintenance::_set_tick(double seconds)
{
    if (!timer_)
        return;
    // Seconds become milliseconds with a floor: 1.0 gives 1000, while 0.1 would be raised to 0.5
    // and give 500.
    const qint64 wait = qint64(std::max(seconds, MAINTENANCE_TICK_MIN) * 1000.0);
    // refresh asks for the same interval tick after tick, so a running timer is left as it is and
    // not started anew.
    if (timer_->interval_ms() == wait) {
        if (!timer_->is_active())
            timer_->start(wait);
        return;
    }
    timer_->start(wait);
}

void ShellMaintenance::hide_all()
{
    // Read before the reset below, so that idle ticks, which also end here, send no signal.
    const bool was_open = open_;
    plan_mode_ = false;
    open_ = false;
    _set_tick(MAINTENANCE_TICK_IDLE);
    if (layers_) {
        layers_->hide_overlay();
        layers_->hide_plan();
        layers_->hide_banner();
    }
    // The advertising banner comes back with the launcher.
    if (was_open)
        emit covering_changed();
}

void ShellMaintenance::on_plan_requested()
{
    if (!context_.signed_in || !context_.signed_in()) {
        emit login_wanted();
        return;
    }
    if (!layers_ || !layers_->ensure(time_hook_))
        return;
    // Set only once the layers exist. Later ticks read it and show the plan again until on_back or
    // hide_all clears it.
    plan_mode_ = true;
    _show_layer(true);
}

void ShellMaintenance::on_back()
{
    plan_mode_ = false;
    if (layers_) {
        layers_->hide_plan();
        layers_->hide_banner();
    }
    // The window may have closed while the plan was up, so check decides afresh between the
    // overlay and hiding everything.
    check();
}
