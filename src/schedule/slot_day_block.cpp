#include "schedule/slot_day_block.h"

#include "schedule/slot_grid_rules.h"
#include "ui/kit_widgets.h"
#include "ui/style_box.h"
#include "ui/ui_kit.h"

#include <QEvent>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>

#include <cmath>

namespace {

int gap()
{
    return UIKit::px(8);
}

struct CellBoxKey {
    QRgb fill = 0, edge = 0;
    qreal edge_width = 0;
    QSize size;
    int radius = 0;
    qreal ratio = 1;
    bool operator==(const CellBoxKey &) const = default;
};

size_t qHash(const CellBoxKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.fill, key.edge, key.edge_width, key.size.width(), key.size.height(), key.radius,
                      key.ratio);
}

// A cell's rounded box with its anti-aliased edge, as it is drawn at half a pixel inside the
// cell. The sixty days' cells share a few looks at one size, and such a box costs far more to
// draw than to copy: each look is drawn once into a picture and copied from then on. A box
// painted through an opacity, or on a screen whose pixels do not fall on whole logical ones,
// is drawn as it stands.
void draw_cell_box(QPainter &p, const QRect &cell, const QColor &fill, const QPen &pen, int radius)
{
    const QRectF box = QRectF(cell).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal ratio = p.device()->devicePixelRatio();
    if (p.opacity() < 1.0 || ratio != std::floor(ratio) || !p.transform().isIdentity()) {
        p.setPen(pen);
        p.setBrush(fill);
        p.drawRoundedRect(box, radius, radius);
        return;
    }
    // Room for the half of the edge that falls outside the box.
    const int pad = int(std::ceil(pen.widthF() / 2)) + 1;
    static QHash<CellBoxKey, QImage> pictures;
    const CellBoxKey key{fill.rgba(), pen.color().rgba(), pen.widthF(), cell.size(), radius, ratio};
    QImage &picture = pictures[key];
    if (picture.isNull()) {
        // Looks are few, but sizes follow every width a window is given.
        if (pictures.size() > 256) {
            pictures.clear();
            return draw_cell_box(p, cell, fill, pen, radius);
        }
        picture = QImage((cell.size() + QSize(2 * pad, 2 * pad)) * ratio, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter q(&picture);
        q.setRenderHint(QPainter::Antialiasing);
        q.setPen(pen);
        q.setBrush(fill);
        q.drawRoundedRect(box.translated(pad - cell.left(), pad - cell.top()), radius, radius);
    }
    p.drawImage(cell.topLeft() - QPoint(pad, pad), picture);
}

// How far a cell's edge and the keyboard's ring reach past the cell.
QMargins ring_margins()
{
    return QMargins(1, 1, 1, 1) * (UIKit::px(2) + 1);
}

} // namespace

// --- one day ---------------------------------------------------------------------------------

SlotDayBlock::SlotDayBlock(const QString &date, QWidget *parent) : QWidget(parent), date_(date)
{
    setObjectName(QStringLiteral("SlotDay_") + date);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (int i = 0; i < int(cells_.size()); ++i)
        cells_[size_t(i)].time = SlotGridRules::TIMES.at(i);
}

void SlotDayBlock::set_header(const QString &text, bool today)
{
    if (text == header_text_ && today == today_)
        return;
    const int before = layout().height(expanded_);
    header_text_ = text;
    today_ = today;
    forget_layout();
    // A header that now takes another number of lines changes the day's height, and moves the
    // cells; on as many lines as before, only the header is painted again.
    if (layout().height(expanded_) != before) {
        updateGeometry();
        schedule_repaint(rect());
    } else {
        schedule_repaint(part_rect(HEADER));
    }
}

void SlotDayBlock::set_expanded(bool on)
{
    if (on == expanded_)
        return;
    expanded_ = on;
    if (!on && focused_ != HEADER)
        focused_ = HEADER;
    updateGeometry();
    schedule_repaint(rect());
}

void SlotDayBlock::set_cell(int index, const QString &caption, const QString &state, const SlotCellStyle *style,
                            bool enabled)
{
    Cell &cell = cells_.at(size_t(index));
    bool changed = false;
    if (cell.caption != caption) {
        cell.caption = caption;
        changed = true;
    }
    if (cell.state != state || !cell.style) {
        cell.state = state;
        cell.style = style;
        changed = true;
    }
    if (cell.enabled != enabled) {
        cell.enabled = enabled;
        changed = true;
    }
    // The other cells and the header stay as they are painted.
    if (changed && expanded_)
        schedule_repaint(part_rect(index).marginsAdded(ring_margins()));
}

void SlotDayBlock::schedule_repaint(const QRect &part)
{
    ++repaints_;
    // A day not shown yet is painted whole when it shows.
    if (isVisible())
        asked_ += part;
    update(part);
}

const SlotDayLayout &SlotDayBlock::layout() const
{
    const int scale = UIKit::px(1000);
    const int width = layout_width();
    if (!layout_ || layout_->width() != width || layout_scale_ != scale) {
        layout_.emplace(width, header_text_);
        layout_scale_ = scale;
        other_width_ = {-1, 0};
    }
    return *layout_;
}

