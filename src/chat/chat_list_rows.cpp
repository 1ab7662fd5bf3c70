/*
 * Paints the chat list and the peers list, each as one widget whose rows are slots in two arrays,
 * heights and running tops. reset_rows() has to follow a change of the model's list: it asks the
 * subclass for the count and the heights, and painting, hit tests and keys then work from those
 * arrays. A subclass's measure and paint must add up the same way. A press goes into a record
 * shared by the lists, and the release is checked against it before row_tapped goes out.
 */
#include "chat/chat_list_rows.h"

#include "chat/chat_list_model.h"
#include "platform/clock.h"
#include "ui/focus_ring.h"
#include "ui/kit_motion.h"
#include "ui/kit_platform.h"
#include "ui/ui_kit.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <algorithm>

namespace {

// The fonts and line heights of a row at the UI scale in force, measured once per scale.
struct RowMetrics {
    double scale = -1;
    QFont title;
    QFont small;
    QFont preview;
    int title_h = 0;
    int small_h = 0;
    int preview_h = 0;
    int chip_h = 0;
    int pad = 0;
    int gap = 0;
    int gap_bottom = 0;
    int row_gap = 0;
    int radius = 0;
};

// Refilled when the scale factor differs from the stored one, so a returned reference stays valid
// while its numbers can change. Row heights measured at an earlier scale stay until the rows are
// measured again.
const RowMetrics &metrics()
{
    static RowMetrics m;
    if (m.scale == UIKit::scale_factor())
        return m;
    m.scale = UIKit::scale_factor();
    m.title = UIKit::bold_font(16);
    m.small = UIKit::font(13);
    m.preview = UIKit::font(14);
    m.title_h = QFontMetrics(m.title).height();
    m.small_h = QFontMetrics(m.small).height();
    m.preview_h = QFontMetrics(m.preview).height();
    m.chip_h = m.small_h + UIKit::px(6);
    m.pad = UIKit::px(14);
    m.gap = UIKit::px(4);
    m.gap_bottom = UIKit::px(6);
    m.row_gap = UIKit::px(PaintedRows::ROW_GAP);
    m.radius = UIKit::px(14);
    return m;
}

QColor with_alpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

// --- PaintedRows -------------------------------------------------------------------------

PaintedRows::PaintedRows(TapPress *press, QWidget *parent) : QWidget(parent), press_(press)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    ring_ = new FocusRing(this);
    setFixedHeight(0);
}

PaintedRows::~PaintedRows() = default;

// Gives the full slot, gap included. An index out of range gives an empty rectangle, which
// _set_current relies on when there was no current row.
QRect PaintedRows::row_rect(int index) const
{
    if (index < 0 || index >= heights_.size())
        return {};
    return QRect(0, tops_.at(index), width(), heights_.at(index));
}

int PaintedRows::row_at(int y) const
{
    if (tops_.isEmpty() || y < 0)
        return -1;
    // Finds the first row starting below y; the one before it holds y. With tops 0, 100, 200,
    // heights of 100 and a gap of 8, y = 95 falls in row 0, but 95 >= 92 is its gap, so the result
    // is -1. A y past the last row fails the same test.
    const auto it = std::upper_bound(tops_.cbegin(), tops_.cend(), y);
    const int index = int(it - tops_.cbegin()) - 1;
    if (index < 0 || y >= tops_.at(index) + heights_.at(index) - metrics().row_gap)
        return -1; // in the gap below a row
    return index;
}

void PaintedRows::_measure_all()
{
    const int n = count();
    const int w = width();
    heights_.resize(n);
    for (int i = 0; i < n; ++i)
        heights_[i] = measure(i, w);
    // Noted before _retop, whose setFixedHeight can bring a resizeEvent at once: with the old
    // width still stored, a list that wraps text would measure again inside this call.
    measured_width_ = w;
    _retop(0);
}

// The rows above `from` keep their tops, so those must already be right. With heights 100, 80, 90
// and from = 2, row 2 starts at 100 + 80 = 180 and the widget becomes 270 high.
void PaintedRows::_retop(int from)
{
    tops_.resize(heights_.size());
    int top = from > 0 ? tops_.at(from - 1) + heights_.at(from - 1) : 0;
    for (int i = from; i < heights_.size(); ++i) {
        tops_[i] = top;
        top += heights_.at(i);
    }
    if (height() != top)
        setFixedHeight(top);
}

