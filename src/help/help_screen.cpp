/*
 * Shows the app's help as a layer that blocks input to what lies beneath it. The constructor
 * builds everything once from HelpScreenContent: a heading, one card per section in a scrolling
 * list, and a close button. The held keys and the button both lead to _close, which announces the
 * closing and then fades the cover out. The shell reaches the screen through the factory that
 * register_screen adds.
 */
#include "help/help_screen.h"

#include "app/screen_registry.h"
#include "help/help_screen_content.h"
#include "main/main_shell.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

const QString HelpScreen::NAME = QStringLiteral("HelpScreen");

namespace {

constexpr int BULLET_WIDTH = 12;

// Returns a layout without a parent; its labels get theirs when section_card adds it to the card's
// column. The bullet has a fixed width and sits at the top, so the wrapped lines of a long point
// stay aligned beside it.
QHBoxLayout *item_row(const QString &text)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(UIKit::px(8));
    QLabel *bullet = UIKit::label(QStringLiteral("•"));
    UIKit::set_text_color(bullet, UIKit::ACCENT_INFO);
    bullet->setFixedWidth(UIKit::px(BULLET_WIDTH));
    layout->addWidget(bullet, 0, Qt::AlignTop);
    QLabel *label = UIKit::wrapped(text);
    layout->addWidget(label, 1);
    return layout;
}

QWidget *section_card(const HelpScreenContent::Section &section, QWidget *parent)
{
    KitPanel *card = UIKit::card();
    card->setParent(parent);
    card->setObjectName(QStringLiteral("HelpSection"));
    QVBoxLayout *column = card->column();
    column->setSpacing(UIKit::px(8));
    column->addWidget(UIKit::section(section.title));
    for (const QString &item : section.items)
        column->addLayout(item_row(item));
    return card;
}

} // namespace

HelpScreen::HelpScreen(QWidget *parent) : Layer(LAYER, parent)
{
    setObjectName(NAME);
    set_input(Input::Block);
    // Captures this, so the handler is good only while the screen exists.
    hold_keys([this] { _close(); });
    UIKit::apply_theme(this);

    const Cover cover = build_cover(QStringLiteral("Help"), DIM_ALPHA, UIKit::px(16));
    root_ = cover.root;
    QWidget *area = cover.area;

    // The cast is unchecked: build_cover has to give the area a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(area->layout());
    column->setSpacing(UIKit::px(12));
    // The heading lies on the black backdrop, not on a card: in the light theme its dark text
    // would not read there, so it is light in both themes.
    QLabel *title = UIKit::wrapped(QStringLiteral("Обучение и помощь"), UIKit::TITLE_FONT_SIZE, true);
    UIKit::set_text_color(title, QColor(0xF4, 0xF4, 0xF6));
    column->addWidget(title);
    QLabel *caption = UIKit::wrapped_muted(QStringLiteral("Все возможности приложения — коротко и по делу."),
                                           UIKit::CAPTION_FONT_SIZE);
    // Replaces the muted colour that wrapped_muted chose, for the same reason as the title's.
    UIKit::set_text_color(caption, QColor(0xB8, 0xB8, 0xC0));
    column->addWidget(caption);

    QScrollArea *scroll = UIKit::scroll();
    scroll->setObjectName(QStringLiteral("HelpScroll"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    auto *list_layout = new QVBoxLayout(list);
    list_layout->setContentsMargins(0, 0, 0, 0);
    list_layout->setSpacing(UIKit::px(10));
    for (const HelpScreenContent::Section &section : HelpScreenContent::sections())
        list_layout->addWidget(section_card(section, list));
    // Without the stretch, a few short cards would be spread over the whole height of the
    // viewport.
    list_layout->addStretch(1);
    scroll->setWidget(list);
    // Only the list takes the spare height and scrolls; the heading and the close button stay in
    // view.
    column->addWidget(scroll, 1);

    KitButton *close = UIKit::button(QStringLiteral("Понятно, закрыть"));
    close->setObjectName(QStringLiteral("HelpCloseButton"));
    column->addWidget(close);
    connect(close, &QPushButton::clicked, this, &HelpScreen::_close);

    UIKit::animate_in(root_);
}

void HelpScreen::register_screen(ScreenRegistry &registry)
{
    // Each call makes a new screen without a parent, so whoever calls the factory has to take it
    // over.
    registry.add(MainShell::HELP_LAYOUT, [](ScreenContext &) -> QWidget * { return new HelpScreen; });
}

int HelpScreen::section_count() const
{
    return int(HelpScreenContent::sections().size());
}

QStringList HelpScreen::all_items() const
{
    return HelpScreenContent::all_items();
}

void HelpScreen::_close()
{
    // The screen is still there during the fade, so a second key or press can arrive; the flag
    // keeps closed() from being emitted twice. It is set before the signal, so a slot that leads
    // back here returns at once.
    if (closing_)
        return;
    closing_ = true;
    // Listeners hear this before the fade starts, while the cover is still visible.
    emit closed();
    fade_out_and_release(root_, FADE_SECONDS);
}