int SlotDayBlock::layout_width() const
{
    if (testAttribute(Qt::WA_Resized))
        return width();
    // Not placed yet, the day has the width of every new widget, and a header laid out for it
    // would stand on many lines: sixty days measured that tall would each ask for a second
    // pass once the column gives them their width. The column's width is the better guess;
    // without one the header is taken to fit on its line, which it does but on a narrow screen.
    const QWidget *column = parentWidget();
    if (column && column->testAttribute(Qt::WA_Resized))
        return column->contentsRect().width();
    return UNPLACED_WIDTH;
}

void SlotDayBlock::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
        SlotDayLayout::fonts_changed();
        forget_layout();
        updateGeometry();
        update();
    }
}

void SlotDayBlock::forget_layout()
{
    layout_.reset();
    other_width_ = {-1, 0};
}

QRect SlotDayBlock::part_rect(int index) const
{
    return layout().part_rect(index == HEADER ? -1 : index);
}

int SlotDayBlock::part_at(const QPoint &point) const
{
    if (part_rect(HEADER).contains(point))
        return HEADER;
    if (!expanded_)
        return -2;
    for (int i = 0; i < int(cells_.size()); ++i) {
        if (part_rect(i).contains(point))
            return i;
    }
    return -2;
}

int SlotDayBlock::heightForWidth(int width) const
{
    if (width == this->width())
        return layout().height(expanded_);
    // Layouts ask again for the width they are about to give; the answer is kept for it. Only
    // the header's lines follow the width: the cells are as tall at any width.
    const SlotDayLayout &now = layout();
    if (other_width_.first != width)
        other_width_ = {width, SlotDayLayout(width, header_text_).header_height()};
    return now.height(expanded_) - now.header_height() + other_width_.second;
}

QSize SlotDayBlock::sizeHint() const
{
    // The height for the width the day has now, so that a layout that reads no height for a
    // width still gives a wrapped header its lines.
    return QSize(UIKit::px(320), layout().height(expanded_));
}

void SlotDayBlock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (layout().height(expanded_) != height())
        updateGeometry();
}

QSize SlotDayBlock::minimumSizeHint() const
{
    return QSize(UIKit::px(200), sizeHint().height());
}

bool SlotDayBlock::part_enabled(int part) const
{
    return part == HEADER || (part >= 0 && cells_.at(size_t(part)).enabled);
}

void SlotDayBlock::paintEvent(QPaintEvent *event)
{
    asked_ = QRegion();
    // Only the parts in the region asked for are drawn: one changed cell costs its own texts.
    const QRegion &dirty = event->region();
    const QMargins ring = ring_margins();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int radius = UIKit::px(8);

    const QRect header = part_rect(HEADER);
    const bool header_shown = dirty.intersects(header);
    if (header_shown && (pressed_ == HEADER || hovered_ == HEADER)) {
        p.setPen(Qt::NoPen);
        p.setBrush(KitColor::at_opacity(UIKit::ACCENT, pressed_ == HEADER ? 0.18 : 0.10));
        p.drawRoundedRect(header, radius, radius);
    }
    if (hasFocus() && focus_shown_ && focused_ == HEADER) {
        p.setPen(QPen(UIKit::ACCENT, UIKit::px(2)));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(header).adjusted(1, 1, -1, -1), radius, radius);
    }
    const SlotDayLayout &lay = layout();
    p.setFont(SlotDayLayout::header_font());
    p.setPen(today_ ? UIKit::ACCENT : UIKit::TEXT);
    const QStringList &lines = lay.header_lines();
    const int line_h = lay.header_line_height();
    int line_top = header.top() + (header.height() - int(lines.size()) * line_h) / 2;
    for (int i = 0; header_shown && i < int(lines.size()); ++i) {
        const int left = lay.header_left() + (i > 0 ? lay.header_indent() : 0);
        const QRect line(left, line_top, header.width() - left - lay.header_left(), line_h);
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, lines.at(i));
        line_top += line_h;
    }
    if (!expanded_)
        return;

    const QFont time_font = SlotDayLayout::time_font();
    const QFont caption_font = SlotDayLayout::caption_font();
    const int time_h = QFontMetrics(time_font).height();
    const int caption_h = QFontMetrics(caption_font).height();
    for (int i = 0; i < int(cells_.size()); ++i) {
        const Cell &cell = cells_.at(size_t(i));
        if (!cell.style || !dirty.intersects(part_rect(i).marginsAdded(ring)))
            continue;
        const SlotCellStyle &style = *cell.style;
        const QRectF box = QRectF(part_rect(i)).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setOpacity(cell.state == SlotGridRules::STATE_CANCELLED ? SlotGridRules::CANCELLED_OPACITY : 1.0);
        QColor fill = style.bg, edge = style.border;
        int edge_width = style.border_width;
        if (!cell.enabled) {
            fill = style.disabled_bg;
            edge = style.disabled_border;
            edge_width = 1;
        } else if (pressed_ == i) {
            fill = style.pressed_bg;
        } else if (hovered_ == i) {
            fill = style.hover_bg;
            edge = style.hover_border;
        }
        draw_cell_box(p, part_rect(i), fill, QPen(edge, UIKit::px(edge_width)), radius);
        if (hasFocus() && focus_shown_ && focused_ == i) {
            p.setPen(QPen(UIKit::ACCENT, UIKit::px(2)));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(-1, -1, 1, 1), radius, radius);
        }
        p.setPen(style.text);
        // The time keeps its place in every cell of a row; a caption of one line stands in the
        // middle of the room kept for two.
        const int pad = lay.cell_padding();
        const QRect inner = part_rect(i).adjusted(pad, pad, -pad, -pad);
        const int room = SlotDayLayout::CAPTION_LINES * caption_h;
        const int text_top = inner.top() + (inner.height() - time_h - lay.caption_gap() - room) / 2;
        p.setFont(time_font);
        p.drawText(QRect(inner.left(), text_top, inner.width(), time_h), Qt::AlignCenter, cell.time);
        const SlotDayLayout::Caption caption = lay.caption(cell.caption);
        p.setFont(caption.font);
        const int line_h = caption.font == caption_font ? caption_h : QFontMetrics(caption.font).height();
        int caption_top = text_top + time_h + lay.caption_gap() + (room - int(caption.lines.size()) * line_h) / 2;
        for (const QString &text : caption.lines) {
            p.drawText(QRect(inner.left(), caption_top, inner.width(), line_h), Qt::AlignCenter, text);
            caption_top += line_h;
        }
    }
    p.setOpacity(1.0);
}

