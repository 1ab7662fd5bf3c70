#include "chat/chat_search_layer.h"

#include "chat/chat_search_model.h"
#include "chat/chat_search_rules.h"
#include "chat/conversation_rules.h"
#include "chat/message_list_view.h"
#include "services/chat_api.h"
#include "ui/kit_widgets.h"
#include "ui/parent_fill.h"
#include "ui/ui_kit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QAbstractTextDocumentLayout>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace Rules = ChatSearchRules;
using ChatRecords::text_of;

namespace {

const char *kMessageId = "search_message_id";

QLabel *plain(const QString &text, int size, const QColor &color, bool bold = false)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(UIKit::font(size, bold));
    UIKit::set_text_color(label, color);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

ChatSearchLayer::ChatSearchLayer(QWidget *window, ChatSearchModel &model) : QWidget(window), model_(model)
{
    setObjectName(NAME);
    new ParentFill(this);
    auto *outer = new QVBoxLayout(this);
    const int m = UIKit::px(10);
    outer->setContentsMargins(m, m, m, m);
    KitPanel *card = UIKit::card();
    outer->addWidget(card);
    QVBoxLayout *column = card->column();

    QWidget *header = UIKit::hbox(8);
    back_ = UIKit::icon_button(QStringLiteral("‹"), QStringLiteral("К диалогу"));
    back_->setObjectName(QStringLiteral("SearchBack"));
    UIKit::box_layout(header)->addWidget(back_);
    UIKit::box_layout(header)->addWidget(UIKit::title(QStringLiteral("Поиск")), 1);
    column->addWidget(header);

    // The field and its clear button, which shows only while there is something to clear, so
    // that the whole placeholder has the field's width on a narrow phone.
    QWidget *search_row = UIKit::hbox(6);
    field_ = UIKit::line_edit(QStringLiteral("Слово или фраза в переписке"));
    field_->setObjectName(QStringLiteral("SearchField"));
    // Smaller than the kit's fields: the whole placeholder fits a narrow phone at the larger
    // UI scales.
    field_->setFont(UIKit::font(12));
    UIKit::box_layout(search_row)->addWidget(field_, 1);
    clear_ = UIKit::icon_button(QStringLiteral("✕"), QStringLiteral("Очистить"));
    clear_->setObjectName(QStringLiteral("SearchClear"));
    clear_->hide();
    UIKit::box_layout(search_row)->addWidget(clear_);
    column->addWidget(search_row);
    status_ = UIKit::wrapped_muted(QString(), 12);
    status_->setObjectName(QStringLiteral("SearchStatus"));
    column->addWidget(status_);
    column->addWidget(UIKit::divider());

    scroll_ = UIKit::scroll();
    scroll_->setObjectName(QStringLiteral("SearchResults"));
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    UIKit::attach_touch_scroll(scroll_);
    content_ = UIKit::vbox(8);
    content_->setObjectName(QStringLiteral("SearchResultsBody"));
    prompt_ =
        UIKit::empty_state(QStringLiteral("⌕"), QStringLiteral("Поиск по переписке"),
                           QStringLiteral("Начните вводить слово — найдём его в загруженных и старых сообщениях"));
    no_match_ = UIKit::empty_state(QStringLiteral("○"), QStringLiteral("Ничего не найдено"),
                                   QStringLiteral("Попробуйте другое слово или загрузите более старые сообщения"));
    UIKit::box_layout(content_)->addWidget(prompt_);
    UIKit::box_layout(content_)->addWidget(no_match_);
    UIKit::box_layout(content_)->addStretch(1);
    scroll_->setWidget(content_);
    column->addWidget(scroll_, 1);
    // Its caption breaks into lines rather than being cut at the larger UI scales.
    more_ = UIKit::tinted_button(Rules::LOAD_MORE_TEXT, UIKit::Tone::Accent);
    more_->setObjectName(QStringLiteral("SearchMore"));
    more_->hide();
    column->addWidget(more_);
    hide();

    connect(back_, &QPushButton::clicked, &model_, &ChatSearchModel::close);
    connect(field_, &QLineEdit::textChanged, &model_, &ChatSearchModel::set_query);
    connect(field_, &QLineEdit::textChanged, clear_,
            [this](const QString &text) { clear_->setVisible(!text.isEmpty()); });
    connect(clear_, &QPushButton::clicked, field_, [this] {
        field_->clear();
        field_->setFocus(Qt::OtherFocusReason);
    });
    connect(field_, &QLineEdit::returnPressed, &model_, [this] { model_.submit(); });
    connect(more_, &QPushButton::clicked, &model_, [this] { model_.load_more(); });
    connect(&model_, &ChatSearchModel::changed, this, &ChatSearchLayer::_sync);
    connect(&model_, &ChatSearchModel::results_changed, this, &ChatSearchLayer::_render);
    connect(&model_, &ChatSearchModel::opened, this, [this] {
        {
            const QSignalBlocker quiet(field_);
            field_->clear();
        }
        clear_->hide();
        _sync();
        raise();
        // The field takes the keys once the layer is on screen.
        QTimer::singleShot(0, field_, [this] {
            if (isVisible())
                field_->setFocus(Qt::OtherFocusReason);
        });
    });
    _render();
}

ChatSearchLayer *ChatSearchLayer::attach(QWidget *window, ChatSearchModel &model, MessageListView *list)
{
    auto *layer = new ChatSearchLayer(window, model);
    QPointer<MessageListView> target(list);
    connect(&model, &ChatSearchModel::reveal_requested, layer, [target](const QString &id, bool) {
        if (target)
            reveal(target, id);
    });
    return layer;
}

void ChatSearchLayer::_sync()
{
    const bool open = model_.is_open();
    if (!open && isVisible()) {
        // The keys go back to the window rather than on to whatever control comes next.
        UIKit::hand_focus_back(this, parentWidget());
    }
    setVisible(open);
    status_->setText(model_.status());
    status_->setVisible(!model_.status().isEmpty());
    more_->setVisible(model_.more_visible());
    more_->setEnabled(model_.more_enabled());
}

QList<QWidget *> ChatSearchLayer::rows() const
{
    QList<QWidget *> out;
    for (const Row &row : rows_) {
        if (!row.card->isHidden())
            out.append(row.card);
    }
    return out;
}

// The cards are kept and filled again, so that a letter typed does not build a hundred anew.
void ChatSearchLayer::_render()
{
    const ChatSearchModel::View view = model_.view();
    prompt_->setVisible(view == ChatSearchModel::View::Prompt);
    no_match_->setVisible(view == ChatSearchModel::View::NoMatch);
    const QList<QJsonObject> none;
    const QList<QJsonObject> &results = view == ChatSearchModel::View::Rows ? model_.results() : none;
    QBoxLayout *box = UIKit::box_layout(content_);
    while (rows_.size() < results.size()) {
        rows_.append(_make_row());
        // After the two notices, before the closing stretch.
        box->insertWidget(int(rows_.size()) + 1, rows_.last().card);
    }
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        Row &row = rows_[i];
        if (i < results.size()) {
            _fill(row, results.at(i), model_.results_query());
            row.card->show();
            continue;
        }
        if (row.card->hasFocus())
            field_->setFocus(Qt::OtherFocusReason);
        row.card->hide();
    }
}

