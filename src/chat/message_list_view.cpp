/*
 * Draws the conversation as a scrolling column of rows it paints itself, with no widget per
 * message. render, append and refresh_row bring rows_ in line with the conversation; _relayout
 * turns row heights into tops_, and _update_range turns their sum into the scroll range. Measuring
 * is lazy: a row counts with an estimate until _settle, an anchor or a look-up by point or id
 * measures it at width_. Rows, tops_ and hit tests share one coordinate, which starts below the
 * header, so the view's position is header plus top minus scroll value.
 */
#include "chat/message_list_view.h"

#include "chat/conversation.h"
#include "chat/conversation_rules.h"
#include "ui/kit_scroll_bar.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QHash>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QScroller>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <unordered_map>

namespace {

// Documents of the rows in and near the view; a row further away keeps only its measures.
constexpr int DOCUMENTS_KEPT = 160;

// Lets std::unordered_map key on QString through Qt's own hash.
struct IdHash {
    size_t operator()(const QString &id) const { return qHash(id); }
};

} // namespace

// The conversation is held by reference, not copied, so it must outlive the view.
MessageListView::MessageListView(const Conversation &conversation, QWidget *parent)
    : QAbstractScrollArea(parent),
      conversation_(conversation),
      documents_(DOCUMENTS_KEPT),
      older_(UIKit::button(ConversationRules::LOAD_OLDER_TEXT))
{
    setObjectName(QStringLiteral("MessageList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always there, so that its coming and going never changes the width the rows are laid
    // out at.
    setVerticalScrollBar(new KitScrollBar(Qt::Vertical));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAutoFillBackground(false);
    // Move events are wanted with no button down as well, for the hand cursor over links.
    viewport()->setMouseTracking(true);
    setAutoFillBackground(false);
    // As a child of the viewport the button does not travel with the painted rows; _place_header
    // moves it on each scroll.
    older_->setParent(viewport());
    older_->setObjectName(QStringLiteral("LoadOlderButton"));
    older_->hide();
    connect(older_, &QPushButton::clicked, this, &MessageListView::load_older_requested);
    QScroller::grabGesture(viewport(), QScroller::TouchGesture);
    // tops_ holds one entry more than rows_: the top of each row, then the end of the last.
    // content_height reads the last entry, so the list must not be empty even with no rows.
    tops_.push_back(0);
    look_ = MessageRowLook::current();
}

MessageListView::~MessageListView() = default;

std::unique_ptr<MessageRow> MessageListView::_make_row(const QJsonObject &message) const
{
    auto row = std::make_unique<MessageRow>(message, my_id_, conversation_.quote_for(message));
    // The stamp that render later compares to tell whether this row still matches its message.
    row->set_revision(conversation_.revision_of(row->id()));
    return row;
}

bool MessageListView::_has_quote(const QJsonObject &message)
{
    return message.contains(QStringLiteral("replyTo")) || message.contains(QStringLiteral("replyToId"));
}

int MessageListView::_header_height() const
{
    // isVisibleTo answers for the button's own state, so the height is right even while the whole
    // list is still hidden. With the button there is a gap above and below it.
    return older_->isVisibleTo(viewport()) ? older_->sizeHint().height() + 2 * look_.gap : look_.gap;
}

int MessageListView::content_height() const
{
    return _header_height() + tops_.back();
}

QString MessageListView::row_id(int index) const
{
    return index >= 0 && index < row_count() ? rows_[size_t(index)]->id() : QString();
}

int MessageListView::_index_of(const QString &id) const
{
    if (id.isEmpty())
        return -1;
    // The table counts as current while its size equals the row count. A change that keeps the
    // count but alters ids or their order must therefore clear it, as render does; refresh_row
    // need not, since it puts the same id at the same place.
    if (index_.size() != row_count()) {
        index_.clear();
        index_.reserve(row_count());
        for (int i = 0; i < row_count(); ++i)
            index_.insert(rows_[size_t(i)]->id(), i);
    }
    return index_.value(id, -1);
}

void MessageListView::clear()
{
    // Documents are keyed by row address, so they go before the rows do.
    documents_.clear();
    rows_.clear();
    index_.clear();
    tops_.assign(1, 0);
    older_->hide();
    _relayout();
}

void MessageListView::render()
{
    look_ = MessageRowLook::current();
    // The look was just replaced as a whole, so the photo source has to be put back into it.
    look_.photo = photo_source_;
    // Rows are built with the user's id in them, so none can be kept when it changes.
    if (my_id_ != conversation_.my_id()) {
        clear();
        my_id_ = conversation_.my_id();
    }
    // Rows whose message and quote are as they were are kept with their measures. The rows
    // held before come in their old order (a page only puts new ones among them), so each is
    // looked for first where the last one was found; a table of them is made only when a row
    // is not there.
    std::vector<std::unique_ptr<MessageRow>> old = std::move(rows_);
    std::unordered_map<QString, size_t, IdHash> old_at;
    // Old rows A, B, C and a new list X, A, B, C: X is newer than the last render and is not
    // searched for, then A, B and C are each found at `next`. Had B been removed, `next` would
    // stay on B, and C and what follows would come through the table.
    size_t next = 0;
    const auto find_old = [&](const QString &id) -> std::unique_ptr<MessageRow> * {
        while (next < old.size() && !old[next])
            ++next;
        if (next < old.size() && old[next]->id() == id)
            return &old[next++];
        if (old_at.empty()) {
            for (size_t i = 0; i < old.size(); ++i) {
                if (old[i])
                    old_at.emplace(old[i]->id(), i);
            }
        }
        const auto it = old_at.find(id);
        // A slot already handed over is null, so the same id cannot be given the same row twice.
        return it != old_at.end() && old[it->second] ? &old[it->second] : nullptr;
    };
    rows_.clear();
    index_.clear();
    rows_.reserve(size_t(conversation_.size()));
    for (const QJsonObject &message : conversation_.messages()) {
        const QString id = message.value(QStringLiteral("id")).toString();
        const quint64 revision = conversation_.revision_of(id);
        // Added or changed since the last render: built anew, nothing to look for.
        std::unique_ptr<MessageRow> *kept = revision > rendered_revision_ ? nullptr : find_old(id);
        // A row is kept while its message is at the revision it was built from and its quote
        // (taken from another message) reads the same.
        if (kept && (*kept)->revision() == revision &&
            (!_has_quote(message) || (*kept)->quote() == conversation_.quote_for(message))) {
            rows_.push_back(std::move(*kept));
            continue;
        }
        rows_.push_back(_make_row(message));
    }
    // What is left was removed or replaced. Its documents are dropped while the rows still exist:
    // once freed, an address may be used again by a new row, which would then be given a
    // stranger's document.
    for (const std::unique_ptr<MessageRow> &row : old) {
        if (row)
            _forget_document(row.get());
    }
    rendered_revision_ = conversation_.revision();
    older_->setVisible(conversation_.has_more());
    // Only the rows in view are measured now, and only once the list has its real width; the
    // others keep an estimate until they come into view (or an anchor needs them).
    _relayout();
    // A hidden list may not have its real width yet; showEvent settles it then.
    if (isVisible())
        _settle();
}

void MessageListView::append(const QJsonObject &message)
{
    rows_.push_back(_make_row(message));
    // The table is extended only if it was complete before this row; otherwise it stays short and
    // the next look-up builds it again.
    if (index_.size() == row_count() - 1)
        index_.insert(rows_.back()->id(), row_count() - 1);
    _measure(row_count() - 1);
    // Only one top is new, so the cost does not grow with the list as a full _relayout would.
    tops_.push_back(tops_.back() + rows_.back()->height());
    _update_range();
}

void MessageListView::refresh_row(const QString &id)
{
    const int at = _index_of(id);
    const int held = conversation_.index_of(id);
    // The row or its message is missing, so the two lists have drifted apart and a full render
    // brings them together.
    if (at < 0 || held < 0) {
        render();
        return;
    }
    // Must come before the row is replaced, because its address is the document's key.
    _forget_document(rows_[size_t(at)].get());
    rows_[size_t(at)] = _make_row(conversation_.messages().at(held));
    _measure(at);
    for (int i = at; i < row_count(); ++i)
        tops_[size_t(i) + 1] = tops_[size_t(i)] + rows_[size_t(i)]->height();
    _relayout();
}

void MessageListView::update_mark(const QString &id)
{
    const int at = _index_of(id);
    if (at < 0)
        return;
    // From list to viewport coordinates: with a header of 10, a top of 500 and a scroll value of
    // 300, the row is repainted from 210. Nothing is rebuilt, since paintEvent asks the
    // conversation for the mark each time.
    const int top = _header_height() + tops_[size_t(at)] - verticalScrollBar()->value();
    viewport()->update(0, top, viewport()->width(), rows_[size_t(at)]->height());
}

// --- measuring -----------------------------------------------------------------------------

QTextDocument *MessageListView::_document(int index)
{
    const MessageRow *row = rows_[size_t(index)].get();
    if (!row->has_text())
        return nullptr;
    if (QTextDocument *doc = documents_.object(row))
        return doc;
    auto made = row->make_document(look_);
    QTextDocument *doc = made.release();
    // The cache owns the document from here and may drop it as others come in, so callers use the
    // pointer at once and do not store it.
    documents_.insert(row, doc);
    return doc;
}

void MessageListView::_forget_document(const MessageRow *row)
{
    documents_.remove(row);
}

void MessageListView::_measure(int index)
{
    MessageRow &row = *rows_[size_t(index)];
    // Costs nothing when the row is already measured at this width, so callers need not check
    // first. Only the row itself changes; bringing tops_ up to date is left to the caller.
    if (width_ <= 0 || row.measured_at(width_))
        return;
    row.measure(width_, look_, _document(index));
    ++measures_;
}

// The tops of the rows from their heights (an estimate for a row not measured at this width),
// then the scroll bar's range.
void MessageListView::_relayout()
{
    tops_.resize(rows_.size() + 1);
    tops_[0] = 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const MessageRow &row = *rows_[i];
        // Heights 40 and 60 give tops 0, 40, 100.
        tops_[i + 1] = tops_[i] + (row.measured_at(width_) ? row.height() : row.estimate(look_));
    }
    _update_range();
}

void MessageListView::_update_range()
{
    QScrollBar *bar = verticalScrollBar();
    // Content of 1000 in a view of 600 scrolls from 0 to 400; shorter content gives 0. If the new
    // range clamps the value, Qt calls scrollContentsBy, which runs _settle and may come back
    // here. That ends, because _settle lays out again only after measuring a row, and a row is
    // measured once per width.
    bar->setRange(0, std::max(0, content_height() - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(UIKit::px(40));
    _place_header();
    viewport()->update();
}

// Measures the rows in view that a new width left unmeasured. The first row in view keeps its
// top, so the view does not move.
void MessageListView::_settle()
{
    if (width_ <= 0 || rows_.empty())
        return;
    const int top = verticalScrollBar()->value() - _header_height();
    const int bottom = top + viewport()->height();
    bool changed = false;
    // The condition reads tops_ afresh on each turn, since measuring a row moves those below it.
    for (int i = std::max(0, _row_at(top)); i < row_count() && tops_[size_t(i)] < bottom; ++i) {
        if (rows_[size_t(i)]->measured_at(width_))
            continue;
        _measure(i);
        changed = true;
        // Corrected at once, not after the loop: with the view ending at 600, a row at 100
        // estimated at 500 may measure 40, which brings the next row up from 600 to 140 and into
        // view.
        for (int j = i; j < row_count(); ++j)
            tops_[size_t(j) + 1] = tops_[size_t(j)] +
                (rows_[size_t(j)]->measured_at(width_) ? rows_[size_t(j)]->height()
                                                       : rows_[size_t(j)]->estimate(look_));
    }
    if (changed)
        _relayout();
}

int MessageListView::_row_at(int y) const
{
    // With tops 0, 40, 100, y of 39 gives row 0 and 40 gives row 1. A y above the rows gives -1
    // and one at or past the end gives the row count, so callers check both ends.
    const auto it = std::upper_bound(tops_.begin(), tops_.end(), y);
    return int(it - tops_.begin()) - 1;
}

void MessageListView::_place_header()
{
    if (!older_->isVisibleTo(viewport()))
        return;
    const int h = older_->sizeHint().height();
    older_->setGeometry(look_.side, look_.gap - verticalScrollBar()->value(), viewport()->width() - 2 * look_.side, h);
}

// --- scrolling -----------------------------------------------------------------------------

void MessageListView::scroll_to_bottom()
{
    // Waits for the next turn of the event loop, so changes made in the current one are taken in.
    // With `this` as context, the call is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Everything at the end is measured before the end is known.
        width_ = viewport()->width();
        int filled = 0;
        // Goes upwards from the last row until one view's height is filled. Were these rows still
        // estimates, measuring them during the scroll would move the end away again.
        for (int i = row_count() - 1; i >= 0 && filled < viewport()->height(); --i) {
            _measure(i);
            filled += rows_[size_t(i)]->height();
        }
        _relayout();
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    });
}

// The anchor is the first row in view and how far its top lies from the view's top. Heights
// of rows that were only estimated may come out different once the page is measured, so the
// row is found again rather than the growth of the whole list added.
void MessageListView::note_anchor()
{
    // Call before the list changes, and restore_anchor after it. With a value of 300, a header of
    // 10 and a row top of 250 the offset is -40: the row began 40 above the view.
    const int value = verticalScrollBar()->value();
    const int at = std::max(0, _row_at(value - _header_height()));
    anchor_id_ = row_id(at);
    anchor_offset_ = at < row_count() ? _header_height() + tops_[size_t(at)] - value : 0;
}

void MessageListView::restore_anchor()
{
    const int at = _index_of(anchor_id_);
    // An anchor serves once; a second restore finds an empty id and does nothing.
    anchor_id_.clear();
    if (at < 0)
        return;
    // Each row above adds to the anchor's top, so they are measured too; an estimate corrected
    // later would shift the anchor.
    for (int i = 0; i <= at; ++i)
        _measure(i);
    _relayout();
    // The reverse of note_anchor: if older messages push that row's top from 250 to 1250, the
    // value becomes 10 + 1250 + 40 = 1300 and the row looks unmoved.
    verticalScrollBar()->setValue(std::max(0, _header_height() + tops_[size_t(at)] - anchor_offset_));
}

QRect MessageListView::bubble_in_view(const QString &id)
{
    const int at = _index_of(id);
    if (at < 0)
        return {};
    // The rectangle comes from the row's measures. The row's own top depends only on the rows
    // above it, so measuring it here does not disturb the sum below.
    _measure(at);
    const int top = _header_height() + tops_[size_t(at)] - verticalScrollBar()->value();
    return rows_[size_t(at)]->bubble_rect().translated(0, top);
}

QRect MessageListView::text_in_view(const QString &id)
{
    const int at = _index_of(id);
    if (at < 0)
        return {};
    _measure(at);
    const int top = _header_height() + tops_[size_t(at)] - verticalScrollBar()->value();
    return rows_[size_t(at)]->text_rect().translated(0, top);
}

QString MessageListView::link_at(const QPoint &point)
{
    const int y = point.y() + verticalScrollBar()->value() - _header_height();
    const int at = _row_at(y);
    if (at < 0 || at >= row_count())
        return {};
    _measure(at);
    const MessageRow &row = *rows_[size_t(at)];
    return row.link_at(QPoint(point.x(), y - tops_[size_t(at)]), _document(at));
}

// --- events --------------------------------------------------------------------------------

void MessageListView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int offset = _header_height() - verticalScrollBar()->value();
    const int top = -offset;
    const int bottom = top + viewport()->height();
    for (int i = std::max(0, _row_at(top)); i < row_count() && tops_[size_t(i)] < bottom; ++i) {
        const MessageRow &row = *rows_[size_t(i)];
        // A row not measured at this width has no layout to draw; _settle measures it and asks for
        // another repaint.
        if (!row.measured_at(width_))
            continue;
        // The mark from the held message: read and delivered events change it without a rebuild.
        const int held = conversation_.index_of(row.id());
        const QJsonObject &message = held >= 0 ? conversation_.messages().at(held) : row.message();
        row.paint(painter, offset + tops_[size_t(i)], look_, conversation_.delivery_state(message), _document(i));
        if (selecting_)
            _paint_selection(painter, row, offset + tops_[size_t(i)]);
    }
}

