#pragma once

#include "main/app_search.h"
#include "main/main_shell_rules.h"
#include "main/shell_links.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonArray>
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
class MaintenanceBanner;
class MaintenanceOverlay;
class MaintenanceSchedule;
class MainShellView;
class ShellUnread;
class TicketStore;

// The main shell: a launcher of tiles, one per section the user may open, and the section
// pages, one instance per permitted section kept for the shell's life and shown one at a time.
// Sections reach the shell only through the shell signals they declare (connected by name);
// the shell calls on_section_shown and open_ticket on them by name.
//
// One class over several files, each one concern:
//   main_shell.cpp             the screen: wiring, start-up, lifetime, logout and leaving
//   main_shell_view.*          the widget tree and its layout (MainShellView)
//   main_shell_routes.cpp      pages and tiles, opening sections, back, redirects, chats
//   main_shell_contract.cpp    what the shell does for each shell signal (shell_contract.*
//                              holds the by-name mechanics)
//   main_shell_overlays.cpp    the chat window, the tour and the help layers
//   main_shell_status.cpp      header, greeting, offline banner and the other status surfaces
//                              (shell_unread.* counts the unread chats, chat_badge.* shows them)
//   main_shell_search.cpp, main_shell_update.cpp, main_shell_maintenance.cpp
//                              the launcher search, the update prompt, the maintenance layers
//   main_shell_rules.*, tab_keys.*   pure rules, table-tested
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
    static const QString EXIT_TAB_KEY;
    static const QStringList ACTION_TILES;
    // Layouts the shell creates besides the sections.
    static const QString CHAT_WINDOW_LAYOUT;
    static const QString ONBOARDING_LAYOUT;
    static const QString HELP_LAYOUT;
    static const QString LOGIN_LAYOUT;
    // The update page opened when the server names none (a build setting).
    static const QString DEFAULT_UPDATE_URL;
    static const QString UPDATE_PATH;
    // Shown on the busy overlay while a sign-out runs.
    static const QString LOGOUT_BUSY_TEXT;
    // Seconds between maintenance ticks inside the nightly window and outside it.
    static constexpr double MAINTENANCE_TICK_ACTIVE = 1.0;
    static constexpr double MAINTENANCE_TICK_IDLE = 30.0;
    static constexpr double MAINTENANCE_TICK_MIN = 0.5;

    explicit MainShell(ShellContext context, QWidget *parent = nullptr);
    ~MainShell() override;

    // Launcher and sections.
    Q_INVOKABLE bool _open_section(const QString &key, bool quiet = false);
    Q_INVOKABLE void _show_launcher(bool immediate = false);
    Q_INVOKABLE QString _current_section_key() const { return current_key_; }
    int launcher_columns(double width = -1.0) const;
    QStringList _resolve_tab_keys() const;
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
    QString notifications_status_text() const;
    QCoro::Task<> _refresh_unread_chats();
    void _schedule_unread_refresh();
    // The installed version ("0.0.0" when the package sets none) and the once-per-shell check.
    static QString app_version();
    QCoro::Task<> _check_for_update();
    void _on_update_pressed();
    bool update_checked() const { return update_checked_; }

    void _apply_redirect();
    void _open_ticket(const QString &ticket_id, const QString &title = QString());
    void _open_chat_by_id(const QString &chat_id);
    void _open_chat_with(const QString &peer_id);
    void _open_chat_list();
    void _confirm_logout();
    void _go(const QString &layout);

    // App events: the return from the background and the system back request (true when the
    // shell consumed it).
    void on_app_resumed();
    bool handle_back_request();

    // The nightly maintenance layers. The hook gives Unix seconds in place of the clock for
    // the window rule; it is passed on to the overlay.
    void check_maintenance_now();
    void set_maintenance_time_hook(std::function<double()> hook);
    bool maintenance_visible() const;
    bool maintenance_plan_mode() const { return maintenance_plan_mode_; }
    // The strip is never shown by the shell.
    bool maintenance_banner_visible() const;
    bool maintenance_schedule_visible() const;
    QString maintenance_countdown_text() const;
    QString maintenance_banner_text() const;
    MaintenanceOverlay *maintenance_overlay() const;
    MaintenanceSchedule *maintenance_schedule() const;
    ClockTimer *maintenance_timer() const { return maintenance_timer_; }

    // The launcher search (main_shell_search.cpp).
    static constexpr double SEARCH_DEBOUNCE = 0.35;
    static constexpr int SEARCH_STUDENTS_LIMIT = 20;
    void _run_search();
    void _open_search_result(const AppSearch::Item &item);
    void _clear_search();
    const AppSearch::Items &search_items() const { return search_items_; }
    bool search_fetch_running() const { return search_fetch_running_; }

    // The action run by an action tile; an empty handler leaves the key without one.
    void set_action_handler(const QString &key, std::function<void()> handler);

    // What tests and the screenshot runner look at.
    bool section_open() const { return section_open_; }
    bool leaving() const { return leaving_; }
    bool pin_set() const { return pin_set_; }
    QWidget *page_of(const QString &key) const;
    LauncherTile *tile_of(const QString &key) const;
    QStringList tile_keys() const;
    QWidget *chat_window() const { return chat_window_; }
    QWidget *onboarding() const { return onboarding_; }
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
    void _on_chat_requested(const QString &peer_id);
    void _on_chat_open_requested(const QString &chat_id);
    void _on_slots_requested();
    void _on_open_login_requested();
    void _on_open_tickets_requested();
    void _on_open_tab_requested(const QString &key);
    void _on_logout_requested();
    void _on_pin_changed(bool enabled);
    void _on_appearance_changed(const QString &mode);
    void _on_onboarding_requested();
    void _on_help_requested();
    void _on_maintenance_changed(bool enabled);
    // The chat window's and the onboarding overlay's own signals.
    void _on_chat_window_closed();
    void _on_onboarding_finished();