ChatSearchLayer::Row ChatSearchLayer::_make_row()
{
    Row row;
    row.card = UIKit::card();
    row.card->setObjectName(QStringLiteral("SearchResult"));
    row.card->setFocusPolicy(Qt::StrongFocus);
    row.card->setCursor(Qt::PointingHandCursor);
    row.card->installEventFilter(this);
    QWidget *head = UIKit::hbox(8);
    row.who = plain(QString(), 13, UIKit::MUTED, true);
    // A long name breaks into lines rather than pushing the time out or being cut.
    row.who->setWordWrap(true);
    UIKit::box_layout(head)->addWidget(row.who, 1);
    row.time = plain(QString(), 12, UIKit::MUTED);
    UIKit::box_layout(head)->addWidget(row.time);
    row.card->column()->addWidget(head);
    row.snippet = new ChatSearchSnippet(QString());
    row.snippet->setObjectName(QStringLiteral("SearchSnippet"));
    row.snippet->setAttribute(Qt::WA_TransparentForMouseEvents);
    row.card->column()->addWidget(row.snippet);
    return row;
}

void ChatSearchLayer::_fill(Row &row, const QJsonObject &message, const QString &query)
{
    row.card->setProperty(kMessageId, text_of(message.value(QStringLiteral("id"))));
    row.who->setText(Rules::sender_text(message, model_.my_id()));
    UIKit::set_text_color(row.who, ConversationRules::is_own(message, model_.my_id()) ? UIKit::ACCENT : UIKit::MUTED);
    row.time->setText(Rules::time_text(text_of(message.value(QStringLiteral("createdAt")))));
    const QString text = Rules::snippet(text_of(message.value(QStringLiteral("text"))), query);
    row.snippet->set_markup(Rules::highlight(text, query));
}

ChatSearchSnippet::ChatSearchSnippet(const QString &markup, QWidget *parent)
    : QWidget(parent), markup_(markup), doc_(std::make_unique<QTextDocument>())
{
    doc_->setDocumentMargin(0);
    QTextOption option = doc_->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc_->setDefaultTextOption(option);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    _restyle();
}

void ChatSearchSnippet::set_markup(const QString &markup)
{
    if (markup == markup_)
        return;
    markup_ = markup;
    _restyle();
}

void ChatSearchSnippet::_restyle()
{
    doc_->setDefaultFont(UIKit::font(14));
    doc_->setHtml(markup_);
    measured_width_ = -1;
    updateGeometry();
    update();
}