void PaintedRows::reset_rows()
{
    _measure_all();
    // A shorter list pulls the current row back to its last one, and an empty list gives -1,
    // meaning none.
    current_ = std::min(current_, row_count() - 1);
    // The old tween is stopped first, or its callback would go on writing entrance_ beside the new
    // one.
    if (tween_) {
        tween_->cancel();
        tween_->deleteLater();
    }
    entrance_ = 0.0;
    // The longest delay plus one row's own entrance, so the last rows finish too. A linear run
    // from 0 to its own length makes the value the seconds gone by.
    const double length = STAGGER_MAX_SECONDS + UIKit::ENTER_SECONDS;
    tween_ = new KitTween(this, 0.0, length, length, Easing::Linear, [this](double value) {
        entrance_ = value;
        update();
    });
    tween_->start();
    update();
}

// For a change that leaves the number and order of rows alone. If the height stays, one row is
// repainted; if not, the tops below shift, so everything from this row down is repainted.
void PaintedRows::update_row(int index)
{
    if (index < 0 || index >= heights_.size())
        return;
    const int height = measure(index, width());
    if (height != heights_.at(index)) {
        heights_[index] = height;
        _retop(index);
        update(QRect(0, tops_.at(index), width(), this->height() - tops_.at(index)));
        return;
    }
    update(row_rect(index));
}

void PaintedRows::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (width_matters() && width() != measured_width_ && !heights_.isEmpty())
        _measure_all();
}

void PaintedRows::paint_card(QPainter &painter, const QRect &card, bool current) const
{
    const RowMetrics &m = metrics();
    painter.setPen(QPen(current ? UIKit::ACCENT : UIKit::BORDER, current ? UIKit::px(2) : 1));
    painter.setBrush(UIKit::SURFACE);
    painter.drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), m.radius, m.radius);
}

void PaintedRows::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = event->rect();
    const RowMetrics &m = metrics();
    painted_rows_ = 0;
    // Starts at the row holding the top of the dirty area and stops below its bottom, so the cost
    // follows the area and not the list's length.
    auto it = std::upper_bound(tops_.cbegin(), tops_.cend(), area.top());
    int index = std::max(0, int(it - tops_.cbegin()) - 1);
    for (; index < heights_.size() && tops_.at(index) <= area.bottom(); ++index) {
        // Row 3 starts 3 * 0.05 = 0.15 s in; from row 8 on the delay stays at 0.4 s, however long
        // the list.
        const double delay = std::min(index * STAGGER_SECONDS, STAGGER_MAX_SECONDS);
        const double t = std::clamp((entrance_ - delay) / UIKit::ENTER_SECONDS, 0.0, 1.0);
        if (t <= 0.0)
            continue;
        const double shown = ease(Easing::CubicOut, t);
        // The card rises from 14 UI px below its place while it fades in, and leaves out the gap
        // that the height includes.
        const QRect card(0, tops_.at(index) + int((1.0 - shown) * UIKit::px(14)), width(),
                         heights_.at(index) - m.row_gap);
        painter.save();
        painter.setOpacity(shown);
        paint_card(painter, card, index == current_ && ring_->shown());
        paint_row(painter, index, card);
        painter.restore();
        ++painted_rows_;
    }
}

void PaintedRows::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int index = row_at(event->position().toPoint().y());
    // Kept in UI px so the tap slop means the same at each scale: 30 screen px at scale 2 are 15,
    // within the 18 allowed. A press in a gap stores an empty key, which no release can match.
    const double scale = UIKit::scale_factor();
    *press_ = TapPress{index >= 0 ? key_of(index) : QString(), event->globalPosition() / scale,
                       KitPlatform::clock().monotonic_ms()};
    if (index >= 0)
        _set_current(index);
    event->accept();
}

void PaintedRows::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Copied and cleared before the checks, so one press serves for one tap at most, even when the
    // release lands in a gap.
    const TapPress press = *press_;
    *press_ = TapPress{};
    const int index = row_at(event->position().toPoint().y());
    event->accept();
    if (index < 0)
        return;
    if (ChatListRules::is_tap(press, key_of(index), event->globalPosition() / UIKit::scale_factor(),
                              KitPlatform::clock().monotonic_ms()))
        emit row_tapped(index);
}

