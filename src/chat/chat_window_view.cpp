/*
 * Builds the chat window's widget trees and hands back plain structs of pointers; no signal is
 * connected here. Each layer is a child of the window, carries a ParentFill and holds one card,
 * whose column takes the rows from top to bottom. Once a widget is in a layout, Qt's parent chain
 * owns it, so the pointers in the structs are for use, not for deleting. Rows that depend on state
 * start hidden, and the stacked message area swaps whole pages. show_notice() refills one of those
 * pages later, even from a button inside the notice it replaces.
 */
#include "chat/chat_window_view.h"

#include "chat/message_list_view.h"
#include "ui/kit_widgets.h"
#include "ui/parent_fill.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    // Left to guess, QLabel would render a title with tags in it as rich text, and its width would
    // no longer match what fit() measures.
    setTextFormat(Qt::PlainText);
    // The horizontal size hint follows the text, so a long title would push the buttons beside it;
    // Ignored lets the layout alone decide the width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::set_full_text(const QString &text)
{
    full_ = text;
    setToolTip(QString());
    fit();
}

// A width of 0 lets the layout squeeze the label below its text; the height is still QLabel's, so
// the line is not clipped.
QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fit();
}

// Always cuts from full_, never from the text on show, so a title gets its end back when the label
// widens. A title 200 pixels wide in a 120 pixel label is cut and goes whole into the tooltip; at
// 200 pixels it fits and the tooltip is emptied. setText() is skipped when nothing differs,
// because it asks for a new layout and this also runs from resizeEvent().
void ElidedLabel::fit()
{
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, width()));
    if (shown != text())
        setText(shown);
    // The whole title stays reachable when it had to be cut.
    setToolTip(shown == full_ ? QString() : full_);
}

ChatBackdrop::ChatBackdrop(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ChatBackdrop"));
}

void ChatBackdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), KitColor::at_opacity(UIKit::BG, 0.88));
}

// QWidget's own handler ignores a press, and Qt then offers it to the parent; accepting it ends
// that here. The release and wheel handlers do the same for their events.
void ChatBackdrop::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void ChatBackdrop::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void ChatBackdrop::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

namespace {

// A plain full-window layer with the card inside its margins.
QWidget *layer(QWidget *window, const QString &name, KitPanel **card_out)
{
    // The layer belongs to the window, and the card, made without a parent, is adopted by the
    // layer when the layout takes it.
    auto *layer = new QWidget(window);
    layer->setObjectName(name);
    new ParentFill(layer);
    auto *outer = new QVBoxLayout(layer);
    const int m = UIKit::px(10);
    outer->setContentsMargins(m, m, m, m);
    KitPanel *card = UIKit::card();
    outer->addWidget(card);
    *card_out = card;
    return layer;
}

// The header's and input row's icon buttons, a little smaller than the kit's, so that the
// title keeps its room on a narrow phone.
KitButton *small_icon(const QString &glyph, const QString &tooltip)
{
    KitButton *button = UIKit::icon_button(glyph, tooltip);
    button->setMinimumSize(UIKit::px(40), UIKit::px(40));
    button->setFixedSize(UIKit::px(40), UIKit::px(40));
    return button;
}

// Gives the same label back, so that a factory call can be wrapped in place.
QLabel *wrapped(QLabel *label)
{
    label->setWordWrap(true);
    return label;
}

} // namespace

