/*
 * Paints the message rows of the history viewer and builds the widgets of the history layer and of
 * the selection bar. HistoryRowsView reads its messages straight from the ChatHistoryModel it was
 * given. There measure works out how tall a row is and paint_row draws the same blocks in the same
 * order, so the two must change together. Both take fonts and distances from one shared Metrics
 * record and the quote from quote_line. The two builders create, name and arrange widgets and
 * return pointers to them; both results start hidden.
 */
#include "chat/chat_history_view.h"

#include "chat/chat_history_model.h"
#include "chat/chat_history_rules.h"
#include "chat/conversation_rules.h"
#include "ui/kit_widgets.h"
#include "ui/parent_fill.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>

namespace {

struct Metrics {
    double scale = -1;
    QFont head;
    QFont small;
    QFont body;
    int head_h = 0;
    int small_h = 0;
    int pad = 0;
    int gap = 0;
    int actions_w = 0;
};

// One record serves all rows and is refilled only when the scale factor changes; the starting
// scale of -1 makes the first call fill it. Callers hold a reference to that same record, so a
// refill changes what they see.
const Metrics &metrics()
{
    static Metrics m;
    if (m.scale == UIKit::scale_factor())
        return m;
    m.scale = UIKit::scale_factor();
    m.head = UIKit::bold_font(13);
    m.small = UIKit::font(12);
    m.body = UIKit::font(14);
    m.head_h = QFontMetrics(m.head).height();
    m.small_h = QFontMetrics(m.small).height();
    m.pad = UIKit::px(12);
    m.gap = UIKit::px(4);
    m.actions_w = UIKit::px(28);
    return m;
}

// A quote carried in the message wins; without one the original is looked up in the model by
// replyToId. Empty means no quote: the message is deleted, is no reply, or its original was not
// found. A row's height can therefore change when the model's messages do.
QString quote_line(const QJsonObject &message, const ChatHistoryModel &model, const QString &my_id)
{
    if (ConversationRules::is_deleted(message))
        return {};
    QJsonObject quote = message.value(QStringLiteral("replyTo")).toObject();
    if (quote.isEmpty()) {
        const QJsonObject *held = model.find(message.value(QStringLiteral("replyToId")).toString().trimmed());
        if (held)
            quote = ConversationRules::quote_snapshot(*held);
    }
    if (quote.isEmpty())
        return {};
    // Both values go into one arg call, so a "%2" typed in a name stays as it is; chained calls
    // would replace it.
    return QStringLiteral("↪ %1: %2")
        .arg(ConversationRules::quote_author(quote, my_id), ConversationRules::quote_body(quote));
}

// Two lines at most, the second cut with an ellipsis.
QString two_lines(const QString &text, const QFont &font, int width)
{
    const QFontMetrics fm(font);
    if (fm.horizontalAdvance(text) <= width)
        return text;
    // Wrapping at a word leaves part of the first line unused, so the limit is two widths less two
    // average characters. With a width of 300 and an average character of 7 the text is cut at 600
    // - 14 = 586.
    return fm.elidedText(text, Qt::ElideRight, 2 * width - fm.averageCharWidth() * 2);
}

int body_height(const QString &text, int width)
{
    // The 1 << 20 high rectangle leaves the height open, so wrapping alone decides it; a width of
    // zero or less counts as 1.
    return QFontMetrics(metrics().body)
        .boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap, text)
        .height();
}

} // namespace

// Keeps a reference to the model, not a copy, so the model has to outlive this widget.
HistoryRowsView::HistoryRowsView(const ChatHistoryModel &model, TapPress *press, QWidget *parent)
    : PaintedRows(press, parent), model_(model)
{
    setObjectName(QStringLiteral("HistoryRows"));
    // A tap anywhere on a row, or Enter on the current one, opens what "⋮" stands for.
    setToolTip(QStringLiteral("Действия с сообщением"));
}

int HistoryRowsView::count() const
{
    return int(model_.messages().size());
}

QString HistoryRowsView::key_of(int index) const
{
    return model_.messages().at(index).value(QStringLiteral("id")).toString();
}