QString ChatSearchSnippet::shown_text() const
{
    return doc_->toPlainText();
}

// Layouts ask again and again for the same width: the text is laid out once per width.
int ChatSearchSnippet::heightForWidth(int width) const
{
    width = std::max(1, width);
    if (width != measured_width_) {
        doc_->setTextWidth(width);
        measured_width_ = width;
        measured_height_ = int(std::ceil(doc_->size().height()));
    }
    return measured_height_;
}

QSize ChatSearchSnippet::sizeHint() const
{
    return QSize(UIKit::px(200), heightForWidth(width() > 0 ? width() : UIKit::px(200)));
}

QSize ChatSearchSnippet::minimumSizeHint() const
{
    return QSize(UIKit::px(40), heightForWidth(width() > 0 ? width() : UIKit::px(200)));
}

void ChatSearchSnippet::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange)
        _restyle();
}

void ChatSearchSnippet::paintEvent(QPaintEvent *)
{
    heightForWidth(width());
    QPainter painter(this);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, UIKit::TEXT);
    doc_->documentLayout()->draw(&painter, context);
}

// A press on a result (the left button down, a touch, or a press key on a focused result)
// jumps to its message.
bool ChatSearchLayer::eventFilter(QObject *watched, QEvent *event)
{
    const QVariant id = watched->property(kMessageId);
    if (!id.isValid())
        return QWidget::eventFilter(watched, event);
    bool press = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        press = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        break;
    case QEvent::TouchBegin:
        press = true;
        break;
    case QEvent::KeyPress:
        press = UIKit::is_press_key(static_cast<QKeyEvent *>(event));
        break;
    default:
        break;
    }
    if (!press)
        return QWidget::eventFilter(watched, event);
    event->accept();
    // After the event: the jump closes the search, which takes this card away.
    QTimer::singleShot(0, &model_, [model = &model_, message = id.toString()] { model->jump_to_message(message); });
    return true;
}

void ChatSearchLayer::keyPressEvent(QKeyEvent *event)
{
    if (UIKit::is_back_key(event)) {
        model_.close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- bringing a message into view --------------------------------------------------------------

namespace {

// Scrolls the row to the middle of the view; false when the list shows no such row.
bool centre(MessageListView *list, const QString &id)
{
    QRect bubble = list->bubble_in_view(id);
    if (bubble.isNull())
        return false;
    QScrollBar *bar = list->verticalScrollBar();
    const int view = list->viewport()->height();
    // Rows come into view with their real heights, which may move the row: it is placed twice.
    for (int pass = 0; pass < 2; ++pass) {
        bar->setValue(bar->value() + bubble.top() - std::max(0, (view - bubble.height()) / 2));
        bubble = list->bubble_in_view(id);
    }
    new ChatRowFlash(list, id);
    return true;
}

} // namespace

void ChatSearchLayer::reveal(MessageListView *list, const QString &message_id)
{
    QPointer<MessageListView> target(list);
    // One frame first: the pages a jump loaded have their places only once the view keeping of
    // those pages and the pending layout have run.
    QTimer::singleShot(0, list, [target, message_id] {
        if (!target || centre(target, message_id))
            return;
        target->render();
        QTimer::singleShot(0, target, [target, message_id] {
            if (target)
                centre(target, message_id);
        });
    });
}

ChatRowFlash::ChatRowFlash(MessageListView *list, const QString &message_id)
    : QWidget(list->viewport()), list_(list), id_(message_id), fade_(new QVariantAnimation(this))
{
    setObjectName(NAME);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // One flash per list: a new jump replaces the one still fading.
    for (ChatRowFlash *other : list->viewport()->findChildren<ChatRowFlash *>(NAME, Qt::FindDirectChildrenOnly)) {
        if (other != this)
            other->deleteLater();
    }
    fade_->setStartValue(1.0);
    fade_->setEndValue(0.0);
    fade_->setDuration(DURATION_MS);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        strength_ = value.toDouble();
        _follow();
    });
    connect(fade_, &QVariantAnimation::finished, this, &QObject::deleteLater);
    _follow();
    show();
    fade_->start();
}

void ChatRowFlash::_follow()
{
    if (!list_)
        return;
    const QRect bubble = list_->bubble_in_view(id_);
    setVisible(!bubble.isNull());
    setGeometry(bubble);
    update();
}

void ChatRowFlash::paintEvent(QPaintEvent *)
{
    // The colours underneath multiplied by red 1.0, green 0.82, blue 0.55 at the start, by
    // white (no change) at the end.
    const auto channel = [this](double factor) { return int(std::lround(255 * (1.0 - (1.0 - factor) * strength_))); };
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    QPainterPath path;
    const qreal radius = UIKit::px(12);
    path.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(path, QColor(channel(1.0), channel(0.82), channel(0.55)));
}
