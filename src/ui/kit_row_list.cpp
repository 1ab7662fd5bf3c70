/*
 * Shows a long list of rows as one widget that paints captions, chips, notes and buttons itself,
 * asking the source for a row's content whenever it is needed. A row's height costs a text layout,
 * so it is measured late: the rows in sight first, the others in short timer slices, with the
 * first measured height standing in until then. heights_ holds what is known (-1 for not yet) and
 * tops_ the running sums, one entry more than there are rows; painting, hit testing and scrolling
 * read positions from tops_. A changed height must therefore be followed by _retop or _settle.
 * Pointer and keys both end in the triggered signal with a row and a button index.
 */
#include "ui/kit_row_list.h"

#include "ui/focus_ring.h"
#include "ui/kit_widget_paint.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

using namespace KitWidgetPaint;

namespace {

// How long one background turn may measure rows, so that the loop stays free for input.
constexpr qint64 SLICE_NS = 4'000'000;
// Height of the rectangle text is wrapped in, large enough that the width alone decides where
// lines break.
constexpr int BIG = 1 << 20;
constexpr int CHIP_FONT = 13;
constexpr int NOTE_FONT = 13;
constexpr int CAPTION_FONT = 14;

// The width is raised to at least 1, because callers subtract margins and may arrive at zero or
// less.
int wrapped_height(const QFontMetrics &metrics, int width, const QString &text)
{
    return metrics.boundingRect(QRect(0, 0, std::max(1, width), BIG), Qt::TextWordWrap, text).height();
}

} // namespace

// The fonts and spaces of the rows at one UI scale.
struct KitRowList::Metrics {
    // Marks the set as not filled yet, so the first call of _metrics() gets past its comparison.
    double scale = -1;
    QFont caption, note, chip, button, button_bold;
    int gap = 0; // between the parts of a row
    int separator = 0; // below each row: a space, the divider, a space
    int divider = 1;
    int button_gap = 0;
    QMargins chip_margin;
    int chip_radius = 0;
};

// One set serves every list and is filled again in place when the scale changes, so the returned
// reference shows the new values from then on.
const KitRowList::Metrics &KitRowList::_metrics() const
{
    static Metrics m;
    if (m.scale == UIKit::scale_factor())
        return m;
    m.scale = UIKit::scale_factor();
    m.caption = UIKit::font(CAPTION_FONT);
    m.note = UIKit::font(NOTE_FONT);
    m.chip = UIKit::font(CHIP_FONT);
    m.button = UIKit::font(UIKit::BODY_FONT_SIZE);
    m.button_bold = UIKit::font(UIKit::BODY_FONT_SIZE, true);
    m.gap = UIKit::px(8);
    // At least one pixel, so the divider does not round away at a small scale. It is set before
    // separator, which includes it: spaces of 10 and a divider of 1 make 21.
    m.divider = std::max(1, UIKit::px(1));
    m.separator = 2 * UIKit::px(10) + m.divider;
    m.button_gap = UIKit::px(8);
    m.chip_margin = QMargins(UIKit::px(9), UIKit::px(5), UIKit::px(9), UIKit::px(5));
    // Not scaled here, unlike the margins: paintEvent hands it to StylePaint::paint together with
    // factor().
    m.chip_radius = 9;
    return m;
}

// --- HeightMemo --------------------------------------------------------------------------------

namespace {

// The row text comes last, so a bar inside it cannot be taken for one of the two dividers in
// front. A width of 360 at scale 1.5 gives a key that begins with 360|1.5|.
QString memo_key(const QString &row, int width, double scale)
{
    return QString::number(width) + QLatin1Char('|') + QString::number(scale) + QLatin1Char('|') + row;
}

} // namespace

// Returns -1 for a height that is not kept; _measure takes any value from 0 up as a hit.
int KitRowList::HeightMemo::find(const QString &key, int width, double scale) const
{
    return heights_.value(memo_key(key, width, scale), -1);
}