// Adds up the blocks paint_row steps through, then the gap between rows. With padding of 12 and an
// actions column of 28, a width of 360 leaves 360 - 24 - 28 = 308 for the text, and the body wraps
// to that.
int HistoryRowsView::measure(int index, int width) const
{
    const Metrics &m = metrics();
    const QJsonObject &message = model_.messages().at(index);
    const int text_w = width - 2 * m.pad - m.actions_w;
    int height = m.pad + m.head_h + m.gap;
    // A quote takes two small lines even when it fits on one; paint_row moves down by the same
    // amount.
    if (!quote_line(message, model_, my_id_).isEmpty())
        height += 2 * m.small_h + m.gap;
    height += body_height(ChatHistoryRules::body_text(message), text_w);
    return height + m.pad + int(UIKit::px(PaintedRows::ROW_GAP));
}

void HistoryRowsView::paint_row(QPainter &painter, int index, const QRect &card) const
{
    const Metrics &m = metrics();
    const QJsonObject &message = model_.messages().at(index);
    const int left = card.left() + m.pad;
    const int text_w = card.width() - 2 * m.pad - m.actions_w;
    int y = card.top() + m.pad;

    const QString sender = ChatHistoryRules::sender_text(message, my_id_);
    const bool own = ConversationRules::is_own(message, my_id_);
    const QString time = ChatHistoryRules::time_text(message.value(QStringLiteral("createdAt")).toString());
    painter.setFont(m.small);
    const int time_w = QFontMetrics(m.small).horizontalAdvance(time);
    painter.setPen(UIKit::MUTED);
    painter.drawText(QRect(left + text_w - time_w, y, time_w, m.head_h), Qt::AlignRight | Qt::AlignVCenter, time);
    painter.setFont(m.head);
    painter.setPen(own ? UIKit::ACCENT : UIKit::TEXT);
    // The time keeps its full width and the name gets the rest: with 300 for the text, a time of
    // 70 and a gap of 4, the name is cut at 300 - 70 - 8 = 222.
    const int name_w = std::max(0, text_w - time_w - m.gap * 2);
    painter.drawText(QRect(left, y, name_w, m.head_h), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(m.head).elidedText(sender, Qt::ElideRight, name_w));
    y += m.head_h + m.gap;

    const QString quote = quote_line(message, model_, my_id_);
    if (!quote.isEmpty()) {
        painter.setFont(m.small);
        painter.setPen(UIKit::MUTED);
        painter.drawText(QRect(left, y, text_w, 2 * m.small_h), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                         two_lines(quote, m.small, text_w));
        y += 2 * m.small_h + m.gap;
    }

    const QString body = ChatHistoryRules::body_text(message);
    painter.setFont(m.body);
    painter.setPen(ConversationRules::is_deleted(message) ? UIKit::MUTED : UIKit::TEXT);
    painter.drawText(QRect(left, y, text_w, body_height(body, text_w)), Qt::TextWordWrap | Qt::AlignLeft, body);

    painter.setFont(UIKit::bold_font(18));
    painter.setPen(UIKit::MUTED);
    painter.drawText(
        QRect(card.right() - m.pad - m.actions_w, card.top(), m.actions_w + m.pad / 2, m.head_h + 2 * m.pad),
        Qt::AlignCenter, QStringLiteral("⋮"));
}