void MessageListView::set_selection(bool on, const QSet<QString> &selected)
{
    // An unchanged selection costs no repaint.
    if (selecting_ == on && selected_ == selected)
        return;
    selecting_ = on;
    selected_ = on ? selected : QSet<QString>();
    viewport()->update();
}

void MessageListView::_paint_selection(QPainter &painter, const MessageRow &row, int top) const
{
    // Such a row cannot be chosen, so it gets no circle at all; contextMenuEvent offers no menu
    // for it either.
    if (row.id().isEmpty() || row.deleted())
        return;
    const bool chosen = selected_.contains(row.id());
    const QRect bubble = row.bubble_rect().translated(0, top);
    const int side = UIKit::px(20);
    // The tick's circle beside the bubble, on the side away from it.
    const bool own = bubble.center().x() > viewport()->width() / 2;
    const int x = own ? bubble.left() - side - UIKit::px(6) : bubble.right() + UIKit::px(6);
    const QRectF mark(x, bubble.center().y() - side / 2.0, side, side);
    // Keeps this pen and brush from reaching the next row painted.
    painter.save();
    if (chosen) {
        painter.setPen(QPen(UIKit::ACCENT, UIKit::px(2)));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(bubble).adjusted(-1, -1, 1, 1), UIKit::px(12), UIKit::px(12));
        painter.setBrush(UIKit::ACCENT);
        painter.drawEllipse(mark);
        painter.setPen(QPen(UIKit::ACCENT_TEXT, UIKit::px(2), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The tick's three corners as fractions of the circle, so it scales with it: at a side of
        // 20 they lie at (5.4, 10.4), (8.8, 13.8) and (14.8, 6.8).
        const QPointF a(mark.left() + side * 0.27, mark.top() + side * 0.52);
        const QPointF b(mark.left() + side * 0.44, mark.top() + side * 0.69);
        const QPointF c(mark.left() + side * 0.74, mark.top() + side * 0.34);
        painter.drawPolyline(QPolygonF{a, b, c});
    } else {
        painter.setPen(QPen(UIKit::control_outline(), UIKit::px(2)));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(mark);
    }
    painter.restore();
}

void MessageListView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    if (viewport()->width() != width_) {
        width_ = viewport()->width();
        _relayout();
    }
    _settle();
}

