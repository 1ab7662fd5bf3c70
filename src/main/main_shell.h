#pragma once

#include "main/app_search.h"
#include "main/main_shell_rules.h"
#include "main/shell_links.h"
#include "main/shell_maintenance.h"
#include "main/shell_maintenance_layers.h"
#include "main/shell_overlays.h"
#include "main/shell_routes.h"
#include "main/shell_search.h"
#include "main/shell_update.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class ClockTimer;
class KitDialog;
class LauncherTile;
class LayerSlide;
class MaintenanceOverlay;
class MaintenanceSchedule;
class MainShellView;
class ShellSearchView;
class ShellStatus;
class ShellUnread;

// The main shell: a launcher of tiles, one per section the user may open, and the section
// pages, one instance per permitted section kept for the shell's life and shown one at a time.
// Sections reach the shell only through the shell signals they declare (connected by name);
// the shell calls on_section_shown and open_ticket on them by name.
//
// The shell is the screen: it wires the objects below, keeps their widgets in step and offers
// the named operations, most as one-line forwards. Each concern is an object of its own:
//   ShellRoutes        (core) section keys, the open section, action tiles, redirects, the
//                      chat window's peer and chat rules, leaving for another screen
//   ShellStatus        (core) header and greeting texts, PIN hint, offline state, the
//                      notifications line and the advertising banner's room
//   ShellUnread        (core) the unread chat counts with their poll and debounce
//   ShellUpdate        (core) the once-per-shell version question and its notice
//   ShellMaintenance   (core) the maintenance timer and which layer covers the shell
//   ShellSearch        (core) the launcher search's query, lists, fetch and results
//   MainShellView, ShellSearchView, ShellOverlays, ShellMaintenanceLayers   (app) the widgets
//   ShellContract, ShellRules, TabKeys   (core) by-name mechanics and pure rules
class MainShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int TILE_COLUMNS_PHONE = ShellRules::TILE_COLUMNS_PHONE;
    static constexpr int TILE_COLUMNS_TABLET = ShellRules::TILE_COLUMNS_TABLET;
    static constexpr double LAUNCHER_TABLET_WIDTH = ShellRules::LAUNCHER_TABLET_WIDTH;
    static constexpr double SECTION_ANIM = 0.2;
    static constexpr double SECTION_SLIDE = 24.0;
    static constexpr double LAUNCHER_ANIM = 0.16;
    static constexpr double LAUNCHER_SLIDE = 16.0;
    static inline const QString &EXIT_TAB_KEY = ShellRoutes::EXIT_TAB_KEY;
    static inline const QStringList &ACTION_TILES = ShellRoutes::ACTION_TILES;
    // Layouts the shell creates besides the sections.
    static inline const QString &CHAT_WINDOW_LAYOUT = ShellOverlays::CHAT_WINDOW_LAYOUT;
    static inline const QString &ONBOARDING_LAYOUT = ShellOverlays::ONBOARDING_LAYOUT;
    static inline const QString &HELP_LAYOUT = ShellOverlays::HELP_LAYOUT;
    static inline const QString &LOGIN_LAYOUT = ShellRoutes::LOGIN_LAYOUT;
    // The update page opened when the server names none (a build setting).
    static inline const QString &DEFAULT_UPDATE_URL = ShellUpdate::DEFAULT_UPDATE_URL;
    static inline const QString &UPDATE_PATH = ShellUpdate::UPDATE_PATH;
    // Shown on the busy overlay while a sign-out runs.
    static const QString LOGOUT_BUSY_TEXT;
    static constexpr double MAINTENANCE_TICK_ACTIVE = ShellMaintenance::MAINTENANCE_TICK_ACTIVE;
    static constexpr double MAINTENANCE_TICK_IDLE = ShellMaintenance::MAINTENANCE_TICK_IDLE;
    static constexpr double MAINTENANCE_TICK_MIN = ShellMaintenance::MAINTENANCE_TICK_MIN;
    static constexpr double SEARCH_DEBOUNCE = ShellSearch::SEARCH_DEBOUNCE;
    static constexpr int SEARCH_STUDENTS_LIMIT = ShellSearch::SEARCH_STUDENTS_LIMIT;

    explicit MainShell(ShellContext context, QWidget *parent = nullptr);
    ~MainShell() override;

    // Launcher and sections.
    Q_INVOKABLE bool _open_section(const QString &key, bool quiet = false);
    Q_INVOKABLE void _show_launcher(bool immediate = false);
    Q_INVOKABLE QString _current_section_key() const { return routes_->current_key(); }
    int launcher_columns(double width = -1.0) const;
    QStringList _resolve_tab_keys() const { return routes_->resolve_tab_keys(); }
    void _build_tabs();
    // Builds the shell's own widgets again for the palette in force.
    void rebuild_for_theme();
    int _tab_index_of(const QString &key) const;

    // Redirects, chat window, tickets, logout, screen switches.
    void open_explicit_redirect(const QJsonObject &redirect);
    // Status surfaces.
    int unread_chat_count() const;
    int unread_message_count() const;
    ShellUnread *unread() const { return unread_; }
    ShellStatus *status() const { return status_; }
    QString notifications_status_text() const;
    QCoro::Task<> _refresh_unread_chats();
    void _schedule_unread_refresh();
    // The installed version ("0.0.0" when the package sets none) and the once-per-shell check.
    static QString app_version() { return ShellUpdate::app_version(); }
    QCoro::Task<> _check_for_update() { return update_->check(); }
    void _on_update_pressed();
    bool update_checked() const { return update_->checked(); }
    ShellUpdate *update() const { return update_; }

    void _apply_redirect();
    void _open_ticket(const QString &ticket_id, const QString &title = QString());
    void _open_chat_by_id(const QString &chat_id);
    void _open_chat_with(const QString &peer_id);
    void _open_chat_list();
    void _confirm_logout();
    void _go(const QString &layout);
    ShellRoutes *routes() const { return routes_; }

    // App events: the return from the background and the system back request (true when the
    // shell consumed it).
    void on_app_resumed();
    bool handle_back_request();

    // The nightly maintenance layers. The hook gives Unix seconds in place of the clock for
    // the window rule; it is passed on to the overlay.
    void check_maintenance_now() { maintenance_->check(); }
    void set_maintenance_time_hook(std::function<double()> hook) { maintenance_->set_time_hook(std::move(hook)); }
    bool maintenance_visible() const { return maintenance_layers_->overlay_visible(); }
    bool maintenance_plan_mode() const { return maintenance_->plan_mode(); }
    // The strip is never shown by the shell.
    bool maintenance_banner_visible() const { return maintenance_layers_->banner_visible(); }
    bool maintenance_schedule_visible() const { return maintenance_layers_->plan_visible(); }
    QString maintenance_countdown_text() const { return maintenance_layers_->countdown_text(); }
    QString maintenance_banner_text() const { return maintenance_layers_->banner_text(); }
    MaintenanceOverlay *maintenance_overlay() const { return maintenance_layers_->overlay(); }
    MaintenanceSchedule *maintenance_schedule() const { return maintenance_layers_->schedule(); }
    ClockTimer *maintenance_timer() const { return maintenance_->timer(); }
    ShellMaintenance *maintenance() const { return maintenance_; }

    // The launcher search.
    void _run_search() { search_->run(); }
    void _open_search_result(const AppSearch::Item &item);
    void _clear_search() { search_->clear(); }
    const AppSearch::Items &search_items() const { return search_->items(); }
    bool search_fetch_running() const { return search_->fetch_running(); }
    ShellSearch *search() const { return search_; }

    // The action run by an action tile; an empty handler leaves the key without one.
    void set_action_handler(const QString &key, std::function<void()> handler);

    // What tests and the screenshot runner look at.
    bool section_open() const { return routes_->section_open(); }
    bool leaving() const { return routes_->leaving(); }
    bool pin_set() const;
    QWidget *page_of(const QString &key) const;
    LauncherTile *tile_of(const QString &key) const;
    QStringList tile_keys() const;
    QWidget *chat_window() const { return overlays_->chat_window(); }
    QWidget *onboarding() const { return overlays_->onboarding(); }
    LayerSlide *section_slide() const;
    LayerSlide *launcher_slide() const;
    int grid_columns() const { return columns_; }

