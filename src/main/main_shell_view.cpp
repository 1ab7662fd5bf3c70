/*
 * Builds the shell's widget tree under a root widget and changes its structure when the shell
 * asks. The constructor makes the column of header, offline banner and content area, then the
 * scrolling launcher, and last puts the launcher and the stack of section pages into the content
 * area as two layers with a slide each. Labels for changing texts start empty, and the shell fills
 * them through the view's pointers. New tiles go through set_tiles(), then columns_that_fit() and
 * place_tiles(). Before a rebuild tear_down() has to remove the old tree.
 */
#include "main/main_shell_view.h"

#include "main/content_area.h"
#include "main/launcher_tile.h"
#include "main/tab_keys.h"
#include "ui/kit_widgets.h"
#include "ui/pull_to_refresh.h"
#include "ui/ui_kit.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

const QString MainShellView::NO_SECTIONS = QStringLiteral("Нет доступных разделов");

namespace {

// A colour rectangle behind everything that lets input through.
class Backdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), UIKit::BG); }
};

QLabel *text_label(const QString &text, int size, const QColor &color, QWidget *parent)
{
    QLabel *label = UIKit::wrapped(text, size);
    label->setParent(parent);
    UIKit::set_text_color(label, color);
    return label;
}

KitPanel *card(const QString &name, QWidget *parent)
{
    KitPanel *box = UIKit::card();
    box->setParent(parent);
    box->setObjectName(name);
    return box;
}

// A plain child widget with a column of its own, without margins.
QVBoxLayout *bare_column(QWidget *widget, int spacing)
{
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    // Callers pass the spacing in layout units and the scaling happens here; a value already put
    // through px() would be scaled twice.
    column->setSpacing(UIKit::px(spacing));
    return column;
}

// A name over a muted caption, both empty until the shell sets the status texts; the labels are
// named after prefix ("<prefix>Name", "<prefix>Caption").
QWidget *name_block(QWidget *parent, const QString &name, const QString &prefix, int name_size, QLabel **name_label,
                    QLabel **caption_label)
{
    // With the prefix "Header" the labels become HeaderName and HeaderCaption. The block is their
    // parent, so the pointers handed back stay valid as long as it lives.
    auto *block = new QWidget(parent);
    block->setObjectName(name);
    QVBoxLayout *lines = bare_column(block, 2);
    *name_label = text_label(QString(), name_size, UIKit::TEXT, block);
    (*name_label)->setObjectName(prefix + QStringLiteral("Name"));
    *caption_label = text_label(QString(), 13, UIKit::MUTED, block);
    (*caption_label)->setObjectName(prefix + QStringLiteral("Caption"));
    lines->addWidget(*name_label);
    lines->addWidget(*caption_label);
    return block;
}

} // namespace

MainShellView::MainShellView(QWidget *root, const std::function<void()> &on_pull_refresh)
{
    UIKit::apply_theme(root, UIKit::theme());
    // Made before the column: sibling widgets stack in the order of their creation, so the
    // backdrop stays underneath.
    background = new Backdrop(root);
    background->setObjectName(QStringLiteral("Background"));
    // This attribute is what lets the pointer through; the Backdrop class does not do it by
    // itself.
    background->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The backdrop and the column overlap, so they are sized by hand and not by a layout of root.
    // fit() has to repeat this for each new size.
    background->setGeometry(root->rect());

    column = new QWidget(root);
    column->setObjectName(QStringLiteral("ShellColumn"));
    column->setGeometry(root->rect());
    auto *layout = new QVBoxLayout(column);
    const int margin = UIKit::px(12);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(UIKit::px(12));

    _build_header(layout);
    _build_offline_banner(layout);
    content = new ContentArea(column);
    // The stretch gives the content all the height left over; the header and the offline banner
    // take none while they are hidden.
    layout->addWidget(content, 1);
    // The launcher has to exist before _build_pages(), which adds it to the content area and makes
    // a slide for it.
    _build_launcher(on_pull_refresh);
    _build_pages(root);
}