void KitRowList::HeightMemo::keep(const QString &key, int width, double scale, int height)
{
    // A few widths of a few long lists at most: a phone turned, a window made wider.
    if (heights_.size() > 100'000)
        heights_.clear();
    // Clearing the memo loses no state: a height that is missing is laid out and kept again.
    heights_.insert(memo_key(key, width, scale), height);
}

// --- KitRowList ------------------------------------------------------------------------------

KitRowList::KitRowList(QList<ButtonKind> kinds, QWidget *parent) : QWidget(parent), kinds_(std::move(kinds))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // Moves must arrive without a button held down too, since hovered_ is kept up to date in
    // mouseMoveEvent.
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Makes a layout ask heightForWidth() for the list's height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    ring_ = new FocusRing(this);
    background_ = new QTimer(this);
    // Single shot, because _background_pass starts the timer again itself while rows are left to
    // measure.
    background_->setSingleShot(true);
    // A millisecond between slices, so that the loop goes back to wait (and takes input) between
    // them rather than running the whole pass as one busy turn.
    background_->setInterval(1);
    connect(background_, &QTimer::timeout, this, &KitRowList::_background_pass);
    // The last entry of tops_ is the bottom of the list, so an empty list still has one entry, 0.
    tops_.assign(1, 0);
}

KitRowList::~KitRowList() = default;

// An index out of range, such as the -1 of no focused row, gives an empty Row, so callers can look
// up buttons and texts without a check of their own.
KitRowList::Row KitRowList::row(int index) const
{
    return source_ && index >= 0 && index < count() ? source_(index) : Row{};
}

// Starts over with new content: every known height, the press and the hover are dropped. The
// focused row is kept as far as the list reaches; with focus on row 7 and 5 new rows it becomes
// row 4, and with none it becomes -1.
void KitRowList::set_rows(int count, Source source)
{
    source_ = std::move(source);
    heights_.assign(size_t(std::max(0, count)), -1);
    measured_ = 0;
    next_unmeasured_ = 0;
    estimate_ = 0;
    pressed_ = hovered_ = {-1, -1};
    focus_row_ = std::min(focus_row_, count - 1);
    // Width and scale are taken over before the first _measure, which lays the row out at width_.
    width_ = width();
    scale_ = UIKit::scale_factor();
    if (isVisible() && width_ > 0 && count > 0)
        _measure(0); // the first row's height stands in for the others
    _retop(0);
    updateGeometry();
    update();
    if (isVisible())
        QTimer::singleShot(0, this, [this] { _measure_in_sight(); });
}

// The source given to set_rows must already answer for the new index, as the row may be measured
// within this call. Rows above keep their tops; only those from the new row on are made again.
void KitRowList::append_row()
{
    heights_.push_back(-1);
    const int index = count() - 1;
    if (_follow_width())
        return;
    if (isVisible() && width_ > 0)
        _measure(index);
    _retop(index);
    updateGeometry();
    update(row_rect(index));
}

// For a row whose content changed at the source; the heights of the other rows stay.
void KitRowList::update_row(int index)
{
    // When _follow_width() returns true it has dropped every height, this row's included, so there
    // is nothing more to drop here.
    if (index < 0 || index >= count() || _follow_width() || width_ <= 0)
        return;
    if (!isVisible()) {
        // Measured when it is shown.
        if (heights_[size_t(index)] >= 0) {
            heights_[size_t(index)] = -1;
            --measured_;
            // The background pass only walks forward, so it has to be set back to a row that lost
            // its height behind it.
            next_unmeasured_ = std::min(next_unmeasured_, index);
        }
        return;
    }
    // _measure returns at once for a known height, so the old one is dropped first; measured_ goes
    // down here because _measure counts the row again.
    if (heights_[size_t(index)] >= 0) {
        heights_[size_t(index)] = -1;
        --measured_;
    }
    const int before = tops_[size_t(index) + 1] - tops_[size_t(index)];
    _measure(index);
    if (heights_[size_t(index)] != before)
        _settle(index);
    else
        update(row_rect(index));
}

// --- measuring -------------------------------------------------------------------------------

ControlLook KitRowList::_look(const ButtonKind &kind) const
{
    // Looked up anew at each call, so the list holds no copy of a theme's look.
    return kind.look ? kind.look() : KitLook::of_kind(*KitLook::theme_for(this), LookKind::PushButton);
}