void MessageListView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Read before the new layout changes the range, since afterwards the old value would say
    // nothing about having been at the end.
    const bool at_end = verticalScrollBar()->value() >= verticalScrollBar()->maximum();
    if (viewport()->width() != width_) {
        width_ = viewport()->width();
        _relayout();
    }
    _settle();
    // Needed even when _settle measured nothing: a change of height alone still alters the scroll
    // range.
    _relayout();
    if (at_end)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void MessageListView::scrollContentsBy(int, int)
{
    // The base class's handler is empty, so the button is moved by hand and the rows are painted
    // again at their new offset.
    _place_header();
    _settle();
    viewport()->update();
}

void MessageListView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QString image_url = photo_at(event->position().toPoint());
        if (!image_url.isEmpty()) {
            // A photo answers on the press itself; with the flag down, the release that follows
            // cannot open a link as well.
            pressed_ = false;
            event->accept();
            emit photo_pressed(image_url);
            return;
        }
    }
    if (event->button() == Qt::LeftButton) {
        press_ = event->position().toPoint();
        pressed_ = true;
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void MessageListView::mouseMoveEvent(QMouseEvent *event)
{
    // Once the pointer has strayed this far the press is a drag for good, even if it comes back
    // before the release.
    if (pressed_ && (event->position().toPoint() - press_).manhattanLength() > UIKit::px(6))
        pressed_ = false;
    if (!(event->buttons() & Qt::LeftButton))
        viewport()->setCursor(link_at(event->position().toPoint()).isEmpty() ? Qt::ArrowCursor
                                                                             : Qt::PointingHandCursor);
    QAbstractScrollArea::mouseMoveEvent(event);
}

void MessageListView::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap on a link, not the end of a drag.
    if (pressed_ && event->button() == Qt::LeftButton) {
        pressed_ = false;
        const QString address = link_at(event->position().toPoint());
        if (!address.isEmpty())
            emit link_activated(address);
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void MessageListView::contextMenuEvent(QContextMenuEvent *event)
{
    const int y = event->pos().y() + verticalScrollBar()->value() - _header_height();
    const int at = _row_at(y);
    if (at < 0 || at >= row_count()) {
        event->ignore();
        return;
    }
    _measure(at);
    const MessageRow &row = *rows_[size_t(at)];
    const QPoint point(event->pos().x(), y - tops_[size_t(at)]);
    // A press from the keyboard has no point on a bubble: the row under it is meant.
    if (event->reason() != QContextMenuEvent::Keyboard && !row.bubble_rect().contains(point)) {
        event->ignore();
        return;
    }
    event->accept();
    // The event is already accepted, so for a deleted message nothing opens and no parent widget
    // is asked.
    if (!row.id().isEmpty() && !row.deleted())
        emit message_menu_requested(row.id());
}

// --- photos --------------------------------------------------------------------------------

void MessageListView::set_photo_source(std::function<MessageRowLook::Photo(const QString &, QSize)> source)
{
    // Kept apart from look_ because render replaces look_ and takes the source from here again.
    photo_source_ = std::move(source);
    look_.photo = photo_source_;
    viewport()->update();
}

QString MessageListView::photo_at(const QPoint &point)
{
    const int y = point.y() + verticalScrollBar()->value() - _header_height();
    const int at = _row_at(y);
    if (at < 0 || at >= row_count())
        return {};
    _measure(at);
    const MessageRow &row = *rows_[size_t(at)];
    // The photo's rectangle is in the row's own coordinates, so the row's top is taken off first.
    return row.photo_rect().contains(QPoint(point.x(), y - tops_[size_t(at)])) ? row.image_url() : QString();
}

QRect MessageListView::photo_in_view(const QString &id)
{
    const int at = _index_of(id);
    if (at < 0)
        return {};
    _measure(at);
    const int top = _header_height() + tops_[size_t(at)] - verticalScrollBar()->value();
    return rows_[size_t(at)]->photo_rect().translated(0, top);
}

void MessageListView::refresh_photos()
{
    // A repaint is enough: rows and measures stay, and paintEvent hands each measured row in view
    // the look with the photo source again.
    viewport()->update();
}