void MainShellView::_build_header(QVBoxLayout *into)
{
    KitPanel *panel = card(QStringLiteral("Header"), column);
    header = panel;
    auto *row = new QHBoxLayout;
    row->setSpacing(UIKit::px(8));
    back_button = UIKit::icon_button(QStringLiteral("←"), QStringLiteral("Назад к разделам"));
    back_button->setParent(header);
    back_button->setObjectName(QStringLiteral("BackButton"));
    // The button and the texts are hidden separately from the card, so showing the card alone
    // would give an empty one; set_section_header() switches all three together.
    back_button->hide();
    row->addWidget(back_button, 0, Qt::AlignVCenter);
    header_info =
        name_block(header, QStringLiteral("HeaderInfo"), QStringLiteral("Header"), 16, &header_name, &header_caption);
    header_info->hide();
    row->addWidget(header_info, 1, Qt::AlignVCenter);
    panel->column()->addLayout(row);
    // Over the launcher the card would hold nothing but its own padding: it shows with a
    // section, whose way back and caption it carries.
    header->hide();
    into->addWidget(header);
}

void MainShellView::_build_offline_banner(QVBoxLayout *into)
{
    KitPanel *banner = card(QStringLiteral("OfflineBanner"), column);
    // This replaces the style that card() gave the panel, so the margins and the radius are set
    // here again.
    auto style = std::make_shared<StyleBox>();
    style->fill = UIKit::SURFACE_ALT;
    style->border_color = UIKit::DANGER;
    style->border_width = 1;
    style->set_radius(12);
    style->content_margin = QMargins(12, 8, 12, 8);
    banner->set_style(style);
    offline_banner = banner;
    auto *row = new QHBoxLayout;
    row->setSpacing(UIKit::px(8));
    row->addWidget(
        text_label(QStringLiteral("Нет связи с сервером — показаны сохранённые данные"), 13, UIKit::DANGER, banner), 1);
    offline_details = UIKit::link_button(QStringLiteral("Настройки"));
    offline_details->setFont(UIKit::font(13));
    // In the accent of the banner's own actions rather than the links' colour.
    offline_details->set_look_recipe([] {
        // The colours are read when the recipe runs, not when the button is made.
        ControlLook look;
        look.text = look.text_focus = UIKit::ACCENT;
        look.text_hover = KitColor::lightened(UIKit::ACCENT, 0.18);
        look.text_pressed = KitColor::darkened(UIKit::ACCENT, 0.12);
        return look;
    });
    offline_details->setParent(banner);
    offline_details->setObjectName(QStringLiteral("OfflineDetailsButton"));
    // The button can be reached with the Tab key, while a press on it leaves the focus where it
    // was.
    offline_details->setFocusPolicy(Qt::TabFocus);
    // Keeps a finger-sized target around the small text.
    offline_details->setMinimumHeight(UIKit::px(48));
    row->addWidget(offline_details);
    banner->column()->addLayout(row);
    offline_banner->hide();
    into->addWidget(offline_banner);
}

void MainShellView::_build_launcher(const std::function<void()> &on_pull_refresh)
{
    launcher = UIKit::scroll();
    launcher->setObjectName(QStringLiteral("Launcher"));
    // Has no parent until setWidget() below hands it to the scroll area, which then owns it with
    // everything built into it.
    launcher_column = new QWidget;
    launcher_column->setObjectName(QStringLiteral("LauncherColumn"));
    QVBoxLayout *lc = bare_column(launcher_column, 12);

    _build_search(lc);
    _build_greeting(lc);

    tiles_box = new QWidget(launcher_column);
    tiles_box->setObjectName(QStringLiteral("Tiles"));
    tiles_grid = new QGridLayout(tiles_box);
    tiles_grid->setContentsMargins(0, 0, 0, 0);
    tiles_grid->setHorizontalSpacing(UIKit::px(8));
    tiles_grid->setVerticalSpacing(UIKit::px(10));
    lc->addWidget(tiles_box);

    _build_notifications(lc);
    _build_update_card(lc);
    // An empty strip whose minimum height the shell sets to the advertising banner's reserve, so
    // that the last card can be scrolled clear of the banner. At 0 it takes no height of its own.
    banner_space = new QWidget(launcher_column);
    banner_space->setObjectName(QStringLiteral("BannerSpace"));
    banner_space->setAttribute(Qt::WA_TransparentForMouseEvents);
    lc->addWidget(banner_space);
    // Takes up the spare height on a tall window, so that the cards keep their own heights at the
    // top.
    lc->addStretch(1);
    launcher->setWidget(launcher_column);
    UIKit::attach_touch_scroll(launcher);
    // The shell's refresh looks this gesture up again by the launcher and calls finish() on it
    // once the recount is done.
    UIKit::attach_pull_to_refresh(launcher, launcher_column, on_pull_refresh);
}