// The caption wraps between the margins of the normal look, whatever state the button is in, so
// hover and press never change a height. With a text of 40, margins of 8 above and below and a
// scaled minimum of 48, the result is 56.
int KitRowList::_button_height(const ButtonKind &kind, int width) const
{
    const Metrics &m = _metrics();
    const QMargins margin = margins_of(_look(kind).normal);
    const QFontMetrics metrics(kind.bold ? m.button_bold : m.button);
    // At least one line of the font, so an empty caption still gives a button of normal height.
    const int text = std::max(metrics.height(), wrapped_height(metrics, width - margin.left() - margin.right(), kind.text));
    return std::max(UIKit::px(kind.min_height), text + margin.top() + margin.bottom());
}

bool KitRowList::_fit_side_by_side(const QList<int> &kinds, int each) const
{
    // Side by side only while every caption's longest word fits its share: a word is never cut.
    const Metrics &m = _metrics();
    for (int kind_index : kinds) {
        if (kind_index < 0 || kind_index >= kinds_.size())
            continue;
        const ButtonKind &kind = kinds_.at(kind_index);
        const QMargins margin = margins_of(_look(kind).normal);
        const QFontMetrics metrics(kind.bold ? m.button_bold : m.button);
        for (const QString &word : kind.text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // A word of 70 pixels between margins of 12 needs a share of at least 94; one word too
            // wide stacks the whole row's buttons.
            if (metrics.horizontalAdvance(word) > each - margin.left() - margin.right())
                return false;
        }
    }
    return true;
}

// Boxes are relative to the row's own top. Measuring, painting and hit testing all come here, so a
// button is pressed where it is drawn. The result has one button box for each entry of
// row.buttons, even for an unknown kind (height 0), which keeps the indexes of both lists equal.
KitRowList::Boxes KitRowList::_lay_out(const Row &row, int width) const
{
    const Metrics &m = _metrics();
    Boxes boxes;
    int y = 0;
    boxes.caption = QRect(0, y, width, wrapped_height(QFontMetrics(m.caption), width, row.caption));
    // QRect::bottom() is the last pixel row inside the box, so the next free one is one further.
    y = boxes.caption.bottom() + 1;
    if (!row.chip.isEmpty()) {
        const QFontMetrics metrics(m.chip);
        const int w = std::min(width, metrics.horizontalAdvance(row.chip) + m.chip_margin.left() + m.chip_margin.right());
        y += m.gap;
        boxes.chip = QRect(0, y, w, metrics.height() + m.chip_margin.top() + m.chip_margin.bottom());
        y = boxes.chip.bottom() + 1;
    }
    if (!row.note.isEmpty()) {
        y += m.gap;
        boxes.note = QRect(0, y, width, wrapped_height(QFontMetrics(m.note), width, row.note));
        y = boxes.note.bottom() + 1;
    }
    const int n = int(row.buttons.size());
    if (n > 0) {
        y += m.gap;
        // Three buttons in a width of 360 with gaps of 8 get (360 - 16) / 3 = 114 each; the last
        // starts at 244 and takes the remaining 116.
        const int each = (width - m.button_gap * (n - 1)) / n;
        if (_fit_side_by_side(row.buttons, each)) {
            // One line of buttons of one height, the tallest caption's.
            int height = 0;
            for (int kind : row.buttons)
                height = std::max(height, kind >= 0 && kind < kinds_.size() ? _button_height(kinds_.at(kind), each) : 0);
            for (int i = 0; i < n; ++i) {
                // The last button takes what the division leaves, so the line ends at the edge.
                const int x = i * (each + m.button_gap);
                boxes.buttons.push_back(QRect(x, y, i == n - 1 ? width - x : each, height));
            }
            y += height;
        } else {
            // A narrow phone at a large scale: one above the other, each the whole width.
            for (int i = 0; i < n; ++i) {
                const int kind = row.buttons.at(i);
                const int height = kind >= 0 && kind < kinds_.size() ? _button_height(kinds_.at(kind), width) : 0;
                if (i > 0)
                    y += m.button_gap;
                boxes.buttons.push_back(QRect(0, y, width, height));
                y += height;
            }
        }
    }
    // Every row includes the room for its divider, the last one too; heightForWidth() takes that
    // one off again.
    boxes.height = y + m.separator;
    return boxes;
}

// Holds what the height depends on within a row, so chip_color is left out. The parts are set
// apart by a control character, so the same words as chip or as note give different keys. Buttons
// enter by kind number, not by caption, so a shared memo suits lists made with the same kinds.
QString KitRowList::_memo_key(const Row &row)
{
    QString key = row.caption;
    key += QChar(0x1F);
    key += row.chip;
    key += QChar(0x1F);
    key += row.note;
    for (int kind : row.buttons)
        key += QChar(0x1F) + QString::number(kind);
    return key;
}