void PaintedRows::keyPressEvent(QKeyEvent *event)
{
    const int n = row_count();
    if (n > 0) {
        switch (event->key()) {
        case Qt::Key_Down:
            // From no current row (-1), Down and Up both lead to row 0. Returning without the base
            // call keeps the key from the scroll area.
            _set_current(std::min(current_ + 1, n - 1));
            return;
        case Qt::Key_Up:
            _set_current(std::max(current_ - 1, 0));
            return;
        case Qt::Key_Home:
            _set_current(0);
            return;
        case Qt::Key_End:
            _set_current(n - 1);
            return;
        default:
            break;
        }
        if (UIKit::is_press_key(event) && current_ >= 0) {
            event->accept();
            emit row_tapped(current_);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void PaintedRows::_set_current(int index)
{
    if (index == current_)
        return;
    const int old = current_;
    current_ = index;
    update(row_rect(old));
    update(row_rect(index));
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
            if (scroll->widget()) {
                const QRect rect = row_rect(index);
                const QPoint center = mapTo(scroll->widget(), rect.center());
                // ensureVisible takes a point and a margin, so the centre with half the height
                // plus the gap stands for the whole row, in the scrolled widget's coordinates.
                scroll->ensureVisible(center.x(), center.y(), 0, rect.height() / 2 + metrics().row_gap);
            }
            break;
        }
    }
}

// --- ChatRowsView ------------------------------------------------------------------------

ChatRowsView::ChatRowsView(const ChatListModel &model, TapPress *press, QWidget *parent)
    : PaintedRows(press, parent), model_(model)
{
    setObjectName(QStringLiteral("ChatRows"));
}

int ChatRowsView::count() const
{
    return int(model_.shown().size());
}

int ChatRowsView::model_row(int index) const
{
    return index >= 0 && index < model_.shown().size() ? model_.shown().at(index) : -1;
}

// The binary search needs shown() in ascending order. With shown = {0, 2, 5}, model row 2 gives 1,
// and model row 3, which isn't shown, gives -1.
int ChatRowsView::index_of_row(int model_row) const
{
    const QList<int> &shown = model_.shown();
    const auto it = std::lower_bound(shown.cbegin(), shown.cend(), model_row);
    return it != shown.cend() && *it == model_row ? int(it - shown.cbegin()) : -1;
}

// The index must be a valid position, as a -1 from model_row would go straight into at().
QString ChatRowsView::key_of(int index) const
{
    return ChatListRules::chat_key(model_.rows().at(model_row(index)).chat_id);
}

// Adds the same steps by which paint_row moves y, so change both together. With pad 14, title 20,
// gaps 4, small 16, preview 17, bottom gap 6, chip 22 and row gap 8, a row takes 125, or 104
// without a preview. The footer has room for the chip even with nothing unread, so a new count
// doesn't change the height.
int ChatRowsView::measure(int index, int) const
{
    const RowMetrics &m = metrics();
    const ChatRow &row = model_.rows().at(model_row(index));
    int height = m.pad + m.title_h + m.gap + m.small_h;
    if (!row.preview.isEmpty())
        height += m.gap + m.preview_h;
    height += m.gap_bottom + std::max(m.small_h, m.chip_h) + m.pad;
    return height + m.row_gap;
}

void ChatRowsView::paint_row(QPainter &painter, int index, const QRect &card) const
{
    const RowMetrics &m = metrics();
    const int row_index = model_row(index);
    const ChatRow &row = model_.rows().at(row_index);
    const int bar = row.unread > 0 ? UIKit::px(4) : 0;
    const int left = card.left() + m.pad;
    const int width = card.width() - 2 * m.pad - bar;
    int y = card.top() + m.pad;

    painter.setFont(m.title);
    painter.setPen(UIKit::TEXT);
    painter.drawText(QRect(left, y, width, m.title_h), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(m.title).elidedText(row.title, Qt::ElideRight, width));
    y += m.title_h + m.gap;

    const QColor presence_color = row.online ? UIKit::ACCENT_INFO : UIKit::MUTED;
    const int dot = UIKit::px(8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(row.online ? UIKit::ACCENT_INFO : UIKit::BORDER);
    painter.drawEllipse(QRect(left, y + (m.small_h - dot) / 2, dot, dot));
    painter.setFont(m.small);
    painter.setPen(presence_color);
    const int text_left = left + dot + UIKit::px(6);
    painter.drawText(
        QRect(text_left, y, width - (text_left - left), m.small_h), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(m.small).elidedText(model_.presence_of(row_index), Qt::ElideRight, width - (text_left - left)));
    y += m.small_h;

    if (!row.preview.isEmpty()) {
        y += m.gap;
        QString line = row.preview;
        // The preview has the height of one line, so line breaks become spaces.
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        painter.setFont(m.preview);
        painter.setPen(UIKit::MUTED);
        painter.drawText(QRect(left, y, width, m.preview_h), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(m.preview).elidedText(line, Qt::ElideRight, width));
        y += m.preview_h;
    }
    y += m.gap_bottom;

    const int line_h = std::max(m.small_h, m.chip_h);
    painter.setFont(m.small);
    painter.setPen(UIKit::MUTED);
    const QFontMetrics small(m.small);
    const int time_w = row.time.isEmpty() ? 0 : small.horizontalAdvance(row.time);
    if (time_w > 0)
        painter.drawText(QRect(left, y, time_w, line_h), Qt::AlignLeft | Qt::AlignVCenter, row.time);
    if (row.unread > 0) {
        const QString chip = ChatListRules::unread_chip(row.unread);
        const int chip_w = small.horizontalAdvance(chip) + UIKit::px(16);
        const int chip_left = left + (time_w > 0 ? time_w + UIKit::px(10) : 0);
        const QRectF chip_rect(chip_left + 0.5, y + (line_h - m.chip_h) / 2 + 0.5, chip_w - 1, m.chip_h - 1);
        painter.setPen(QPen(with_alpha(UIKit::ACCENT_INFO, 0.55), 1));
        painter.setBrush(with_alpha(UIKit::ACCENT_INFO, 0.16));
        painter.drawRoundedRect(chip_rect, UIKit::px(9), UIKit::px(9));
        painter.setPen(UIKit::readable_on(UIKit::ACCENT_INFO, with_alpha(UIKit::ACCENT_INFO, 0.16)));
        painter.drawText(chip_rect, Qt::AlignCenter, chip);

        // The bar along the right edge, inside the card's rounded outline.
        QPainterPath outline;
        outline.addRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), m.radius, m.radius);
        painter.save();
        painter.setClipPath(outline);
        // QRect::right() is the last pixel inside, hence the + 1: in a card 300 wide starting at
        // 0, a bar of 4 fills 296 to 299. The clip rounds its corners with the card.
        painter.fillRect(QRect(card.right() - bar + 1, card.top(), bar, card.height()), UIKit::ACCENT_INFO);
        painter.restore();
    }
}