// The search row and its results card; the search fills them.
void MainShellView::_build_search(QVBoxLayout *into)
{
    auto *row = new QWidget(launcher_column);
    row->setObjectName(QStringLiteral("SearchRow"));
    auto *sr = new QHBoxLayout(row);
    sr->setContentsMargins(0, 0, 0, 0);
    sr->setSpacing(UIKit::px(8));
    search_field = UIKit::line_edit(QStringLiteral("Поиск: разделы, ученики, чаты, билеты"));
    search_field->setParent(row);
    search_field->setObjectName(QStringLiteral("SearchField"));
    search_field->setClearButtonEnabled(true);
    sr->addWidget(search_field, 1);
    into->addWidget(row);
    KitPanel *results = card(QStringLiteral("SearchResults"), launcher_column);
    search_results = results;
    results->column()->setSpacing(UIKit::px(8));
    search_hint = UIKit::wrapped_muted(QString(), UIKit::CAPTION_FONT_SIZE);
    search_hint->setObjectName(QStringLiteral("SearchHint"));
    search_hint->hide();
    // The hint sits beside the list and not in it: clearing the rows deletes every direct child
    // widget of search_list, and the hint has to survive that.
    results->column()->addWidget(search_hint);
    search_list = new QWidget(results);
    search_list->setObjectName(QStringLiteral("SearchList"));
    // The search casts this layout to QVBoxLayout, takes item indexes for row numbers and calls
    // widget() on the items without a check. It must stay a vertical box that holds result rows
    // alone, with no stretch or spacer.
    bare_column(search_list, 6);
    results->column()->addWidget(search_list);
    search_results->hide();
    into->addWidget(search_results);
}

void MainShellView::_build_greeting(QVBoxLayout *into)
{
    QWidget *greeting = name_block(launcher_column, QStringLiteral("Greeting"), QStringLiteral("Greeting"), 22,
                                   &greeting_name, &greeting_caption);
    into->addWidget(greeting);
}

void MainShellView::_build_notifications(QVBoxLayout *into)
{
    KitPanel *panel = card(QStringLiteral("NotificationsCard"), launcher_column);
    notifications_card = panel;
    panel->column()->setSpacing(UIKit::px(10));
    QLabel *title = text_label(QStringLiteral("Уведомления"), 16, UIKit::TEXT, panel);
    title->setObjectName(QStringLiteral("NotificationsTitle"));
    panel->column()->addWidget(title);
    notifications_status = text_label(QString(), 13, UIKit::MUTED, panel);
    notifications_status->setObjectName(QStringLiteral("NotificationsStatus"));
    panel->column()->addWidget(notifications_status);
    into->addWidget(notifications_card);
}