// Finds the height of one row at width_, from the memo or by layout. Returns true when it differs
// from the room tops_ gives the row, which tells the caller that the tops from here on must be
// made again; a row already measured returns false. The caller checks that index exists and width_
// is above 0.
bool KitRowList::_measure(int index)
{
    // A reference into heights_, so the source must not add or replace rows while it is asked
    // below.
    int &height = heights_[size_t(index)];
    if (height >= 0)
        return false;
    // While set_rows or append_row is under way, tops_ may not match heights_ in size yet; -1 then
    // makes any height count as changed.
    const int old = tops_.size() == heights_.size() + 1 && index + 1 < int(tops_.size())
        ? tops_[size_t(index) + 1] - tops_[size_t(index)]
        : -1;
    const Row shown = source_ ? source_(index) : Row{};
    const double scale = UIKit::scale_factor();
    const QString key = memo_ ? _memo_key(shown) : QString();
    const int kept = memo_ ? memo_->find(key, width_, scale) : -1;
    height = kept >= 0 ? kept : _lay_out(shown, width_).height;
    if (kept < 0)
        ++measures_;
    if (memo_ && kept < 0)
        memo_->keep(key, width_, scale, height);
    ++measured_;
    // The first height found stands in for the unmeasured rows until the heights are forgotten.
    if (estimate_ == 0)
        estimate_ = height;
    return height != old;
}

// Leaves tops_ as it was, so the caller must follow with _retop(0).
void KitRowList::_forget_heights()
{
    std::fill(heights_.begin(), heights_.end(), -1);
    measured_ = 0;
    next_unmeasured_ = 0;
    estimate_ = 0;
}

// Makes the tops after row from again and trusts tops_[from] itself. Heights of 90, unknown and
// 120 with an estimate of 90 give tops of 0, 90, 180 and 300. With from equal to the number of
// rows, the existing tops stay.
void KitRowList::_retop(int from)
{
    const size_t n = heights_.size();
    tops_.resize(n + 1);
    from = std::clamp(from, 0, int(n));
    if (from == 0)
        tops_[0] = 0;
    const int stand_in = estimate_ > 0 ? estimate_ : _metrics().separator;
    for (size_t i = size_t(from); i < n; ++i)
        tops_[i + 1] = tops_[i] + (heights_[i] >= 0 ? heights_[i] : stand_in);
}

int KitRowList::heightForWidth(int width) const
{
    Q_UNUSED(width)
    // The heights at the present width, whatever width is asked about: a layout probes widths
    // a pixel apart, and the rows are measured again at the width they are given. The last row
    // has no divider below it.
    return heights_.empty() ? 0 : tops_.back() - _metrics().separator;
}

QSize KitRowList::sizeHint() const
{
    return QSize(UIKit::px(200), heightForWidth(width()));
}

QSize KitRowList::minimumSizeHint() const
{
    return QSize(UIKit::px(120), 0);
}

QScrollArea *KitRowList::_scroll() const
{
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up))
            return scroll;
    }
    return nullptr;
}

// Finds the last row whose top is at or above y, leaving the list's bottom out of the search. With
// tops of 0, 90, 180 and 300, y = 90 gives row 1. Positions outside are clamped, -5 to row 0 and
// 500 to row 2, so a caller that cares must check the row's bottom itself.
int KitRowList::_row_at(int y) const
{
    if (heights_.empty())
        return -1;
    const auto it = std::upper_bound(tops_.begin(), tops_.end() - 1, y);
    return std::clamp(int(it - tops_.begin()) - 1, 0, count() - 1);
}