private:
    // The screen (main_shell.cpp).
    void _start();
    void _build_view();
    QCoro::Task<> _on_pull_refresh();
    void _toast(const QString &text, bool error = true);
    void _on_logged_out();
    void _on_login_changed();
    void _on_permissions_changed();
    QCoro::Task<> _run_logout();
    void _stop_health_monitor();

    // Pages, tiles and chats (main_shell_routes.cpp).
    QWidget *_create_page(const QString &key, bool *failed);
    void _rebuild_tiles(const QStringList &keys);
    void _pulse_tile(const QString &key);
    // The chat window shown on top, or null after the "unavailable" toast.
    QWidget *_raise_chat_window();
    void _show_list_in(QWidget *window);

    // Layers (main_shell_overlays.cpp).
    QWidget *_ensure_chat_window();
    void _show_onboarding_when_due();
    void _show_onboarding();
    void _show_help();
    QWidget *_host_layer(QWidget *widget, int order, const QString &name);
    void _remove_layer(QWidget *widget);
    void _move_layers_to_host();
    static constexpr const char *HOSTED_ORDER = "__shell_layer_order";
    bool _has_layer(const QString &name) const;

    // Maintenance (main_shell_maintenance.cpp).
    void _check_maintenance();
    void _refresh_maintenance();
    void _hide_maintenance();
    bool _maintenance_due() const;
    double _maintenance_now() const;
    void _set_maintenance_tick(double seconds);
    // False when the shell is on no window with a layer host yet.
    bool _ensure_maintenance_layers();
    void _show_maintenance_layer(bool plan);
    void _on_maintenance_plan_requested();
    void _on_maintenance_back();
    void _release_maintenance_layers();

    // The launcher search (main_shell_search.cpp).
    void _connect_search();
    void _on_search_text_changed(const QString &text);
    void _draw_search();
    void _hide_search();
    void _clear_search_rows();
    // Drops the query, the lists, the results and any fetch on its way; the view is left as it
    // is (a theme rebuild makes it anew).
    void _forget_search();
    QString _search_owner() const;
    QCoro::Task<> _fetch_search_lists(QString query);
    TicketStore *_ticket_store();

    // Status surfaces (main_shell_status.cpp).
    void _start_status();
    void _refresh_header();
    void _show_offline_state();
    bool _known_offline() const;
    void _refresh_notifications();
    void _apply_unread_badge();
    void _refresh_settings_hint();
    void _sync_banner();
    void _size_banner_space();
    // The update card shows the notice it has, or hides when there is none.
    void _show_update_notice();

    ShellContext context_;
    QHash<QString, std::function<void()>> action_handlers_;

    std::unique_ptr<MainShellView> view_;

    int columns_ = TILE_COLUMNS_PHONE;
    bool section_open_ = false;
    QString current_key_;
    bool pin_set_ = false;
    bool leaving_ = false;
    bool logging_out_ = false;
    bool health_stopped_ = false;

    ShellUnread *unread_ = nullptr;
    bool update_checked_ = false;
    QString update_text_;
    QString update_link_;

    QPointer<QWidget> chat_window_;
    QPointer<QWidget> onboarding_;
    QPointer<KitDialog> logout_dialog_;

    ClockTimer *maintenance_timer_ = nullptr;
    QPointer<MaintenanceOverlay> maintenance_overlay_;
    QPointer<MaintenanceBanner> maintenance_banner_;
    QPointer<MaintenanceSchedule> maintenance_schedule_;
    bool maintenance_plan_mode_ = false;
    // Whether the overlay or the plan covers the shell.
    bool maintenance_open_ = false;
    std::function<double()> maintenance_time_hook_;

    // The search: the query as typed, the lists last fetched for it, one fetch at a time, and
    // the ticket store made on the first search and kept (a theme rebuild keeps it too).
    QString search_query_;
    QJsonArray search_students_;
    QJsonArray search_chats_;
    AppSearch::Items search_items_;
    bool search_fetch_running_ = false;
    // Moves on whenever the search is emptied (a pick, a theme rebuild, a change of who is
    // signed in): a fetch that ends in a later round keeps nothing of what it got.
    int search_round_ = 0;
    // Who the search's lists belong to: the role and the user's id.
    QString search_owner_;
    ClockTimer *search_timer_ = nullptr;
    std::unique_ptr<TicketStore> ticket_store_;
};
