#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class ContentArea;
class KitButton;
class KitLineEdit;
class LauncherTile;
class LayerSlide;
class QGridLayout;
class QLabel;
class QRect;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

// The shell's widget tree, built in code: the backdrop, then a column with the header card, the
// offline banner and the content area, which holds the launcher (search row, greeting, tile
// grid, notifications and update cards, banner space) and the page stack. It holds no state of
// the shell's routes; MainShell connects its buttons and drives it. The widgets belong to root;
// the view is built again, whole, when the theme changes.
class MainShellView {
public:
    static const QString NO_SECTIONS;

    // Builds the tree into root; on_pull_refresh runs when the launcher is pulled down.
    MainShellView(QWidget *root, const std::function<void()> &on_pull_refresh);
    // Takes the tree out of root: the slides come to rest and go, the widgets are freed after
    // the running event.
    void tear_down();
    // Keeps the backdrop and the column over the whole root.
    void fit(const QRect &rect);

    // Header: the card, with the back button and the section caption, shows only while a section
    // is open.
    void set_section_header(bool open);

    // Page stack. The old pages are freed after the running event: the call may come from one.
    void clear_pages();
    void add_page(QWidget *page, const QString &name);
    // The index of the page named by the trimmed key, -1 when there is none.
    int index_of(const QString &key) const;
    // An expanding page with one muted, centred text.
    static QWidget *placeholder_page(const QString &text);

    // Tiles: one per key in order, or the "no sections" label when there is no key; returns
    // the new tiles, not yet placed.
    QList<LauncherTile *> set_tiles(const QStringList &keys, const QString &danger_key);
    void place_tiles(int columns);
    // At most `wanted` columns, fewer where the tiles of a shell this wide would cut a caption.
    int columns_that_fit(int wanted, int shell_width) const;
    // The chat tile's tooltip and unread badge for a count of chats.
    void show_unread(int unread_chats);
    QHash<QString, LauncherTile *> tiles;
    QStringList tile_order;

    QWidget *background = nullptr;
    QWidget *column = nullptr;
    QWidget *header = nullptr;
    KitButton *back_button = nullptr;
    QWidget *header_info = nullptr;
    QLabel *header_name = nullptr;
    QLabel *header_caption = nullptr;
    QWidget *offline_banner = nullptr;
    KitButton *offline_details = nullptr;
    ContentArea *content = nullptr;
    QScrollArea *launcher = nullptr;
    QWidget *launcher_column = nullptr;
    KitLineEdit *search_field = nullptr;
    QWidget *search_results = nullptr;
    QLabel *search_hint = nullptr;
    QWidget *search_list = nullptr;
    QLabel *greeting_name = nullptr;
    QLabel *greeting_caption = nullptr;
    QWidget *tiles_box = nullptr;
    QGridLayout *tiles_grid = nullptr;
    QWidget *notifications_card = nullptr;
    QLabel *notifications_status = nullptr;
    QWidget *update_card = nullptr;
    QLabel *update_text = nullptr;
    KitButton *update_action = nullptr;
    QWidget *banner_space = nullptr;
    QStackedWidget *tabs = nullptr;
    LayerSlide *section_slide = nullptr;
    LayerSlide *launcher_slide = nullptr;

private:
    void _build_header(QVBoxLayout *into);
    void _build_offline_banner(QVBoxLayout *into);
    void _build_launcher(const std::function<void()> &on_pull_refresh);
    void _build_search(QVBoxLayout *into);
    void _build_greeting(QVBoxLayout *into);
    void _build_notifications(QVBoxLayout *into);
    void _build_update_card(QVBoxLayout *into);
    void _build_pages(QWidget *root);
};