// Brings the tops, the widget's height, the scroll position and the paint in line after heights
// changed from first_changed on. Passing count() means the tops are right already.
void KitRowList::_settle(int first_changed)
{
    // The row at the top of the view keeps its place when rows above it changed height.
    QScrollArea *scroll = _scroll();
    // The view and its top row are read before _retop, while tops_ still describes what is on
    // screen.
    const QRect seen = _seen();
    const int anchor = seen.isEmpty() ? -1 : _row_at(seen.top());
    const int anchor_top = anchor >= 0 ? tops_[size_t(anchor)] : 0;
    _retop(first_changed);
    if (heightForWidth(width()) != height()) {
        // The new height reaches the scroll area before the next paint, so no row is cut at
        // the list's old edge.
        updateGeometry();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    // A change in the top row itself, or below it, does not move that row's top. If row 2 grows by
    // 20 while row 6 is at the top, the bar moves on by 20. The bar clamps to its range, which is
    // why the new height had to reach the scroll area first.
    if (scroll && anchor > first_changed && seen.top() > 0) {
        const int moved = tops_[size_t(anchor)] - anchor_top;
        if (moved != 0) {
            QScrollBar *bar = scroll->verticalScrollBar();
            bar->setValue(bar->value() + moved);
        }
    }
    update();
}

int KitRowList::_measure_span(int first, int bottom)
{
    // The running top is kept here and the tops made again once, after the span: a retop per
    // row would make the span's cost grow with the list.
    int first_changed = count();
    int y = tops_[size_t(first)];
    for (int index = first; index < count() && y <= bottom; ++index) {
        if (_measure(index))
            first_changed = std::min(first_changed, index);
        y += heights_[size_t(index)];
    }
    if (first_changed < count())
        _retop(first_changed);
    return first_changed;
}

// In the list's own coordinates, so its edges compare directly with tops_; empty when the list is
// scrolled out of view.
QRect KitRowList::_seen() const
{
    // The part of the list inside its scroll area's viewport; the whole list without one.
    QScrollArea *scroll = _scroll();
    if (!scroll || !scroll->viewport())
        return visibleRegion().boundingRect();
    const QWidget *viewport = scroll->viewport();
    return QRect(mapFrom(viewport, QPoint(0, 0)), viewport->size()).intersected(rect());
}

void KitRowList::_measure_in_sight()
{
    // This runs from a zero timer, so width, rows and visibility may have changed since it was
    // asked for and are looked at again.
    _follow_width();
    if (heights_.empty() || width_ <= 0 || !isVisible())
        return;
    const QRect seen = _seen();
    if (!seen.isEmpty()) {
        // The rows in sight and a screen's worth below, so a short scroll finds them ready.
        const int changed = _measure_span(_row_at(seen.top()), seen.bottom() + seen.height());
        if (changed < count())
            _settle(count()); // the tops are made already; the height and the paint follow
    }
    if (measured_ < count() && !background_->isActive())
        background_->start();
}

// Measures rows in order until the slice is used up, then starts the timer for the next one. No
// row before next_unmeasured_ may be left without a height: whoever drops one measures it at once
// or sets the index back, or the timer would go on without progress.
void KitRowList::_background_pass()
{
    if (_follow_width() || heights_.empty() || width_ <= 0) {
        if (measured_ < count() && width_ > 0)
            background_->start();
        return;
    }
    QElapsedTimer slice;
    slice.start();
    int first_changed = count();
    // The time is looked at between rows, so one costly row can run past the slice.
    while (next_unmeasured_ < count() && slice.nsecsElapsed() < SLICE_NS) {
        if (_measure(next_unmeasured_))
            first_changed = std::min(first_changed, next_unmeasured_);
        ++next_unmeasured_;
    }
    if (first_changed < count())
        _settle(first_changed);
    if (measured_ < count())
        background_->start();
}

void KitRowList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A change of height alone leaves the heights valid, so the list growing through its own
    // measuring does not start another round.
    if (_follow_width())
        QTimer::singleShot(0, this, [this] { _measure_in_sight(); });
}

// Returns true when width or scale changed and the heights were dropped; positions a caller read
// before are then out of date. Methods that rely on heights call this first, as they may run
// before the resize event has arrived.
bool KitRowList::_follow_width()
{
    if (width() == width_ && scale_ == UIKit::scale_factor())
        return false;
    // Heights are kept for one width and scale: another one measures the rows again, those in
    // sight first.
    width_ = width();
    scale_ = UIKit::scale_factor();
    _forget_heights();
    if (!heights_.empty() && width_ > 0 && isVisible())
        _measure(0);
    _retop(0);
    updateGeometry();
    return true;
}

void KitRowList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // set_rows measures nothing while the list is hidden, so showing it starts the work.
    QTimer::singleShot(0, this, [this] { _measure_in_sight(); });
}