namespace ChatWindowView {

// Sibling widgets stack in the order they are created, so the backdrop has to be made before the
// layers that are to lie above it.
QWidget *backdrop(QWidget *window)
{
    auto *backdrop = new ChatBackdrop(window);
    new ParentFill(backdrop);
    return backdrop;
}

ListLayer list_layer(QWidget *window)
{
    ListLayer out;
    KitPanel *card = nullptr;
    out.layer = layer(window, QStringLiteral("ChatListLayer"), &card);
    QWidget *header = UIKit::hbox(8);
    QLabel *title = UIKit::title(QStringLiteral("Чаты"));
    UIKit::box_layout(header)->addWidget(title, 1);
    out.close = UIKit::icon_button(QStringLiteral("✕"), QStringLiteral("Закрыть"));
    out.close->setObjectName(QStringLiteral("ChatListClose"));
    UIKit::box_layout(header)->addWidget(out.close);
    card->column()->addWidget(header);
    // An empty container for the list to be put in; the stretch of 1 below gives it all the height
    // the header leaves.
    out.body = UIKit::vbox(0);
    out.body->setObjectName(QStringLiteral("ChatListBody"));
    out.body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    card->column()->addWidget(out.body, 1);
    return out;
}

// Fills the card in visual order. The presence row, status, guest panel, hint row and typing line
// start hidden; a box layout keeps no room for a hidden widget, so the guest panel and input row
// can trade places without leaving a gap. The conversation itself is only passed on to the message
// list.
ConversationLayer conversation_layer(QWidget *window, const Conversation &conversation)
{
    ConversationLayer out;
    KitPanel *card = nullptr;
    out.layer = layer(window, QStringLiteral("ChatConversationLayer"), &card);
    QVBoxLayout *column = card->column();

    // Header: back, the title over the presence row and the status line, reload, menu.
    QWidget *header = UIKit::hbox(8);
    out.back = small_icon(QStringLiteral("‹"), QStringLiteral("Назад"));
    out.back->setObjectName(QStringLiteral("ChatBack"));
    // Aligned to the top, the buttons stay level with the title when the presence and status lines
    // appear under it.
    UIKit::box_layout(header)->addWidget(out.back, 0, Qt::AlignTop);
    QWidget *titles = UIKit::vbox(2);
    out.title = new ElidedLabel;
    out.title->setObjectName(QStringLiteral("ChatTitle"));
    out.title->setFont(UIKit::bold_font(18));
    UIKit::set_text_color(out.title, UIKit::TEXT);
    UIKit::box_layout(titles)->addWidget(out.title);
    out.presence_row = UIKit::hbox(6);
    out.presence_row->setObjectName(QStringLiteral("ChatPresence"));
    auto *dot = new KitPanel(StyleRef());
    // The style is given as a function, so the colour is read whenever the recipe runs rather than
    // once here. The radius of 4 is half the side of 8 set below, which makes the square a round
    // dot.
    dot->set_style_recipe([] {
        auto style = std::make_shared<StyleBox>();
        style->fill = UIKit::MUTED;
        style->set_radius(4);
        return StyleRef(style);
    });
    dot->setFixedSize(UIKit::px(8), UIKit::px(8));
    UIKit::box_layout(out.presence_row)->addWidget(dot, 0, Qt::AlignVCenter);
    out.presence = UIKit::muted(QString(), 12);
    UIKit::box_layout(out.presence_row)->addWidget(out.presence, 1);
    out.presence_row->hide();
    UIKit::box_layout(titles)->addWidget(out.presence_row);
    out.status = UIKit::muted(QString(), 12);
    out.status->setObjectName(QStringLiteral("ChatStatus"));
    out.status->hide();
    UIKit::box_layout(titles)->addWidget(out.status);
    // The titles take the width the three buttons leave; with the label's Ignored policy this is
    // the room fit() cuts to.
    UIKit::box_layout(header)->addWidget(titles, 1);
    out.reload = UIKit::refresh_button(QStringLiteral("Обновить историю"));
    out.reload->setMinimumSize(UIKit::px(40), UIKit::px(40));
    out.reload->setFixedSize(UIKit::px(40), UIKit::px(40));
    out.reload->setObjectName(QStringLiteral("ChatReload"));
    UIKit::box_layout(header)->addWidget(out.reload, 0, Qt::AlignTop);
    out.menu = small_icon(QStringLiteral("⋮"), QStringLiteral("Действия с чатом"));
    out.menu->setObjectName(QStringLiteral("ChatMenu"));
    UIKit::box_layout(header)->addWidget(out.menu, 0, Qt::AlignTop);
    column->addWidget(header);
    column->addWidget(UIKit::divider());

    // The guest panel.
    out.guest_panel = UIKit::vbox(10);
    out.guest_panel->setObjectName(QStringLiteral("ChatGuestPanel"));
    UIKit::box_layout(out.guest_panel)
        ->addWidget(UIKit::empty_state(QStringLiteral("i"), QStringLiteral("Требуется вход"),
                                       QStringLiteral("Чат доступен только авторизованным ученикам и учителям"),
                                       UIKit::WARNING));
    out.guest_login = UIKit::button(QStringLiteral("Войти"), true);
    out.guest_login->setObjectName(QStringLiteral("ChatGuestLogin"));
    UIKit::box_layout(out.guest_panel)->addWidget(out.guest_login);
    out.guest_panel->hide();
    column->addWidget(out.guest_panel);

    // The hint line.
    out.hint_row = UIKit::hbox(8);
    out.hint_row->setObjectName(QStringLiteral("ChatHint"));
    out.hint_spinner = UIKit::spinner(16);
    // Keeps the spinner beside the first line when the hint wraps over several.
    UIKit::box_layout(out.hint_row)->addWidget(out.hint_spinner, 0, Qt::AlignTop);
    out.hint = wrapped(UIKit::muted(QString(), 13));
    UIKit::box_layout(out.hint_row)->addWidget(out.hint, 1);
    out.hint_row->hide();
    column->addWidget(out.hint_row);

    // The message area: the painted list, a notice, the skeleton of a first page, or nothing.
    out.area = new QStackedWidget;
    out.area->setObjectName(QStringLiteral("ChatMessageArea"));
    out.list = new MessageListView(conversation);
    out.area->addWidget(out.list);
    out.notice = UIKit::scroll();
    out.notice->setObjectName(QStringLiteral("ChatNotice"));
    // Without this the notice would keep its own preferred size instead of following the page's
    // width.
    out.notice->setWidgetResizable(true);
    out.area->addWidget(out.notice);
    out.skeleton = UIKit::vbox(8);
    out.skeleton->setObjectName(QStringLiteral("ChatSkeleton"));
    // Presses pass through the placeholder bars to the stack beneath, as if they were not there.
    out.skeleton->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (int height : {52, 76, 48})
        UIKit::box_layout(out.skeleton)->addWidget(UIKit::skeleton(height));
    UIKit::box_layout(out.skeleton)->addStretch(1);
    out.area->addWidget(out.skeleton);
    // An empty page rather than a hidden area: the stack keeps its height, and the input row stays
    // at the bottom.
    out.blank = new QWidget;
    out.area->addWidget(out.blank);
    column->addWidget(out.area, 1);

    out.typing = UIKit::muted(QString(), 12);
    UIKit::set_text_color(out.typing, UIKit::ACCENT_INFO);
    out.typing->hide();
    column->addWidget(out.typing);

    // The input row: the field over its buttons, so that no caption is cut on a narrow phone at
    // the larger UI scales.
    out.input_row = UIKit::vbox(6);
    out.input_row->setObjectName(QStringLiteral("ChatInputRow"));
    out.field = UIKit::line_edit(QStringLiteral("Сообщение…"));
    out.field->setObjectName(QStringLiteral("ChatInput"));
    UIKit::box_layout(out.input_row)->addWidget(out.field);
    QWidget *buttons = UIKit::hbox(6);
    out.templates = small_icon(QStringLiteral("+"), QStringLiteral("Быстрые шаблоны"));
    out.attach = small_icon(QStringLiteral("📎"), QStringLiteral("Прикрепить фото"));
    // The paper clip's code point, 0x1F4CE, is above 0xFFFF and does not fit one QChar, hence the
    // UCS-4 test. A font without it gets a simpler sign.
    if (!out.attach->fontMetrics().inFontUcs4(0x1F4CE))
        out.attach->setText(QStringLiteral("⎘"));
    out.send = UIKit::button(QStringLiteral("Отправить"), true);
    out.send->setObjectName(QStringLiteral("ChatSend"));
    UIKit::box_layout(buttons)->addWidget(out.templates);
    UIKit::box_layout(buttons)->addWidget(out.attach);
    UIKit::box_layout(buttons)->addStretch(1);
    UIKit::box_layout(buttons)->addWidget(out.send);
    UIKit::box_layout(out.input_row)->addWidget(buttons);
    column->addWidget(out.input_row);
    return out;
}

// Puts new content into the page and returns its empty button column, which the caller fills. The
// returned column lives only until the next call for the same page.
QWidget *show_notice(QScrollArea *page, const QString &glyph, const QString &title, const QString &text,
                     const QColor &color)
{
    QWidget *content = UIKit::vbox(12);
    const int m = UIKit::px(12);
    UIKit::box_layout(content)->setContentsMargins(m, UIKit::px(24), m, m);
    UIKit::box_layout(content)->addWidget(UIKit::empty_state(glyph, title, text, color));
    QWidget *buttons = UIKit::vbox(8);
    UIKit::box_layout(content)->addWidget(buttons);
    UIKit::box_layout(content)->addStretch(1);
    // The previous notice goes after the current event: a button may replace the notice it sits in.
    QWidget *old = page->takeWidget();
    // setWidget() deletes at once whatever widget the area still holds, which is why the old
    // content was taken out first.
    page->setWidget(content);
    // Null for the first notice of a page.
    if (old) {
        // The keys stay in the window when the button that had them goes.
        if (old->isAncestorOf(QApplication::focusWidget()))
            page->setFocus(Qt::OtherFocusReason);
        // Once taken out, the old content has no parent left to free it.
        old->deleteLater();
    }
    return buttons;
}

} // namespace ChatWindowView
