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

    field_ = UIKit::line_edit(QStringLiteral("Слово или фраза в переписке"));
    field_->setObjectName(QStringLiteral("SearchField"));
    field_->setClearButtonEnabled(true);
    column->addWidget(field_);
    status_ = UIKit::wrapped_muted(QString(), 12);
    status_->setObjectName(QStringLiteral("SearchStatus"));
    column->addWidget(status_);
    column->addWidget(UIKit::divider());

    scroll_ = UIKit::scroll();
    scroll_->setObjectName(QStringLiteral("SearchResults"));
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    UIKit::attach_touch_scroll(scroll_);
    column->addWidget(scroll_, 1);
    // Its caption breaks into lines rather than being cut at the larger UI scales.
    more_ = UIKit::tinted_button(Rules::LOAD_MORE_TEXT, UIKit::Tone::Accent);
    more_->setObjectName(QStringLiteral("SearchMore"));
    more_->hide();
    column->addWidget(more_);
    hide();

    connect(back_, &QPushButton::clicked, &model_, &ChatSearchModel::close);
    connect(field_, &QLineEdit::textChanged, &model_, &ChatSearchModel::set_query);
    connect(field_, &QLineEdit::returnPressed, &model_, [this] { model_.submit(); });
    connect(more_, &QPushButton::clicked, &model_, [this] { model_.load_more(); });
    connect(&model_, &ChatSearchModel::changed, this, &ChatSearchLayer::_sync);
    connect(&model_, &ChatSearchModel::results_changed, this, &ChatSearchLayer::_render);
    connect(&model_, &ChatSearchModel::opened, this, [this] {
        {
            const QSignalBlocker quiet(field_);
            field_->clear();
        }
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
    for (QWidget *child : content_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->property(kMessageId).isValid())
            out.append(child);
    }
    return out;
}

void ChatSearchLayer::_render()
{
    content_ = UIKit::vbox(8);
    content_->setObjectName(QStringLiteral("SearchResultsBody"));
    QBoxLayout *box = UIKit::box_layout(content_);
    switch (model_.view()) {
    case ChatSearchModel::View::Prompt:
        box->addWidget(
            UIKit::empty_state(QStringLiteral("⌕"), QStringLiteral("Поиск по переписке"),
                               QStringLiteral("Начните вводить слово — найдём его в загруженных и старых сообщениях")));
        break;
    case ChatSearchModel::View::NoMatch:
        box->addWidget(
            UIKit::empty_state(QStringLiteral("○"), QStringLiteral("Ничего не найдено"),
                               QStringLiteral("Попробуйте другое слово или загрузите более старые сообщения")));
        break;
    case ChatSearchModel::View::Rows:
        for (const QJsonObject &message : model_.results())
            box->addWidget(_row(message, model_.results_query()));
        break;
    }
    box->addStretch(1);
    QWidget *old = scroll_->takeWidget();
    scroll_->setWidget(content_);
    if (old) {
        if (old->isAncestorOf(QApplication::focusWidget()))
            field_->setFocus(Qt::OtherFocusReason);
        old->deleteLater();
    }
}

QWidget *ChatSearchLayer::_row(const QJsonObject &message, const QString &query)
{
    KitPanel *card = UIKit::card();
    card->setObjectName(QStringLiteral("SearchResult"));
    card->setProperty(kMessageId, text_of(message.value(QStringLiteral("id"))));
    card->setFocusPolicy(Qt::StrongFocus);
    card->setCursor(Qt::PointingHandCursor);
    card->installEventFilter(this);
    QWidget *head = UIKit::hbox(8);
    const QString sender = Rules::sender_text(message, model_.my_id());
    QLabel *who =
        plain(sender, 13, ConversationRules::is_own(message, model_.my_id()) ? UIKit::ACCENT : UIKit::MUTED, true);
    // A long name breaks into lines rather than pushing the time out or being cut.
    who->setWordWrap(true);
    UIKit::box_layout(head)->addWidget(who, 1);
    UIKit::box_layout(head)->addWidget(
        plain(Rules::time_text(text_of(message.value(QStringLiteral("createdAt")))), 12, UIKit::MUTED));
    card->column()->addWidget(head);
    const QString text = Rules::snippet(text_of(message.value(QStringLiteral("text"))), query);
    auto *snippet = new ChatSearchSnippet(Rules::highlight(text, query));
    snippet->setObjectName(QStringLiteral("SearchSnippet"));
    snippet->setAttribute(Qt::WA_TransparentForMouseEvents);
    card->column()->addWidget(snippet);
    return card;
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

void ChatSearchSnippet::_restyle()
{
    doc_->setDefaultFont(UIKit::font(14));
    doc_->setHtml(markup_);
    updateGeometry();
    update();
}

QString ChatSearchSnippet::shown_text() const
{
    return doc_->toPlainText();
}

int ChatSearchSnippet::heightForWidth(int width) const
{
    doc_->setTextWidth(std::max(1, width));
    return int(std::ceil(doc_->size().height()));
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
    doc_->setTextWidth(width());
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