QRect KitRowList::row_rect(int index)
{
    if (index < 0 || index >= count())
        return {};
    _follow_width();
    if (width_ > 0 && _measure(index))
        _settle(index);
    return QRect(0, tops_[size_t(index)], width(), tops_[size_t(index) + 1] - tops_[size_t(index)]);
}

QRect KitRowList::button_rect(int index, int button)
{
    const QRect at = row_rect(index);
    if (at.isNull())
        return {};
    const Boxes boxes = _lay_out(row(index), width());
    if (button < 0 || button >= int(boxes.buttons.size()))
        return {};
    return boxes.buttons[size_t(button)].translated(0, at.top());
}

// --- painting --------------------------------------------------------------------------------

void KitRowList::_paint_button(QPainter &painter, const ButtonKind &kind, const QRect &rect, bool pressed,
                               bool hovered, bool focused) const
{
    const Metrics &m = _metrics();
    const ControlLook look = _look(kind);
    paint_style(painter, rect, state_style(look, isEnabled(), pressed, hovered));
    if (focused && look.focus)
        paint_style(painter, rect, look.focus);
    painter.setPen(KitLook::text_for(look, isEnabled(), pressed, hovered, focused));
    painter.setFont(kind.bold ? m.button_bold : m.button);
    // The same margins and wrapping as in _button_height, so the caption fills the height measured
    // for it.
    painter.drawText(rect.marginsRemoved(margins_of(look.normal)), Qt::AlignCenter | Qt::TextWordWrap, kind.text);
}

void KitRowList::paintEvent(QPaintEvent *event)
{
    painted_ = 0;
    _follow_width();
    if (heights_.empty() || width_ <= 0)
        return;
    const QRect area = event->rect();
    // Rows coming into sight are measured before they are drawn; a change of height below the
    // view top needs no scroll, only the tops after it.
    if (_measure_span(_row_at(area.top()), area.bottom()) < count())
        updateGeometry();

    const Metrics &m = _metrics();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool ring = ring_->shown();
    // The first row is searched again, because the span just measured may have moved the tops.
    for (int index = _row_at(area.top()); index < count() && tops_[size_t(index)] <= area.bottom(); ++index) {
        const Row shown = source_(index);
        const Boxes boxes = _lay_out(shown, width());
        const int top = tops_[size_t(index)];
        painter.setPen(UIKit::MUTED);
        painter.setFont(m.caption);
        painter.drawText(boxes.caption.translated(0, top), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         shown.caption);
        if (!shown.chip.isEmpty()) {
            const QColor fill = KitColor::at_opacity(shown.chip_color, 0.16);
            StyleBox chip;
            chip.fill = fill;
            chip.border_color = KitColor::at_opacity(shown.chip_color, 0.55);
            chip.border_width = 1;
            chip.set_radius(m.chip_radius);
            const QRect rect = boxes.chip.translated(0, top);
            StylePaint::paint(painter, rect, chip, factor());
            painter.setPen(UIKit::readable_on(shown.chip_color, fill));
            painter.setFont(m.chip);
            painter.drawText(rect.marginsRemoved(m.chip_margin), Qt::AlignCenter, shown.chip);
        }
        if (!shown.note.isEmpty()) {
            painter.setPen(UIKit::MUTED);
            painter.setFont(m.note);
            painter.drawText(boxes.note.translated(0, top), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                             shown.note);
        }
        for (int b = 0; b < int(boxes.buttons.size()); ++b) {
            const int kind = shown.buttons.at(b);
            if (kind < 0 || kind >= kinds_.size())
                continue;
            const std::pair<int, int> here{index, b};
            _paint_button(painter, kinds_.at(kind), boxes.buttons[size_t(b)].translated(0, top), pressed_ == here,
                          hovered_ == here, ring && focus_row_ == index && focus_button_ == b);
        }
        if (index < count() - 1) {
            // Centres the divider in the room below the row: with a separator of 21 and a divider
            // of 1 it starts 10 pixels into it.
            const int y = tops_[size_t(index) + 1] - m.separator + (m.separator - m.divider) / 2;
            painter.fillRect(QRect(0, y, width(), m.divider), UIKit::BORDER);
        }
        ++painted_;
    }
}

// --- pointer ---------------------------------------------------------------------------------