namespace ChatHistoryView {

// Adding a piece to a layout or to the scroll area gives it its parent, so the tree belongs to the
// layer and is deleted with it.
HistoryLayer history_layer(QWidget *window, const ChatHistoryModel &model, TapPress *press)
{
    HistoryLayer out;
    out.layer = new QWidget(window);
    out.layer->setObjectName(QStringLiteral("HistoryLayer"));
    new ParentFill(out.layer);
    auto *outer = new QVBoxLayout(out.layer);
    const int margin = UIKit::px(10);
    outer->setContentsMargins(margin, margin, margin, margin);
    KitPanel *card = UIKit::card();
    outer->addWidget(card);
    QVBoxLayout *column = card->column();

    QWidget *header = UIKit::hbox(8);
    out.back = UIKit::icon_button(QStringLiteral("‹"), QStringLiteral("К диалогу"));
    out.back->setObjectName(QStringLiteral("HistoryBack"));
    UIKit::box_layout(header)->addWidget(out.back, 0, Qt::AlignTop);
    QLabel *title = UIKit::title(ChatHistoryModel::TITLE);
    title->setWordWrap(true);
    UIKit::box_layout(header)->addWidget(title, 1);
    column->addWidget(header);

    QWidget *status_row = UIKit::hbox(8);
    out.spinner = UIKit::spinner(16);
    UIKit::box_layout(status_row)->addWidget(out.spinner, 0, Qt::AlignTop);
    out.status = UIKit::muted(QString(), 13);
    out.status->setObjectName(QStringLiteral("HistoryStatus"));
    // Plain text, so angle brackets in a status show as typed and not as markup.
    out.status->setTextFormat(Qt::PlainText);
    out.status->setWordWrap(true);
    UIKit::box_layout(status_row)->addWidget(out.status, 1);
    column->addWidget(status_row);

    QWidget *buttons = UIKit::hbox(8);
    out.older = UIKit::button(ConversationRules::LOAD_OLDER_TEXT);
    out.older->setObjectName(QStringLiteral("HistoryOlder"));
    out.all = UIKit::button(QStringLiteral("Загрузить всё"));
    out.all->setObjectName(QStringLiteral("HistoryAll"));
    out.older->hide();
    out.all->hide();
    UIKit::box_layout(buttons)->addWidget(out.older, 1);
    UIKit::box_layout(buttons)->addWidget(out.all, 1);
    column->addWidget(buttons);
    column->addWidget(UIKit::divider());

    out.scroll = UIKit::scroll();
    out.scroll->setObjectName(QStringLiteral("HistoryScroll"));
    out.scroll->setWidgetResizable(true);
    QWidget *content = UIKit::vbox(8);
    out.skeleton = UIKit::skeleton_list(4, 56);
    UIKit::box_layout(content)->addWidget(out.skeleton);
    out.empty = UIKit::empty_state(QStringLiteral("○"), QStringLiteral("История пуста"),
                                   QStringLiteral("В этом чате пока нет сообщений"), UIKit::MUTED);
    UIKit::box_layout(content)->addWidget(out.empty);
    out.rows = new HistoryRowsView(model, press);
    UIKit::box_layout(content)->addWidget(out.rows);
    // Takes up the spare height, so a short history stays at the top.
    UIKit::box_layout(content)->addStretch(1);
    out.scroll->setWidget(content);
    column->addWidget(out.scroll, 1);
    out.layer->hide();
    return out;
}

// No parent is passed in, so the caller has to put the bar into a layout of its own. Deletion
// starts disabled to match the count of 0.
SelectionBar selection_bar()
{
    SelectionBar out;
    // The delete button on a row of its own: beside the others a narrow phone at the larger
    // scales cuts a caption.
    out.bar = UIKit::vbox(6);
    out.bar->setObjectName(QStringLiteral("ChatSelectionBar"));
    QWidget *top = UIKit::hbox(8);
    out.count = UIKit::label(QStringLiteral("Выбрано: 0"));
    out.count->setTextFormat(Qt::PlainText);
    out.count->setObjectName(QStringLiteral("ChatSelectionCount"));
    UIKit::box_layout(top)->addWidget(out.count, 1);
    out.cancel = UIKit::button(QStringLiteral("Отменить"));
    out.cancel->setObjectName(QStringLiteral("ChatSelectionCancel"));
    UIKit::box_layout(top)->addWidget(out.cancel);
    UIKit::box_layout(out.bar)->addWidget(top);
    out.delete_selected = UIKit::tinted_button(QStringLiteral("Удалить выбранные"), UIKit::Tone::Danger);
    out.delete_selected->setObjectName(QStringLiteral("ChatSelectionDelete"));
    out.delete_selected->setEnabled(false);
    UIKit::box_layout(out.bar)->addWidget(out.delete_selected);
    out.bar->hide();
    return out;
}

} // namespace ChatHistoryView