signals:
    // Requests to the neighbours that keep the chat badge and the maintenance layers.
    void unread_refresh_wanted();
    // A recount a short while after the last of a burst of chat events.
    void unread_recount_wanted();
    // Signed out: the unread poll stops and both counts are zero.
    void unread_cleared();
    void maintenance_check_wanted();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    // The twelve shell signals a section may declare.
    void _on_chat_requested(const QString &peer_id) { _open_chat_with(peer_id); }
    void _on_chat_open_requested(const QString &chat_id) { _open_chat_by_id(chat_id); }
    void _on_slots_requested() { _open_section(QStringLiteral("slots")); }
    void _on_open_login_requested() { _go(LOGIN_LAYOUT); }
    void _on_open_tickets_requested() { _open_section(QStringLiteral("tickets")); }
    void _on_open_tab_requested(const QString &key);
    void _on_logout_requested() { _confirm_logout(); }
    void _on_pin_changed(bool enabled);
    void _on_appearance_changed(const QString &mode);
    void _on_onboarding_requested() { overlays_->restart_onboarding(); }
    void _on_help_requested() { overlays_->show_help(); }
    void _on_maintenance_changed(bool) { emit maintenance_check_wanted(); }

private:
    void _start();
    void _build_view();
    QCoro::Task<> _on_pull_refresh();
    void _toast(const QString &text, bool error = true);
    void _on_logged_out();
    void _on_login_changed();
    void _on_permissions_changed();
    QCoro::Task<> _run_logout();

    // Pages, tiles and chats.
    QWidget *_create_page(const QString &key, bool *failed);
    void _rebuild_tiles(const QStringList &keys);
    void _pulse_tile(const QString &key);
    // The chat window shown on top, or null after the "unavailable" toast.
    QWidget *_raise_chat_window();
    void _show_list_in(QWidget *window);
    void _on_onboarding_shown();
    void _on_onboarding_finished();

    // Status surfaces.
    void _refresh_header();
    void _show_offline_state();
    void _refresh_notifications();
    void _apply_unread_badge();
    void _refresh_settings_hint();
    void _sync_banner();
    void _size_banner_space();
    // The update card shows the notice it has, or hides when there is none.
    void _show_update_notice();

    ShellContext context_;
    // The core objects, children of the shell: no widgets, so they stay through every theme
    // rebuild. The unread counter is made before the tree, so that the first tiles already
    // carry the badge's count.
    ShellRoutes *routes_ = nullptr;
    ShellStatus *status_ = nullptr;
    ShellUnread *unread_ = nullptr;
    ShellUpdate *update_ = nullptr;
    ShellMaintenance *maintenance_ = nullptr;
    ShellSearch *search_ = nullptr;
    ShellOverlays *overlays_ = nullptr;
    std::unique_ptr<ShellMaintenanceLayers> maintenance_layers_;

    std::unique_ptr<MainShellView> view_;
    std::unique_ptr<ShellSearchView> search_view_;
    int columns_ = TILE_COLUMNS_PHONE;
    QPointer<KitDialog> logout_dialog_;
};