void SlotDayBlock::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int part = part_at(event->position().toPoint());
    pressed_ = part_enabled(part) ? part : -2;
    focus_shown_ = false;
    if (pressed_ != -2)
        focused_ = pressed_;
    update();
    event->accept();
}

void SlotDayBlock::mouseReleaseEvent(QMouseEvent *event)
{
    const int was = pressed_;
    pressed_ = -2;
    update();
    if (event->button() == Qt::LeftButton && was != -2 && part_at(event->position().toPoint()) == was)
        activate(was);
}

void SlotDayBlock::mouseMoveEvent(QMouseEvent *event)
{
    const int part = part_at(event->position().toPoint());
    const int hovered = part_enabled(part) ? part : -2;
    if (hovered != hovered_) {
        hovered_ = hovered;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void SlotDayBlock::leaveEvent(QEvent *event)
{
    hovered_ = -2;
    update();
    QWidget::leaveEvent(event);
}

void SlotDayBlock::activate(int part)
{
    if (part == HEADER)
        emit header_pressed(date_);
    else if (part >= 0 && cells_.at(size_t(part)).enabled)
        emit cell_pressed(date_, cells_.at(size_t(part)).time);
}

void SlotDayBlock::move_focus(int part)
{
    focused_ = part;
    focus_shown_ = true;
    update();
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(up)) {
            const QRect r = part_rect(part);
            const QPoint centre = mapTo(area->widget(), r.center());
            area->ensureVisible(centre.x(), centre.y(), r.width() / 2 + gap(), r.height() / 2 + gap());
            break;
        }
    }
}

void SlotDayBlock::keyPressEvent(QKeyEvent *event)
{
    // Alt+Left and Escape are the screen's back, not a move between cells.
    if (UIKit::is_back_key(event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int columns = SlotGridRules::GRID_COLUMNS;
    const int count = int(cells_.size());
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!event->isAutoRepeat() && part_enabled(focused_))
            activate(focused_);
        event->accept();
        return;
    case Qt::Key_Left:
        if (focused_ > 0)
            move_focus(focused_ - 1);
        event->accept();
        return;
    case Qt::Key_Right:
        if (focused_ >= 0 && focused_ < count - 1)
            move_focus(focused_ + 1);
        event->accept();
        return;
    case Qt::Key_Up:
        if (focused_ >= columns)
            move_focus(focused_ - columns);
        else if (focused_ >= 0)
            move_focus(HEADER);
        else
            focusNextPrevChild(false);
        event->accept();
        return;
    case Qt::Key_Down:
        if (focused_ == HEADER && expanded_)
            move_focus(0);
        else if (focused_ >= 0 && focused_ + columns < count)
            move_focus(focused_ + columns);
        else
            focusNextPrevChild(true);
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void SlotDayBlock::focusInEvent(QFocusEvent *event)
{
    // The ring shows for the keyboard, not under a finger; focus given back when a sheet or a
    // dialog closes keeps the look it had.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
        focus_shown_ = true;
        focused_ = HEADER;
    } else if (reason == Qt::MouseFocusReason) {
        focus_shown_ = false;
    }
    QWidget::focusInEvent(event);
    update();
}

void SlotDayBlock::take_focus(int part, bool ring)
{
    focused_ = part >= 0 && part < int(cells_.size()) && expanded_ ? part : HEADER;
    setFocus(Qt::OtherFocusReason);
    focus_shown_ = ring;
    update();
}

void SlotDayBlock::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}
