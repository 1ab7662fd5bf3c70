#pragma once

#include "main/shell_maintenance.h"

#include <QPointer>
#include <QString>

class Clock;
class MaintenanceBanner;
class MaintenanceOverlay;
class MaintenanceSchedule;
class QWidget;
struct ShellContext;

// The maintenance layers of the shell on its window's layer host: the overlay (200), the
// banner (190) and the lesson plan (195), made together the first time the window is found
// open and kept for the shell's life, their signals led to the coordination.
class ShellMaintenanceLayers : public MaintenanceLayers {
public:
    // shell: whose window's host takes the layers. context and coordination outlive this.
    ShellMaintenanceLayers(QWidget *shell, const ShellContext &context, ShellMaintenance &coordination);
    // The layers live on the window, which outlives the shell: they are released.
    ~ShellMaintenanceLayers() override;

    bool ensure(const std::function<double()> &time_hook) override;
    bool has_overlay() const override;
    void show_overlay() override;
    void hide_overlay() override;
    void show_plan() override;
    void hide_plan() override;
    void hide_banner() override;
    void set_time_hook(const std::function<double()> &time_hook) override;

    // What the shell's accessors read: whether each layer is there and shown, and the texts.
    bool overlay_visible() const;
    bool banner_visible() const;
    bool plan_visible() const;
    QString countdown_text() const;
    QString banner_text() const;

    MaintenanceOverlay *overlay() const;
    MaintenanceBanner *banner() const;
    MaintenanceSchedule *schedule() const;

private:
    QWidget *shell_;
    const ShellContext &context_;
    ShellMaintenance &coordination_;
    QPointer<MaintenanceOverlay> overlay_;
    QPointer<MaintenanceBanner> banner_;
    QPointer<MaintenanceSchedule> schedule_;
};
