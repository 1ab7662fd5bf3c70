#include "schedule/slot_grid.h"

#include "platform/clock.h"
#include "ui/kit_motion.h"
#include "ui/kit_platform.h"
#include "ui/kit_widgets.h"
#include "ui/style_box.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QImage>
#include <QHash>
#include <QResizeEvent>
#include <QScrollArea>

#include <cmath>

namespace {

const QColor kDarkText(0x0C, 0x0C, 0x0E);

int gap()
{
    return UIKit::px(8);
}

// The caption and colours of each state, from the tokens in force.
SlotCellStyle make_style(const QString &state)
{
    using namespace SlotGridRules;
    QColor bg = UIKit::SURFACE, border = UIKit::BORDER, text = UIKit::MUTED;
    bool filled = false;
    if (state == STATE_FREE) {
        bg = UIKit::SURFACE_ALT;
        text = UIKit::TEXT;
    } else if (state == STATE_MINE) {
        bg = border = UIKit::ACCENT;
        text = kDarkText;
        filled = true;
    } else if (state == STATE_TAKEN) {
        border = KitColor::at_opacity(UIKit::ACCENT_INFO, 0.35);
    } else if (state == STATE_BOOKED_TEACHER) {
        bg = UIKit::ACCENT_INFO_SOFT;
        border = KitColor::at_opacity(UIKit::ACCENT_INFO, 0.55);
        text = UIKit::ACCENT_INFO;
    } else if (state == STATE_CANCEL || state == STATE_CANCEL_MINE) {
        bg = KitColor::at_opacity(UIKit::WARNING, state == STATE_CANCEL ? 0.14 : 0.18);
        border = text = UIKit::WARNING;
    } else if (state == STATE_COMPLETED) {
        bg = border = UIKit::SUCCESS;
        text = kDarkText;
        filled = true;
    } else if (state == STATE_MISSED) {
        bg = KitColor::at_opacity(UIKit::DANGER, 0.16);
        border = text = UIKit::DANGER;
    } else if (state == STATE_NONE) {
        bg = KitColor::at_opacity(UIKit::SURFACE, 0.55);
        border = KitColor::at_opacity(UIKit::BORDER, 0.7);
        text = KitColor::at_opacity(UIKit::MUTED, 0.8);
    }
    SlotCellStyle style;
    style.bg = bg;
    style.border = border;
    style.text = text;
    style.border_width = filled ? 2 : 1;
    style.hover_bg = KitColor::mix(bg, Qt::white, 0.06);
    style.hover_border = KitColor::mix(border, Qt::white, 0.10);
    style.pressed_bg = KitColor::mix(bg, Qt::black, 0.08);
    style.disabled_bg = KitColor::at_opacity(bg, 0.55);
    style.disabled_border = KitColor::at_opacity(border, 0.7);
    return style;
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
        schedule_repaint(part_rect(index).marginsAdded(QMargins(1, 1, 1, 1) * (UIKit::px(2) + 1)));
}

void SlotDayBlock::schedule_repaint(const QRect &part)
{
    ++repaints_;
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

void SlotDayBlock::paintEvent(QPaintEvent *)
{
    asked_ = QRegion();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int radius = UIKit::px(8);

    const QRect header = part_rect(HEADER);
    if (pressed_ == HEADER || hovered_ == HEADER) {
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
    for (int i = 0; i < int(lines.size()); ++i) {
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
        if (!cell.style)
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

// --- the grid --------------------------------------------------------------------------------

SlotGrid::SlotGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SlotGrid"));
    // A scroll area reads the height for a width from the policy of a widget without a layout.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    ticker_ = KitPlatform::clock().create_timer(this);
    ticker_->set_single_shot(true);
    connect(ticker_, &ClockTimer::timeout, this, [this] { step_frame(); });
}

SlotGrid::~SlotGrid() = default;

const SlotCellStyle *SlotGrid::style_for(const QString &state)
{
    auto found = styles_.find(state);
    if (found == styles_.end())
        found = styles_.insert(state, make_style(state));
    return &found.value();
}

void SlotGrid::reset()
{
    ticker_->stop();
    for (const QPointer<SlotDayBlock> &block : std::as_const(blocks_)) {
        if (block) {
            block->hide();
            block->deleteLater();
        }
    }
    blocks_.clear();
    index_.clear();
    dates_.clear();
    heads_.clear();
    built_ = false;
    rendered_days_ = 0;
    rendered_cells_ = 0;
    place_days();
}

void SlotGrid::build_embedded(const QStringList &dates, Input input)
{
    reset();
    overlay_ = false;
    dates_ = dates;
    built_ = true;
    take_input(std::move(input));
    heads_.clear();
    make_heads(nullptr);
    build_chunk();
    if (rendered_days_ < dates_.size())
        schedule_frame();
}

void SlotGrid::build_overlay(const QStringList &dates, Input input)
{
    // Every day is made anew; the keyboard stays on the day and the part it was on.
    QString focused_date;
    int focused_part = SlotDayBlock::HEADER;
    bool ring = false;
    for (const QPointer<SlotDayBlock> &block : std::as_const(blocks_)) {
        if (block && block->window()->focusWidget() == block) {
            focused_date = block->date();
            focused_part = block->focused_part();
            ring = block->focus_ring_shown();
        }
    }
    reset();
    overlay_ = true;
    dates_ = dates;
    built_ = true;
    for (const QString &date : dates_)
        add_block(date);
    rendered_days_ = int(dates_.size());
    update_days(std::move(input));
    for (const QString &date : dates_)
        blocks_.value(date)->show();
    if (SlotDayBlock *block = focused_date.isEmpty() ? nullptr : blocks_.value(focused_date).data())
        block->take_focus(focused_part, ring);
}

void SlotGrid::schedule_frame()
{
    ticker_->start(FrameLoop::FRAME_MS);
}

bool SlotGrid::step_frame()
{
    if (!is_building())
        return false;
    build_chunk();
    if (rendered_days_ < dates_.size())
        schedule_frame();
    return true;
}

void SlotGrid::build_chunk()
{
    const int begin = rendered_days_;
    const int end = std::min<int>(rendered_days_ + SlotGridRules::DAYS_PER_CHUNK, int(dates_.size()));
    // Each day is drawn from the index as it is made, so a frame costs its own days alone and
    // the last one needs no pass over the days before it.
    for (int i = begin; i < end; ++i)
        update_block(add_block(dates_.at(i)), i, false);
    rendered_days_ = end;
    rendered_cells_ = 9 * end;
    // Placed before they show, the new days ask for no second pass; below the screen, showing
    // them paints nothing.
    place_days();
    for (int i = begin; i < end; ++i)
        blocks_.value(dates_.at(i))->show();
}

SlotDayBlock *SlotGrid::add_block(const QString &date)
{
    // Its header and cells are the update's to fill, before it is first painted.
    auto *block = new SlotDayBlock(date, this);
    connect(block, &SlotDayBlock::header_pressed, this, &SlotGrid::day_toggled);
    connect(block, &SlotDayBlock::cell_pressed, this, &SlotGrid::on_cell);
    blocks_.insert(date, block);
    return block;
}

std::vector<bool> SlotGrid::make_heads(const QHash<QString, SlotGridRules::DayMap> *before)
{
    std::vector<bool> changed(size_t(dates_.size()), true);
    if (heads_.size() != changed.size())
        heads_.assign(changed.size(), DayHead{});
    for (int i = 0; i < dates_.size(); ++i) {
        const QString &date = dates_.at(i);
        DayHead &head = heads_[size_t(i)];
        const bool expanded = !input_.expanded || input_.expanded(date);
        const SlotGridRules::DayMap day = index_.value(date);
        // A day whose slots and fold are as they were is drawn as it is.
        if (before && expanded == head.expanded && !head.text.isEmpty() && before->value(date) == day) {
            changed[size_t(i)] = false;
            continue;
        }
        SlotGridRules::DayCounts counts = SlotGridRules::day_counts(day);
        if (!input_.show_pending)
            counts.pending = 0;
        head.expanded = expanded;
        head.text = SlotGridRules::day_header_text(day_label(date), counts, expanded);
        head.measured = {-1, 0};
    }
    return changed;
}

int SlotGrid::spacing() const
{
    return UIKit::px(6);
}

int SlotGrid::day_height(int index, int width) const
{
    if (index < rendered_days_) {
        if (const SlotDayBlock *block = blocks_.value(dates_.at(index)))
            return block->heightForWidth(width);
    }
    const DayHead &head = heads_.at(size_t(index));
    if (head.measured.first != width)
        head.measured = {width, SlotDayLayout(width, head.text).height(head.expanded)};
    return head.measured.second;
}

int SlotGrid::heightForWidth(int width) const
{
    if (width == placed_width_ && !tops_.empty())
        return tops_.back();
    if (other_height_.first != width) {
        int height = 0;
        for (int i = 0; i < int(heads_.size()); ++i)
            height += day_height(i, width) + (i > 0 ? spacing() : 0);
        other_height_ = {width, height};
    }
    return other_height_.second;
}

QSize SlotGrid::sizeHint() const
{
    const int width = testAttribute(Qt::WA_Resized) ? this->width() : UIKit::px(320);
    return QSize(UIKit::px(320), heightForWidth(width));
}

QSize SlotGrid::minimumSizeHint() const
{
    return QSize(UIKit::px(200), sizeHint().height());
}

void SlotGrid::place_days()
{
    const int before = tops_.empty() ? -1 : tops_.back();
    other_height_ = {-1, 0};
    tops_.clear();
    // Not given its width yet, the grid measures nothing: days laid out for the width of every
    // new widget would stand on many lines, only to be laid out again a moment later.
    if (!testAttribute(Qt::WA_Resized) || heads_.empty()) {
        placed_width_ = -1;
        if (before != -1)
            updateGeometry();
        return;
    }
    placed_width_ = width();
    const int count = int(heads_.size());
    tops_.reserve(size_t(count) + 1);
    int top = 0;
    for (int i = 0; i < count; ++i) {
        tops_.push_back(top);
        const int height = day_height(i, placed_width_);
        if (i < rendered_days_) {
            if (SlotDayBlock *block = blocks_.value(dates_.at(i)))
                block->setGeometry(0, top, placed_width_, height);
        }
        top += height + (i + 1 < count ? spacing() : 0);
    }
    tops_.push_back(top);
    if (top != before)
        updateGeometry();
}

bool SlotGrid::event(QEvent *event)
{
    // A day changed its height (a header on another number of lines, a day folded): the days
    // below it move.
    if (event->type() == QEvent::LayoutRequest)
        place_days();
    return QWidget::event(event);
}

void SlotGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (event->size().width() != placed_width_)
        place_days();
}

bool SlotGrid::take_input(Input input)
{
    input_ = std::move(input);
    index_ = SlotGridRules::index_slots(input_.slot_list, input_.dates.today);
    const QString drawn_for = input_.mode + QLatin1Char('|') + input_.self_id + QLatin1Char('|') + input_.dates.today +
        QLatin1Char('|') + QString::number(input_.show_pending);
    if (drawn_for == drawn_for_)
        return true;
    labels_.clear();
    drawn_for_ = drawn_for;
    return false;
}

void SlotGrid::update_days(Input input)
{
    // Seen by the same viewer, only the days whose slots changed are drawn again.
    const QHash<QString, SlotGridRules::DayMap> before = index_;
    const bool same_view = take_input(std::move(input));
    const std::vector<bool> changed = make_heads(same_view && !overlay_ ? &before : nullptr);
    if (overlay_)
        rendered_cells_ = 0;
    for (int i = 0; i < rendered_days_ && i < dates_.size(); ++i) {
        SlotDayBlock *block = blocks_.value(dates_.at(i));
        if (block && changed[size_t(i)])
            update_block(block, i, overlay_);
    }
    place_days();
}

void SlotGrid::update_block(SlotDayBlock *block, int index, bool count_cells)
{
    const QString &date = block->date();
    const SlotGridRules::DayMap day = index_.value(date);
    const DayHead &head = heads_.at(size_t(index));
    const bool expanded = head.expanded;
    block->set_header(head.text, date == input_.dates.today);
    block->set_expanded(expanded);
    if (count_cells && expanded)
        rendered_cells_ += 9;
    for (int i = 0; i < int(SlotGridRules::TIMES.size()); ++i) {
        const auto found = day.constFind(SlotGridRules::TIMES.at(i));
        const QJsonObject slot = found == day.constEnd() ? QJsonObject() : found.value();
        const bool has_slot = found != day.constEnd();
        const QString state =
            has_slot ? SlotGridRules::slot_state(slot, input_.mode, input_.self_id) : SlotGridRules::STATE_NONE;
        block->set_cell(i, SlotGridRules::cell_caption(state, slot, input_.mode), state, style_for(state),
                        SlotGridRules::cell_enabled(has_slot, input_.mode));
    }
}

const QString &SlotGrid::day_label(const QString &date)
{
    auto found = labels_.find(date);
    if (found == labels_.end())
        found = labels_.insert(date, PanelRules::date_header(date, input_.dates));
    return found.value();
}

QJsonObject SlotGrid::slot_at(const QString &date, const QString &time) const
{
    const auto day = index_.constFind(date);
    if (day == index_.constEnd())
        return {};
    return day.value().value(time);
}

void SlotGrid::on_cell(const QString &date, const QString &time)
{
    QJsonObject slot = slot_at(date, time);
    if (slot.isEmpty())
        slot = QJsonObject{
            {QStringLiteral("date"), date}, {QStringLiteral("time"), time}, {QStringLiteral("status"), QString()}};
    emit cell_pressed(slot);
}

// --- cards -----------------------------------------------------------------------------------

namespace SlotGridCards {

QWidget *empty_slots(bool offline, const QString &mode)
{
    QString hint;
    if (offline)
        hint = QStringLiteral("Нет связи — показать пока нечего. Данные подтянутся при подключении");
    else if (mode == PanelRules::MODE_STUDENT)
        hint = QStringLiteral("Учитель ещё не открыл время для записи — загляните позже");
    else
        hint = QStringLiteral("Нажмите «+» сверху, чтобы открыть время для записи");
    QWidget *card = UIKit::empty_state(QStringLiteral("○"), EMPTY_SLOTS_TITLE, hint);
    card->setObjectName(QStringLiteral("ScheduleEmptySlots"));
    return card;
}

QWidget *slots_error(const QString &error_text, std::function<void()> retry)
{
    QWidget *column = UIKit::vbox(10);
    column->setObjectName(QStringLiteral("ScheduleSlotsError"));
    UIKit::box_layout(column)->addWidget(
        UIKit::empty_state(QStringLiteral("!"), SLOTS_ERROR_TITLE, error_text, UIKit::DANGER));
    KitButton *again = UIKit::button(QStringLiteral("Повторить"));
    again->setObjectName(QStringLiteral("ScheduleSlotsRetry"));
    QObject::connect(again, &QAbstractButton::clicked, column, [retry = std::move(retry)] {
        if (retry)
            retry();
    });
    UIKit::box_layout(column)->addWidget(again);
    return column;
}

QWidget *no_teacher()
{
    QWidget *card = UIKit::empty_state(
        QStringLiteral("!"), NO_TEACHER_TITLE,
        QStringLiteral("Обратитесь к администратору автошколы — после закрепления здесь появится запись"),
        UIKit::WARNING);
    card->setObjectName(QStringLiteral("ScheduleNoTeacher"));
    return card;
}

QWidget *loading()
{
    QWidget *column = UIKit::vbox(8);
    column->setObjectName(QStringLiteral("ScheduleLoading"));
    UIKit::box_layout(column)->addWidget(UIKit::skeleton(78));
    UIKit::box_layout(column)->addWidget(UIKit::skeleton_list(2, 64));
    UIKit::box_layout(column)->addWidget(UIKit::skeleton_list(2, 118));
    return column;
}

} // namespace SlotGridCards
