#pragma once

#include "app/screen_registry.h"
#include "settings/settings_diagnostics.h"
#include "settings/settings_tab_model.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class KitDialog;
class KitLineEdit;
class SettingsTabView;

// What the section needs besides its model's context: the screens it opens over itself by
// layout path, and the parts its factory made for it alone, which it keeps for its life.
struct SettingsTabContext {
    SettingsContext model;
    // Null when the layout is not part of the build or its screen cannot be made.
    std::function<QWidget *(const QString &layout)> create_screen;
    std::unique_ptr<CacheReset> cache;
    std::unique_ptr<SettingsAds> ads;
};

// The settings section: interface size, theme and vibration, notification kinds and quiet
// hours, the maintenance screens, the start-up PIN, the administrators' security screen,
// about with diagnostics and the cache reset, the tour and the account. It reads every value
// from the settings store when it is built and after each change, and talks to the shell only
// through its seven signals.
class SettingsTab : public QWidget {
    Q_OBJECT
public:
    static inline const QString SCENE = QStringLiteral("scenes/settings/settings_tab");

    explicit SettingsTab(SettingsTabContext context, QWidget *parent = nullptr);
    ~SettingsTab() override;

    static void register_screen(ScreenRegistry &registry);

    // The section's operations.
    double apply_ui_scale(double value);
    PinSettings::Result apply_pin(const QString &current, const QString &pin, const QString &repeat_pin);
    PinSettings::Result apply_pin_disable(const QString &current);
    bool pin_enabled() const { return model_->pin_enabled(); }
    QString app_version() const { return model_->context().version.trimmed(); }
    QString account_caption() const { return model_->account_caption(); }
    QStringList reset_cache() { return model_->reset_cache(); }
    bool ads_available() const { return model_->ads_available(); }
    QString ads_status_text() const { return model_->ads_status_text(); }

    // What the buttons open.
    void open_diagnostics();
    void open_reset_confirmation();
    void open_security(bool journal);

    SettingsModel &model() const { return *model_; }
    const SettingsTabView &view() const { return *view_; }
    KitDialog *diagnostics_dialog() const { return diagnostics_; }
    KitDialog *reset_dialog() const { return reset_dialog_; }
    QWidget *security_screen() const { return security_; }

signals:
    void open_tab_requested(const QString &tab_key);
    void logout_requested();
    void pin_changed(bool enabled);
    void appearance_changed(const QString &mode);
    void onboarding_requested();
    void help_requested();
    void maintenance_changed(bool enabled);

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void _on_security_closed();

private:
    void _wire();
    void _refresh(SettingsModel::Part part);
    void _refresh_all();
    void _refresh_scale();
    void _refresh_theme();
    void _refresh_vibration();
    void _refresh_notifications();
    void _refresh_quiet_lists();
    void _refresh_quiet_state();
    void _refresh_maintenance();
    void _refresh_pin();
    void _on_quiet_list_changed();
    void _show_pin_failure(const PinSettings::Result &result);
    KitLineEdit *_pin_field(PinSettings::Field field) const;
    void _error_toast(const QString &text) const;

    SettingsTabContext context_;
    std::unique_ptr<SettingsModel> model_;
    std::unique_ptr<SettingsTabView> view_;
    QPointer<KitDialog> diagnostics_;
    SettingsDiagnostics::AdsCard ads_card_;
    QPointer<KitDialog> reset_dialog_;
    QPointer<QWidget> security_;
};