// --- PeerRowsView ------------------------------------------------------------------------

PeerRowsView::PeerRowsView(const ChatListModel &model, TapPress *press, QWidget *parent)
    : PaintedRows(press, parent), model_(model)
{
    setObjectName(QStringLiteral("PeerRows"));
}

int PeerRowsView::count() const
{
    return int(model_.peers().size());
}

QString PeerRowsView::key_of(int index) const
{
    return ChatListRules::peer_key(model_.peers().at(index).peer_id);
}

namespace {

int arrow_width()
{
    return UIKit::px(24);
}

} // namespace

// Wraps the title in the width paint_row gives it; if the two differed, the text could outgrow its
// card. The 1 << 20 height leaves the number of lines free, and a blank title still takes one
// line.
int PeerRowsView::measure(int index, int width) const
{
    const RowMetrics &m = metrics();
    const int text_w = std::max(1, width - 2 * m.pad - arrow_width());
    const QRect bounds = QFontMetrics(m.title).boundingRect(QRect(0, 0, text_w, 1 << 20), Qt::TextWordWrap,
                                                            model_.peers().at(index).title);
    return m.pad + std::max(bounds.height(), m.title_h) + m.pad + m.row_gap;
}

void PeerRowsView::paint_row(QPainter &painter, int index, const QRect &card) const
{
    const RowMetrics &m = metrics();
    const QRect text(card.left() + m.pad, card.top() + m.pad, card.width() - 2 * m.pad - arrow_width(),
                     card.height() - 2 * m.pad);
    painter.setFont(m.title);
    painter.setPen(UIKit::TEXT);
    painter.drawText(text, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, model_.peers().at(index).title);
    painter.setFont(UIKit::font(20));
    painter.setPen(UIKit::MUTED);
    painter.drawText(QRect(text.right(), card.top(), arrow_width() + m.pad / 2, card.height()), Qt::AlignCenter,
                     QStringLiteral("›"));
}
