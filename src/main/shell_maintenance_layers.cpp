/*
 * Puts the three maintenance layers on the window's LayerHost and passes the coordination's show
 * and hide calls on to them. ensure makes those that are missing and wires their signals to
 * ShellMaintenance; the destructor cuts these connections and releases the layers. Each layer is
 * held in a QPointer, which turns null when its widget is destroyed, so the methods test it first
 * and otherwise do nothing or return an empty value.
 */
#include "main/shell_maintenance_layers.h"

#include "main/shell_links.h"
#include "maintenance/maintenance_banner.h"
#include "maintenance/maintenance_overlay.h"
#include "maintenance/maintenance_schedule.h"
#include "ui/layer_host.h"

#include <initializer_list>

ShellMaintenanceLayers::ShellMaintenanceLayers(QWidget *shell, const ShellContext &context,
                                               ShellMaintenance &coordination)
    : shell_(shell), context_(context), coordination_(coordination)
{
}

ShellMaintenanceLayers::~ShellMaintenanceLayers()
{
    for (Layer *layer : std::initializer_list<Layer *>{overlay_, banner_, schedule_}) {
        if (!layer)
            continue;
        // Cut before the release, so that nothing the layer emits while it goes away reaches the
        // coordination.
        layer->disconnect(&coordination_);
        layer->release();
    }
}

bool ShellMaintenanceLayers::ensure(const std::function<double()> &time_hook)
{
    // A layer destroyed since the last call reads as null here and is made again below, while
    // those still alive are kept.
    if (overlay_ && banner_ && schedule_)
        return true;
    LayerHost *host = LayerHost::of(shell_);
    // Leaves before anything is made, so a failed attempt has nothing to undo and can be repeated
    // on a later tick.
    if (!host)
        return false;
    // The lambdas below capture this pointer and ask the session at each call, so a later sign-in
    // or change of role is seen by layers made earlier. The session must therefore live as long as
    // they may ask.
    ShellSession *session = context_.session;
    Clock &clock = *context_.clock;
    ShellMaintenance *coordination = &coordination_;
    if (!overlay_) {
        auto *overlay = new MaintenanceOverlay({clock, [session] { return session->is_logged_in(); }});
        QObject::connect(overlay, &MaintenanceOverlay::plan_requested, coordination,
                         &ShellMaintenance::on_plan_requested);
        // Signal to signal: the request is emitted again as login_wanted, with no slot of the
        // coordination between.
        QObject::connect(overlay, &MaintenanceOverlay::login_requested, coordination, &ShellMaintenance::login_wanted);
        QObject::connect(overlay, &MaintenanceOverlay::window_ended, coordination, &ShellMaintenance::hide_all);
        // Given before add_layer, so the overlay has the hook by the time it is on the window.
        if (time_hook)
            overlay->set_time_hook(time_hook);
        host->add_layer(overlay);
        overlay_ = overlay;
    }
    if (!banner_) {
        auto *banner = new MaintenanceBanner;
        QObject::connect(banner, &MaintenanceBanner::back_requested, coordination, &ShellMaintenance::on_back);
        host->add_layer(banner);
        banner_ = banner;
    }
    if (!schedule_) {
        auto *schedule = new MaintenanceSchedule({clock, context_.api, [session] { return session->is_logged_in(); },
                                                  [session] { return session->user(); },
                                                  [session] { return session->role(); }, context_.slot_cache});
        QObject::connect(schedule, &MaintenanceSchedule::back_requested, coordination, &ShellMaintenance::on_back);
        QObject::connect(schedule, &MaintenanceSchedule::login_requested, coordination,
                         &ShellMaintenance::login_wanted);
        host->add_layer(schedule);
        schedule_ = schedule;
    }
    return true;
}

bool ShellMaintenanceLayers::has_overlay() const
{
    return bool(overlay_);
}

void ShellMaintenanceLayers::show_overlay()
{
    if (overlay_)
        overlay_->show_window();
}

void ShellMaintenanceLayers::hide_overlay()
{
    if (overlay_)
        overlay_->hide_window();
}

void ShellMaintenanceLayers::show_plan()
{
    if (schedule_)
        schedule_->show_screen();
}

void ShellMaintenanceLayers::hide_plan()
{
    if (schedule_)
        schedule_->hide_screen();
}

void ShellMaintenanceLayers::hide_banner()
{
    if (banner_)
        banner_->hide_banner();
}

void ShellMaintenanceLayers::set_time_hook(const std::function<double()> &time_hook)
{
    // Without an overlay nothing is stored here. ShellMaintenance keeps the hook and hands it to
    // ensure, which gives it to the overlay it makes.
    if (overlay_)
        overlay_->set_time_hook(time_hook);
}

bool ShellMaintenanceLayers::overlay_visible() const
{
    // isHidden tells whether the layer itself was hidden, not whether it can be seen: one that is
    // shown inside a window not yet on screen counts as visible. The two methods below read it the
    // same way.
    return overlay_ && !overlay_->isHidden();
}

bool ShellMaintenanceLayers::banner_visible() const
{
    return banner_ && !banner_->isHidden();
}

bool ShellMaintenanceLayers::plan_visible() const
{
    return schedule_ && !schedule_->isHidden();
}

QString ShellMaintenanceLayers::countdown_text() const
{
    return overlay_ ? overlay_->countdown_text() : QString();
}

QString ShellMaintenanceLayers::banner_text() const
{
    return banner_ ? banner_->banner_text() : QString();
}

MaintenanceOverlay *ShellMaintenanceLayers::overlay() const
{
    return overlay_;
}

MaintenanceBanner *ShellMaintenanceLayers::banner() const
{
    return banner_;
}

MaintenanceSchedule *ShellMaintenanceLayers::schedule() const
{
    return schedule_;
}