std::pair<int, int> KitRowList::_button_at(const QPoint &pos)
{
    const int index = _row_at(pos.y());
    // _row_at gives the last row for any position below the list, so its bottom is checked here.
    if (index < 0 || pos.y() >= tops_[size_t(index) + 1])
        return {-1, -1};
    const Boxes boxes = _lay_out(row(index), width());
    for (int b = 0; b < int(boxes.buttons.size()); ++b) {
        if (boxes.buttons[size_t(b)].translated(0, tops_[size_t(index)]).contains(pos))
            return {index, b};
    }
    return {-1, -1};
}

void KitRowList::mousePressEvent(QMouseEvent *event)
{
    const std::pair<int, int> under =
        event->button() == Qt::LeftButton ? _button_at(event->position().toPoint()) : std::pair{-1, -1};
    if (under.first < 0) {
        // Beside the buttons: the press is the scroll area's, for a drag or a pull.
        event->ignore();
        return;
    }
    pressed_ = under;
    // As a kit button takes the focus from a tap: without the ring, which only keys bring.
    focus_row_ = under.first;
    focus_button_ = under.second;
    // The focused row and button are set before this call: focusInEvent falls back to _focus(0, 0)
    // when no row has the focus, and that could scroll the list away from the tap.
    setFocus(Qt::MouseFocusReason);
    _announce();
    update();
}

void KitRowList::mouseMoveEvent(QMouseEvent *event)
{
    const std::pair<int, int> under = _button_at(event->position().toPoint());
    // A finger that leaves the button lets it go, as a kit button does.
    if (pressed_.first >= 0 && under != pressed_) {
        // Coming back to the button does not press it again, so the release then triggers nothing.
        pressed_ = {-1, -1};
        update();
    }
    if (under != hovered_) {
        hovered_ = under;
        setCursor(under.first >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    event->ignore();
}

void KitRowList::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (hovered_.first >= 0) {
        hovered_ = {-1, -1};
        update();
    }
}

void KitRowList::mouseReleaseEvent(QMouseEvent *event)
{
    const std::pair<int, int> pressed = pressed_;
    // The press ends with any release, before the checks below, so none is left over when they
    // fail.
    pressed_ = {-1, -1};
    update();
    if (pressed.first < 0 || event->button() != Qt::LeftButton || _button_at(event->position().toPoint()) != pressed) {
        event->ignore();
        return;
    }
    // Sent last, from a copy of the press: a slot may replace the rows, and nothing here reads
    // them afterwards.
    emit triggered(pressed.first, pressed.second);
}

// --- keys ------------------------------------------------------------------------------------

bool KitRowList::focus_ring_shown() const
{
    return ring_->shown();
}

QString KitRowList::button_name(int index, int button) const
{
    const Row shown = row(index);
    const int kind = button >= 0 && button < shown.buttons.size() ? shown.buttons.at(button) : -1;
    return kind >= 0 && kind < kinds_.size() ? kinds_.at(kind).name : QString();
}

// Reads as the button's caption, a colon and the row's caption, such as "Open: Report"; without
// such a button it is the row's caption alone.
QString KitRowList::accessible_text(int index, int button) const
{
    const Row shown = row(index);
    if (button < 0 || button >= shown.buttons.size())
        return shown.caption;
    const int kind = shown.buttons.at(button);
    const QString text = kind >= 0 && kind < kinds_.size() ? kinds_.at(kind).text : QString();
    return text + QStringLiteral(": ") + shown.caption;
}

void KitRowList::_announce()
{
    // A screen reader hears the button the keys reached, with the row it acts on.
    setAccessibleName(accessible_text(focus_row_, focus_button_));
    if (focus_row_ >= 0 && focus_button_ >= 0) {
        const Row shown = row(focus_row_);
        if (focus_button_ < shown.buttons.size()) {
            const int kind = shown.buttons.at(focus_button_);
            if (kind >= 0 && kind < kinds_.size())
                setAccessibleDescription(kinds_.at(kind).name);
        }
    }
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void KitRowList::_focus(int index, int button)
{
    // The old row's place is taken before the focus moves on, so that its ring is painted away.
    const QRect old = row_rect(focus_row_);
    focus_row_ = index;
    focus_button_ = button;
    if (!old.isNull())
        update(old);
    const QRect rect = button_rect(index, button);
    if (QScrollArea *scroll = _scroll(); scroll && scroll->widget() && !rect.isNull()) {
        // A pending layout is carried out first, or mapTo would work with the list's former place.
        if (QLayout *layout = scroll->widget()->layout())
            layout->activate();
        const QPoint center = mapTo(scroll->widget(), rect.center());
        const int margin = UIKit::px(12);
        // ensureVisible takes a point and the room around it, so half the button's size plus the
        // margin brings the whole button into view: 100 wide with a margin of 12 asks for 62 on
        // each side.
        scroll->ensureVisible(center.x(), center.y(), rect.width() / 2 + margin, rect.height() / 2 + margin);
    }
    _announce();
    update(row_rect(index));
}

// Tab and Backtab walk the buttons inside this one widget; returning true tells Qt that the key
// was used and the focus stays here.
bool KitRowList::focusNextPrevChild(bool next)
{
    if (!hasFocus() || heights_.empty())
        return QWidget::focusNextPrevChild(next);
    // The next button in the direction, row by row; past the last one the focus moves on.
    int index = focus_row_ < 0 ? (next ? 0 : count() - 1) : focus_row_;
    // With no row focused it starts one place outside the row's buttons, so the step below lands
    // on the first or the last. From button 1 of 2, a step forward gives 2, which is past the end,
    // and the loop goes on to button 0 of the next row.
    int button = focus_row_ < 0 ? (next ? -1 : int(row(index).buttons.size())) : focus_button_;
    button += next ? 1 : -1;
    while (index >= 0 && index < count()) {
        const int buttons = int(row(index).buttons.size());
        if (button >= 0 && button < buttons) {
            _focus(index, button);
            return true;
        }
        index += next ? 1 : -1;
        if (index < 0 || index >= count())
            break;
        button = next ? 0 : int(row(index).buttons.size()) - 1;
    }
    return QWidget::focusNextPrevChild(next);
}

void KitRowList::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (heights_.empty())
        return;
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
        const bool forward = event->reason() == Qt::TabFocusReason;
        // The first button from the side the keys came from.
        int index = forward ? 0 : count() - 1;
        while (index >= 0 && index < count() && row(index).buttons.isEmpty())
            index += forward ? 1 : -1;
        if (index < 0 || index >= count()) {
            // Nothing to press here: the keys go on.
            QTimer::singleShot(0, this, [this, forward] {
                // Done a turn later, once this focus change is complete, and only if the focus has
                // not gone elsewhere by then. The base method is called directly, since the
                // override would search the rows again.
                if (hasFocus())
                    QWidget::focusNextPrevChild(forward);
            });
            return;
        }
        _focus(index, forward ? 0 : int(row(index).buttons.size()) - 1);
        return;
    }
    // A focus that comes by other means than Tab keeps the button it had and takes the first one
    // only when there is none.
    if (focus_row_ < 0 || focus_row_ >= count())
        _focus(0, 0);
    update();
}