// Hidden until the update check finds a newer version.
void MainShellView::_build_update_card(QVBoxLayout *into)
{
    KitPanel *panel = card(QStringLiteral("UpdateCard"), launcher_column);
    update_card = panel;
    panel->column()->setSpacing(UIKit::px(8));
    auto *row = new QHBoxLayout;
    row->setSpacing(UIKit::px(8));
    QLabel *glyph = text_label(QStringLiteral("\u2B06\uFE0F"), 18, UIKit::TEXT, panel);
    glyph->setObjectName(QStringLiteral("UpdateGlyph"));
    // text_label() makes wrapping labels; the glyph has to stay in one piece beside the stretching
    // title.
    glyph->setWordWrap(false);
    row->addWidget(glyph, 0, Qt::AlignTop);
    QLabel *title = text_label(QStringLiteral("Обновление приложения"), 15, UIKit::TEXT, panel);
    title->setObjectName(QStringLiteral("UpdateTitle"));
    row->addWidget(title, 1);
    panel->column()->addLayout(row);
    // The card's visibility follows this text: the shell shows the card while the text is not
    // empty and hides it otherwise.
    update_text = text_label(QString(), UIKit::CAPTION_FONT_SIZE, UIKit::MUTED, panel);
    update_text->setObjectName(QStringLiteral("UpdateText"));
    panel->column()->addWidget(update_text);
    update_action = UIKit::button(QStringLiteral("Скачать обновление"), true);
    update_action->setParent(panel);
    update_action->setObjectName(QStringLiteral("UpdateAction"));
    update_action->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    panel->column()->addWidget(update_action);
    update_card->hide();
    into->addWidget(update_card);
}

void MainShellView::_build_pages(QWidget *root)
{
    tabs = new QStackedWidget;
    tabs->setObjectName(QStringLiteral("Tabs"));
    // The launcher is the layer seen first; the stack stays hidden until a section opens.
    tabs->hide();

    content->add_layer(launcher);
    content->add_layer(tabs);
    // Each slide refers to the content area and its layer, so tear_down() deletes the slides
    // before it lets the widgets go.
    section_slide = new LayerSlide(*content, *tabs, root);
    launcher_slide = new LayerSlide(*content, *launcher, root);
}

// Takes the old tree out of root so that a new view can be built there. Call it once, and do not
// use the view afterwards: the slides are null, and the other pointers name widgets that are about
// to be deleted.
void MainShellView::tear_down()
{
    // Running slides are brought to their end while their layers still exist.
    section_slide->settle();
    launcher_slide->settle();
    delete section_slide;
    delete launcher_slide;
    section_slide = launcher_slide = nullptr;
    // The tiles are children of the old column and go with it; only the lookups are emptied here.
    tiles.clear();
    tile_order.clear();
    // The two widgets leave root at once, but their destruction waits for the event loop, because
    // the rebuild may have been started by a handler of a widget inside them.
    for (QWidget *old : {background, column}) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
}

void MainShellView::fit(const QRect &rect)
{
    background->setGeometry(rect);
    column->setGeometry(rect);
}

void MainShellView::set_section_header(bool open)
{
    back_button->setVisible(open);
    header_info->setVisible(open);
    header->setVisible(open);
}

void MainShellView::clear_pages()
{
    // Removing a page shifts the others down, so index 0 is taken until the stack is empty.
    // removeWidget() does not delete the page, hence the steps below; deleteLater() lets a page
    // finish the event it may be handling.
    while (tabs->count() > 0) {
        QWidget *page = tabs->widget(0);
        tabs->removeWidget(page);
        page->hide();
        page->setParent(nullptr);
        page->deleteLater();
    }
}

// The object name is the key that index_of() searches by, and it replaces a name the page had
// before. Give it without outer spaces: index_of() trims the key it is asked for but not the
// stored name, so a page named " chat" would not be found.
void MainShellView::add_page(QWidget *page, const QString &name)
{
    page->setObjectName(name);
    tabs->addWidget(page);
}

// Returns the page's index in the stack, or -1 when no page has that name. With two pages of one
// name the first wins.
int MainShellView::index_of(const QString &key) const
{
    const QString wanted = key.trimmed();
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->widget(i)->objectName() == wanted)
            return i;
    }
    return -1;
}

// The page comes back without a parent, so the caller has to hand it on, to add_page() for
// example. Equal stretches above and below the label keep it in the middle of the height.
QWidget *MainShellView::placeholder_page(const QString &text)
{
    auto *page = new QWidget;
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *middle = new QVBoxLayout(page);
    middle->setSpacing(UIKit::px(8));
    middle->addStretch(1);
    auto *label = text_label(text, 16, UIKit::MUTED, page);
    label->setObjectName(QStringLiteral("PlaceholderText"));
    label->setAlignment(Qt::AlignCenter);
    middle->addWidget(label);
    middle->addStretch(1);
    return page;
}