void KitRowList::keyPressEvent(QKeyEvent *event)
{
    if (UIKit::is_back_key(event)) {
        event->ignore();
        return;
    }
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && focus_row_ >= 0) {
        // The same button a row up or down, skipping rows without buttons.
        const int by = event->key() == Qt::Key_Down ? 1 : -1;
        for (int index = focus_row_ + by; index >= 0 && index < count(); index += by) {
            const int buttons = int(row(index).buttons.size());
            if (buttons > 0) {
                // A shorter row takes its last button: from button 2 to a row of two the focus
                // lands on button 1.
                _focus(index, std::min(focus_button_, buttons - 1));
                break;
            }
        }
        // Accepted at the first and last row as well, so the key is not passed on to the parent
        // widgets.
        event->accept();
        return;
    }
    if (plain && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) && focus_row_ >= 0) {
        const int buttons = int(row(focus_row_).buttons.size());
        const int button = focus_button_ + (event->key() == Qt::Key_Right ? 1 : -1);
        if (button >= 0 && button < buttons)
            _focus(focus_row_, button);
        event->accept();
        return;
    }
    // A held key triggers once; its repeats go on to the base class.
    if (UIKit::is_press_key(event) && !event->isAutoRepeat() && focus_row_ >= 0 && focus_row_ < count() &&
        focus_button_ >= 0 && focus_button_ < row(focus_row_).buttons.size()) {
        event->accept();
        emit triggered(focus_row_, focus_button_);
        return;
    }
    QWidget::keyPressEvent(event);
}