// Replaces the tiles and returns the new ones in the order of keys. They are not in the grid yet:
// place_tiles() has to follow, also because the next call here deletes just what it finds in the
// grid. Keys must be distinct, since a repeated one would replace its tile in the map while
// tile_order named it twice.
QList<LauncherTile *> MainShellView::set_tiles(const QStringList &keys, const QString &danger_key)
{
    // Emptied first, so that a lookup by key, such as the badge's, no longer finds a tile that is
    // going away.
    tiles.clear();
    tile_order.clear();
    // This also clears the "no sections" label of an earlier call. The grid's item does not own
    // its widget, so the two are deleted separately: the item now, the widget after the current
    // event.
    while (QLayoutItem *item = tiles_grid->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    QList<LauncherTile *> added;
    if (keys.isEmpty()) {
        auto *empty = text_label(NO_SECTIONS, 14, UIKit::MUTED, tiles_box);
        empty->setObjectName(QStringLiteral("Empty"));
        empty->setAlignment(Qt::AlignCenter);
        // The label is placed right here because it is not in tile_order, so place_tiles() neither
        // moves nor removes it.
        tiles_grid->addWidget(empty, 0, 0);
        return added;
    }
    for (const QString &key : keys) {
        auto *tile = new LauncherTile(key, TabKeys::title_of(key), key == danger_key, tiles_box);
        tiles.insert(key, tile);
        tile_order << key;
        added << tile;
    }
    return added;
}

int MainShellView::columns_that_fit(int wanted, int shell_width) const
{
    // A tile is never narrower than its minimum: columns that would squeeze it below that
    // would push the grid, and the launcher's column with it, under the scroll bar.
    int needed = 0;
    // The columns share the width equally, so the most demanding tile decides for all of them.
    // Without tiles needed stays 0.
    for (const LauncherTile *tile : tiles)
        needed = std::max({needed, tile->width_for_caption(), tile->minimumWidth()});
    const int margins = column->layout()->contentsMargins().left() + column->layout()->contentsMargins().right();
    // The scroll bar's lane is kept whether or not the launcher scrolls now: a tile more, or a
    // card shown below, must not change the columns.
    const int bar = launcher->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
        ? 0
        : launcher->verticalScrollBar()->sizeHint().width();
    // In pixels: a shell of 360 with margins of 12 and 12 and a bar of 6 leaves a grid of 330.
    const int grid = shell_width - margins - bar;
    const int spacing = tiles_grid->horizontalSpacing();
    // The result is at least 1 even for a wanted of 0 or a very narrow shell; place_tiles()
    // divides by it.
    int columns = qMax(1, wanted);
    // Gaps lie only between columns, so there is one fewer than columns. With a grid of 330, a
    // spacing of 8 and tiles that need 110, three columns give (330 - 16) / 3 = 104, too narrow;
    // two give (330 - 8) / 2 = 161, so the answer is 2.
    while (columns > 1 && (grid - (columns - 1) * spacing) / columns < needed)
        --columns;
    return columns;
}

// Lays the existing tiles out again in tile_order, row by row; columns must be at least 1. Safe to
// repeat for a new width, as the tiles themselves are kept with their badges and tooltips.
void MainShellView::place_tiles(int columns)
{
    for (const QString &key : tile_order)
        tiles_grid->removeWidget(tiles.value(key));
    // QGridLayout does not drop columns it once had. After a change from 4 columns to 3, the
    // fourth would keep its stretch and take a share of the width while empty.
    for (int c = 0; c < tiles_grid->columnCount(); ++c)
        tiles_grid->setColumnStretch(c, 0);
    // With 3 columns the tile at index 4 lands in row 1, column 1.
    for (qsizetype i = 0; i < tile_order.size(); ++i)
        tiles_grid->addWidget(tiles.value(tile_order[i]), int(i / columns), int(i % columns));
    // Columns without a tile get the stretch too, so two tiles in three columns keep about a third
    // of the width each instead of half.
    for (int c = 0; c < columns; ++c)
        tiles_grid->setColumnStretch(c, 1);
}
