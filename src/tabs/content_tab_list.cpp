/*
 * Shows a column of cards with chips, texts and buttons, painted and hit-tested by one widget
 * instead of a widget per card. set_items stores the JSON rows; the card texts and the layout of a
 * row are derived when first needed and cached in that row. A row without a layout counts with an
 * estimated height, and _update_offsets sums the heights into the row tops that painting, hit
 * tests and scrolling share. _prepare_visible lays out the rows near the view, then a timer works
 * through the others in short slices. _layout can make the tops stale, so _update_offsets has to
 * run before offsets_ is read again. Taps and keys both end in action_triggered.
 */
#include "tabs/content_tab_list.h"

#include "platform/json_text.h"
#include "ui/focus_ring.h"
#include "ui/kit_motion.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QCoreApplication>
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

namespace {

// Logical sizes of a card, as the kit lays out its card, labels, chips and buttons.
constexpr int ROW_GAP = 10;
// Gap between the blocks inside one card. _estimate counts it too, so a change here moves the
// guessed heights along with the real ones.
constexpr int CARD_GAP = 8;
constexpr int TITLE_GAP = 6;
constexpr int CHIP_GAP = 6;
constexpr int BUTTON_GAP = 8;
// One background slice: short enough that a frame is never missed because of it.
constexpr qint64 SLICE_NS = 4'000'000;

// Muted leaves the switch and shares the final return, which also covers a value outside the enum.
QColor tone_color(ContentTabRules::CardTone tone)
{
    switch (tone) {
    case ContentTabRules::CardTone::Accent:
        return UIKit::ACCENT;
    case ContentTabRules::CardTone::Success:
        return UIKit::SUCCESS;
    case ContentTabRules::CardTone::Danger:
        return UIKit::DANGER;
    case ContentTabRules::CardTone::Warning:
        return UIKit::WARNING;
    case ContentTabRules::CardTone::Muted:
        break;
    }
    return UIKit::MUTED;
}

// _lay_out sizes the chip boxes with the same margins, written out there a second time. Change
// both together, or the text will no longer fit the box it was measured for.
StyleBox chip_style(const QColor &color)
{
    StyleBox box;
    box.fill = KitColor::at_opacity(color, 0.16);
    box.border_color = KitColor::at_opacity(color, 0.55);
    box.border_width = 1;
    box.set_radius(9);
    box.content_margin = QMargins(9, 5, 9, 5);
    return box;
}

// Works on a copy, so the look held by the theme stays as it is for other buttons. Only these four
// text colours change; the boxes behind the text remain those of the base look.
ControlLook danger_look(const ControlLook &base)
{
    ControlLook look = base;
    look.text = look.text_hover = look.text_pressed = look.text_focus = UIKit::DANGER;
    return look;
}

// The caption is stored in the ActionBox when the card is laid out, so the text that was measured
// is also the text that is painted.
QString action_text(ContentCardList::Action action)
{
    switch (action) {
    case ContentCardList::Action::Link:
        return QStringLiteral("Открыть материал");
    case ContentCardList::Action::Edit:
        return QStringLiteral("Изменить");
    case ContentCardList::Action::Delete:
        break;
    }
    return QStringLiteral("Удалить");
}

} // namespace

ContentCardList::ContentCardList(QScrollArea *scroll, bool lessons, QWidget *parent)
    : QWidget(parent), scroll_(scroll), lessons_(lessons)
{
    setObjectName(lessons ? QStringLiteral("ScheduleRows") : QStringLiteral("MaterialRows"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true); // the button under the pointer shows it, as a kit button does
    ring_ = new FocusRing(this);
    // Single shot with interval 0: a pass runs once the event loop has dealt with what is waiting,
    // and it starts the timer again itself while rows remain. Input and paint thus get their turn
    // between two slices.
    background_ = new QTimer(this);
    background_->setSingleShot(true);
    background_->setInterval(0);
    connect(background_, &QTimer::timeout, this, &ContentCardList::_background_pass);
    if (scroll_)
        connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            // A drag that began on a button scrolls instead: the button lets go.
            if (pressed_) {
                // With pressed_ empty, the later release finds nothing to compare with and emits
                // no action.
                pressed_.reset();
                update();
            }
            _prepare_visible();
        });
}

ContentCardList::~ContentCardList() = default;

QFont ContentCardList::_font(int size, bool bold) const
{
    return UIKit::font(size, bold);
}

// --- rows ----------------------------------------------------------------------------------

void ContentCardList::set_items(const QJsonArray &items, bool editable)
{
    // Compared before editable_ is overwritten. Editable cards carry two more buttons, so a change
    // of this flag makes every cached layout wrong, even for equal items.
    const bool same_edit = editable == editable_;
    editable_ = editable;
    std::vector<Row> rows;
    rows.reserve(size_t(items.size()));
    // A shorter list has to be caught here: when only the tail was removed, each remaining row
    // matches its old one and the loop sees no change.
    bool changed = size_t(items.size()) != rows_.size() || !same_edit;
    for (qsizetype i = 0; i < items.size(); ++i) {
        Row row;
        row.item = items.at(i).toObject();
        // Rows are matched by position, not by id. From [A, B, C] to [A, D, C] only row 1 is built
        // anew, but with X put in front, [X, A, B, C], no position matches and all four are. Each
        // old row is moved out at its own index and not read again after that.
        if (same_edit && size_t(i) < rows_.size() && rows_[size_t(i)].item == row.item) {
            row = std::move(rows_[size_t(i)]);
        } else {
            changed = true;
        }
        rows.push_back(std::move(row));
    }
    rows_ = std::move(rows);
    // A Tab stop only where there is a button to press.
    bool pressable = editable;
    // Without edit buttons the link is the only button a card can have, so one row with a url that
    // is not blank is enough to make the list a Tab stop.
    for (size_t i = 0; !pressable && i < rows_.size(); ++i)
        pressable = !json_text(rows_[i].item.value(QStringLiteral("url")), JsonText::DISPLAY).trimmed().isEmpty();
    setFocusPolicy(pressable ? Qt::TabFocus : Qt::NoFocus);
    // Recounted from the rows that kept their layout. The count has to equal the number of rows
    // holding one, because the background passes go on until it reaches count().
    laid_out_ = 0;
    for (const Row &row : rows_)
        laid_out_ += row.layout ? 1 : 0;
    next_background_ = 0;
    // An empty list gives -1, which focusNextPrevChild takes as "no row yet". An index past the
    // new end falls back to the last row.
    focus_row_ = std::min(focus_row_, count() - 1);
    // Both name a row by its index, and that index may now belong to another item. A press begun
    // before the change must not act on the new one.
    pressed_.reset();
    hovered_.reset();
    offsets_dirty_ = true;
    updateGeometry();
    // Setting equal items again, as a refresh does, does not replay the entrance.
    if (changed)
        _start_entrance();
    _prepare_visible();
    update();
}

QJsonObject ContentCardList::item(int row) const
{
    return row >= 0 && row < count() ? rows_[size_t(row)].item : QJsonObject();
}

// The row has to be within 0 and count() - 1, as it is not checked here. The reference points into
// the row and lasts until set_items replaces the rows.
const ContentTabRules::Card &ContentCardList::card(int row)
{
    Row &r = rows_[size_t(row)];
    if (!r.card)
        r.card = lessons_ ? ContentTabRules::lesson_card(r.item) : ContentTabRules::material_card(r.item);
    return *r.card;
}

// Reads from the layout, laying the row out if needed, so parts that are empty in the card do not
// appear. Captions come whole, even where the paint shortens them.
QStringList ContentCardList::texts(int row)
{
    QStringList out;
    const Layout &layout = _layout(row);
    // The title first, then the chips beside it, then the rest in reading order.
    if (!layout.pieces.empty())
        out << layout.pieces.front().text;
    for (const ChipBox &chip : layout.chips)
        out << chip.chip.text;
    for (size_t i = 1; i < layout.pieces.size(); ++i)
        out << layout.pieces[i].text;
    for (const ActionBox &action : layout.actions)
        out << action.text;
    return out;
}

QList<ContentCardList::Action> ContentCardList::actions(int row)
{
    QList<Action> out;
    for (const ActionBox &action : _layout(row).actions)
        out << action.action;
    return out;
}

// Boxes are stored relative to the top of their card, and the row's offset turns them into list
// coordinates. Rows above may still count with an estimate, so the result can shift once they are
// laid out.
QRect ContentCardList::action_rect(int row, Action action)
{
    const Layout &layout = _layout(row);
    _update_offsets();
    for (const ActionBox &box : layout.actions) {
        if (box.action == action)
            return box.rect.translated(0, offsets_[size_t(row)]);
    }
    return QRect();
}

QRect ContentCardList::row_rect(int row)
{
    const int height = _layout(row).height;
    _update_offsets();
    return QRect(0, offsets_[size_t(row)], width(), height);
}

QStringList ContentCardList::chip_names(int row)
{
    QStringList out;
    for (const ChipBox &chip : _layout(row).chips)
        out << chip.chip.name;
    return out;
}

// --- layout --------------------------------------------------------------------------------

ContentCardList::Layout ContentCardList::_lay_out(const ContentTabRules::Card &card, int width) const
{
    Layout out;
    const StyleRef style = UIKit::_card_box();
    const QMargins m = StylePaint::scaled(style ? style->content_margin : QMargins(), UIKit::scale_factor());
    // At least 1, so that a width smaller than the margins still gives a box to wrap text in.
    const int inner = std::max(1, width - m.left() - m.right());
    int y = m.top();
    bool first = true;
    // Called before each block: it adds the gap between two blocks but none above the first, so
    // the card starts right at its top margin.
    const auto next = [&] {
        if (!first)
            y += UIKit::px(CARD_GAP);
        first = false;
    };
    const auto text = [&](const QString &shown, int size, bool bold, Role role, int gap_before) {
        // Only the height of the measured box is used; the piece takes the full inner width.
        // _paint_row has to draw with the same font and word wrap, or the lines break differently
        // and run out of the box.
        const QFontMetrics metrics(_font(size, bold));
        // A tall box, not an endless one: the metrics work in floating point past its edges.
        const QRect bound = metrics.boundingRect(QRect(0, 0, inner, 1 << 20), Qt::TextWordWrap, shown);
        y += gap_before;
        out.pieces.push_back({QRect(m.left(), y, inner, bound.height()), shown, size, bold, role});
        y += bound.height();
    };
    next();
    text(card.title, UIKit::BODY_FONT_SIZE, true, Role::Text, 0);
    if (!card.chips.isEmpty()) {
        // The chips flow over as many lines as they need below the title.
        y += UIKit::px(TITLE_GAP);
        const QFontMetrics metrics(_font(13, false));
        const QMargins cm = StylePaint::scaled(QMargins(9, 5, 9, 5), UIKit::scale_factor());
        // Example with a left margin of 0, an inner width of 200 and a gap of 6: chips of 90, 90
        // and 60 start at 0, at 96 (ending at 186), and then at 192, which would end at 252, so
        // the third opens a new line at 0. The test on x keeps a chip that is wider than the card
        // from leaving an empty line before it.
        int x = m.left();
        int line_height = 0;
        for (const ContentTabRules::CardChip &chip : card.chips) {
            const QSize size(metrics.horizontalAdvance(chip.text) + cm.left() + cm.right(),
                             metrics.height() + cm.top() + cm.bottom());
            if (x > m.left() && x + size.width() > m.left() + inner) {
                x = m.left();
                y += line_height + UIKit::px(CHIP_GAP);
                line_height = 0;
            }
            out.chips.push_back({QRect(QPoint(x, y), size), chip});
            x += size.width() + UIKit::px(CHIP_GAP);
            line_height = std::max(line_height, size.height());
        }
        // A wrap adds the height of the line it closes, so the last line is still to be added
        // here.
        y += line_height;
    }
    for (const QString *muted : {&card.summary, &card.detail}) {
        if (muted->isEmpty())
            continue;
        next();
        text(*muted, 14, false, Role::Muted, 0);
    }
    if (!card.body.isEmpty()) {
        next();
        text(card.body, UIKit::BODY_FONT_SIZE, false, Role::Text, 0);
    }
    if (!card.updated.isEmpty()) {
        next();
        text(card.updated, 13, false, Role::Muted, 0);
    }
    const QFontMetrics button_metrics(_font(UIKit::BODY_FONT_SIZE, false));
    const ThemeRef theme = KitLook::theme_for(this);
    // The width stops at the inner width of the card, and _paint_row then shortens the caption to
    // fit. The height grows with the text but does not fall below min_height.
    const auto button_size = [&](const QString &caption, LookKind kind, int min_height) {
        const ControlLook &look = KitLook::of_kind(*theme, kind);
        const QMargins bm =
            look.normal ? StylePaint::scaled(look.normal->content_margin, UIKit::scale_factor()) : QMargins();
        const QSize text_size = button_metrics.size(0, caption);
        return QSize(std::min(inner, text_size.width() + bm.left() + bm.right()),
                     std::max(min_height, text_size.height() + bm.top() + bm.bottom()));
    };
    if (!card.link.isEmpty()) {
        next();
        const QString caption = action_text(Action::Link);
        const QSize size = button_size(caption, LookKind::LinkButton, 0);
        out.actions.push_back({Action::Link, QRect(QPoint(m.left(), y), size), caption});
        y += size.height();
    }
    if (editable_) {
        next();
        int x = m.left();
        int height = 0;
        // The order of out.actions is also the Tab order, and focus_index_ is a position in it.
        // With a link the edit button is 1 and the delete button 2; without one they are 0 and 1.
        for (Action action : {Action::Edit, Action::Delete}) {
            const QString caption = action_text(action);
            const QSize size = button_size(caption, LookKind::PushButton, UIKit::px(UIKit::CONTROL_HEIGHT));
            // The second button goes below the first rather than past the card's edge.
            if (x > m.left() && x + size.width() > m.left() + inner) {
                x = m.left();
                y += height + UIKit::px(BUTTON_GAP);
                height = 0;
            }
            out.actions.push_back({action, QRect(QPoint(x, y), size), caption});
            x += size.width() + UIKit::px(BUTTON_GAP);
            height = std::max(height, size.height());
        }
        y += height;
    }
    out.height = y + m.bottom();
    return out;
}

// The one place where a row gets its layout, so laid_out_ counts each row once. The row must
// exist. The reference lasts until a new width or new items drop the layout. Until the first
// resize is recorded, width_ is not set and the current width is used.
const ContentCardList::Layout &ContentCardList::_layout(int row)
{
    Row &r = rows_[size_t(row)];
    if (!r.layout) {
        r.layout = _lay_out(card(row), std::max(1, width_ > 0 ? width_ : width()));
        ++laid_out_;
        offsets_dirty_ = true;
    }
    return *r.layout;
}

int ContentCardList::_estimate() const
{
    // A title, two lines of text and the buttons: about what a card holds.
    const QFontMetrics body(_font(UIKit::BODY_FONT_SIZE, false));
    // Text lines are taken as two for a lesson and four for a material. The nearer this comes to
    // the real heights, the less the rows below shift when a card is laid out.
    int height = UIKit::px(2 * UIKit::PADDING) + body.height() * (lessons_ ? 2 : 4) + UIKit::px(2 * CARD_GAP);
    if (editable_)
        height += UIKit::px(UIKit::CONTROL_HEIGHT) + UIKit::px(CARD_GAP);
    return height;
}

int ContentCardList::_height(int row) const
{
    const Row &r = rows_[size_t(row)];
    return r.layout ? r.layout->height : _estimate();
}

// Builds the running sum of heights, with one entry more than there are rows for the total.
// Heights of 100, 80 and 120 with a gap of 10 and a shadow of 6 give 0, 110, 200 and a total of
// 326: after the last card y is 330, less the gap, plus the shadow.
void ContentCardList::_update_offsets() const
{
    if (!offsets_dirty_ && offsets_.size() == rows_.size() + 1)
        return;
    offsets_.resize(rows_.size() + 1);
    const int estimate = _estimate();
    const int gap = UIKit::px(ROW_GAP);
    int y = 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
        offsets_[i] = y;
        y += (rows_[i].layout ? rows_[i].layout->height : estimate) + gap;
    }
    // Room below the last card for its shadow, which the kit paints outside the box.
    const StyleRef style = UIKit::_card_box();
    const int shadow = style ? StylePaint::scaled(style->shadow_extent(), UIKit::scale_factor()).bottom() : 0;
    offsets_[rows_.size()] = rows_.empty() ? 0 : y - gap + shadow;
    offsets_dirty_ = false;
}

// Needs current offsets; the callers update them first and leave early when there are no rows. The
// total at the end is left out of the search. With tops 0, 110 and 200, a y of 105 in the gap
// below the first card gives row 0, 500 gives row 2, and a negative y gives row 0.
int ContentCardList::_row_at(int y) const
{
    // The last row whose top is at or above y.
    const auto it = std::upper_bound(offsets_.begin(), offsets_.end() - 1, y);
    return std::max(0, int(it - offsets_.begin()) - 1);
}

int ContentCardList::heightForWidth(int width) const
{
    Q_UNUSED(width)
    if (rows_.empty())
        return 0;
    if (!offsets_dirty_ && offsets_.size() == rows_.size() + 1)
        return offsets_.back();
    // The heights as laid out at the present width, whatever width is asked about: a layout
    // probes widths a pixel or two apart, and the rows are laid out again at the width they
    // are given (an answer per asked width would swing the layout between them).
    _update_offsets();
    return offsets_.back();
}

QSize ContentCardList::sizeHint() const
{
    return QSize(UIKit::px(200), heightForWidth(width()));
}

QSize ContentCardList::minimumSizeHint() const
{
    return QSize(UIKit::px(120), 0);
}

// The part of the list inside the viewport, in list coordinates, and empty when the list is
// scrolled out of sight. Without a scroll area the whole list counts as seen. mapFrom requires the
// viewport to be an ancestor of the list.
QRect ContentCardList::_visible_rect() const
{
    if (!scroll_ || !scroll_->viewport())
        return rect();
    const QWidget *viewport = scroll_->viewport();
    const QRect seen(mapFrom(viewport, QPoint(0, 0)), viewport->size());
    return seen.intersected(rect());
}

void ContentCardList::_prepare_visible()
{
    // A hidden list does no work here; showEvent asks again.
    if (rows_.empty() || width() <= 0 || !isVisible())
        return;
    _update_offsets();
    const QRect seen = _visible_rect();
    // The row at the top of the view and its offset are noted before any layout, so that
    // _settle_heights can tell how far real heights have moved it.
    const int anchor_row = seen.isEmpty() ? 0 : _row_at(seen.top());
    const int anchor_y = offsets_[size_t(anchor_row)];
    if (!seen.isEmpty()) {
        // The rows in sight and a screen's worth either side, so a short scroll finds them ready.
        const int reach = seen.height();
        // With 600 to 1199 in view the reach is 600, so rows from y 0 down to 1799 are laid out.
        const int from = _row_at(std::max(0, seen.top() - reach));
        for (int row = from; row < count(); ++row) {
            // Each real height moves the tops of the rows after it, so the offsets are renewed
            // before the test that ends the loop.
            _layout(row);
            _update_offsets();
            if (offsets_[size_t(row)] > seen.bottom() + reach)
                break;
        }
    }
    _settle_heights(anchor_row, anchor_y, true);
    if (laid_out_ < count() && !background_->isActive())
        background_->start();
}

void ContentCardList::_settle_heights(int anchor_row, int anchor_y, bool repaint)
{
    _update_offsets();
    // Positive when the rows above turned out taller than estimated: two rows guessed at 100 each
    // and measured at 120 and 110 give 30.
    const int moved = offsets_[size_t(anchor_row)] - anchor_y;
    if (offsets_.back() != height()) {
        // The list's new height reaches the scroll area before the next paint, so that no row
        // is cut at the list's old edge.
        updateGeometry();
        // Delivered at once, so resizeEvent can run inside this call and drop every layout if the
        // width changes. A caller must not hold a Layout reference across _settle_heights.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    if (moved != 0 && scroll_ && _visible_rect().top() > 0) {
        // Rows above the one at the top grew or shrank: the view follows them.
        QScrollBar *bar = scroll_->verticalScrollBar();
        const QSignalBlocker quiet(bar);
        bar->setValue(bar->value() + moved);
    }
    if (repaint || moved != 0)
        update();
}

void ContentCardList::_background_pass()
{
    if (rows_.empty() || width() <= 0)
        return;
    _update_offsets();
    const QRect seen = _visible_rect();
    const int anchor_row = seen.isEmpty() ? 0 : _row_at(seen.top());
    const int anchor_y = offsets_[size_t(anchor_row)];
    // Rows out of sight leave the list's geometry and paint alone until the pass ends: a new
    // height would move and paint the whole column again, every slice.
    const int last_seen = seen.isEmpty() ? -1 : _row_at(seen.bottom());
    const int from = next_background_;
    QElapsedTimer slice;
    slice.start();
    // The time is checked between rows, so one slow row can overrun the slice. Rows laid out
    // earlier cost next to nothing, as _layout returns their cached result.
    while (next_background_ < count() && slice.nsecsElapsed() < SLICE_NS)
        _layout(next_background_++);
    _update_offsets();
    // True when the rows walked in this slice overlap those in sight. With rows 5 to 8 in sight, a
    // slice over 0 to 3 leaves next_background_ at 4 and changes nothing seen; a slice over 4 to 6
    // leaves it at 7 and does.
    const bool seen_changed = from <= last_seen && next_background_ > anchor_row;
    if (seen_changed || offsets_[size_t(anchor_row)] != anchor_y || laid_out_ >= count())
        _settle_heights(anchor_row, anchor_y, seen_changed);
    // Relies on laid_out_ and next_background_ being reset together. If the walk stood at the end
    // while the count fell short, the timer would start again and again with nothing to do.
    if (laid_out_ < count())
        background_->start();
}

void ContentCardList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A change of height alone, such as the one _settle_heights brings about, must not throw the
    // layouts away. The card texts do not depend on the width and stay cached in either case.
    if (width() == width_)
        return;
    // Heights are kept for one width: another one lays the rows out again, those in sight first.
    width_ = width();
    for (Row &row : rows_)
        row.layout.reset();
    laid_out_ = 0;
    next_background_ = 0;
    offsets_dirty_ = true;
    // Put off until the event loop runs again, because _prepare_visible sends layout requests
    // itself and a resize may arrive in the middle of one. With this as context, the call is
    // dropped if the list is destroyed first.
    QTimer::singleShot(0, this, [this] { _prepare_visible(); });
}

void ContentCardList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // An entrance asked for while the list was hidden plays now, when it can be seen.
    if (entrance_pending_)
        _start_entrance();
    QTimer::singleShot(0, this, [this] { _prepare_visible(); });
}

void ContentCardList::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

// --- entrance ------------------------------------------------------------------------------

void ContentCardList::_start_entrance()
{
    if (entrance_)
        entrance_->cancel();
    if (!isVisible()) {
        entrance_pending_ = true;
        return;
    }
    entrance_pending_ = false;
    // Has to equal the largest delay in _row_opacity; if it were smaller, the run would end before
    // the last cards have faded in.
    constexpr double LAST_DELAY = 0.4;
    // From 0 upwards an entrance is running; a negative value means none is. Set before the tween
    // starts, so a paint in between does not show the cards in full.
    entrance_at_ = 0;
    // The range equals the duration and the easing is linear, so the value is simply the seconds
    // elapsed. The curve is applied card by card in _row_opacity.
    auto *tween = new KitTween(this, 0.0, LAST_DELAY + UIKit::ENTER_SECONDS, LAST_DELAY + UIKit::ENTER_SECONDS,
                               Easing::Linear, [this](double at) {
                                   entrance_at_ = at;
                                   update();
                               });
    // The tween is still emitting its signal here, so it is deleted later rather than at once.
    connect(tween, &KitTween::finished, this, [this, tween] {
        entrance_at_ = -1;
        tween->deleteLater();
        update();
    });
    entrance_ = tween;
    tween->start();
}

double ContentCardList::_row_opacity(int row) const
{
    if (entrance_at_ < 0)
        return 1.0;
    // Each card starts 0.05 s after the one above: row 3 at 0.15 s, row 8 and those after it at
    // 0.4 s, so a long list does not keep its lower cards waiting.
    const double delay = std::min(0.05 * row, 0.4);
    const double t = std::clamp((entrance_at_ - delay) / UIKit::ENTER_SECONDS, 0.0, 1.0);
    return ease(Easing::CubicOut, t);
}

// --- paint ---------------------------------------------------------------------------------

void ContentCardList::paintEvent(QPaintEvent *event)
{
    if (rows_.empty())
        return;
    _update_offsets();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = event->rect();
    // Remembered to notice rows that this paint has to lay out itself, for example when it comes
    // before _prepare_visible.
    const int laid_out = laid_out_;
    for (int row = _row_at(area.top()); row < count(); ++row) {
        _layout(row);
        _update_offsets();
        const int top = offsets_[size_t(row)];
        if (top > area.bottom())
            break;
        _paint_row(painter, row, top);
    }
    // Rows first laid out by this paint may have changed the list's height.
    if (laid_out_ != laid_out)
        QTimer::singleShot(0, this, [this] { _prepare_visible(); });
}

// Uses the cached layout without creating it, so the caller must have called _layout for this row.
// During the entrance a card is drawn lower by the share of opacity still lacking: at 0.5 and
// scale 1 that is 7 of 14 pixels.
void ContentCardList::_paint_row(QPainter &painter, int row, int top)
{
    const Layout &layout = *rows_[size_t(row)].layout;
    const double opacity = _row_opacity(row);
    if (opacity <= 0)
        return;
    painter.save();
    painter.setOpacity(opacity);
    // Rising into place as it fades in.
    painter.translate(0, top + int(std::lround((1.0 - opacity) * UIKit::px(14))));
    if (const StyleRef style = UIKit::_card_box())
        StylePaint::paint(painter, QRectF(0, 0, width(), layout.height), *style, UIKit::scale_factor());
    for (const Piece &piece : layout.pieces) {
        painter.setFont(_font(piece.font_size, piece.bold));
        painter.setPen(piece.role == Role::Muted ? UIKit::MUTED : UIKit::TEXT);
        painter.drawText(piece.rect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, piece.text);
    }
    painter.setFont(_font(13, false));
    for (const ChipBox &chip : layout.chips) {
        const QColor color = tone_color(chip.chip.tone);
        const StyleBox box = chip_style(color);
        StylePaint::paint(painter, QRectF(chip.rect), box, UIKit::scale_factor());
        painter.setPen(UIKit::readable_on(color, box.fill));
        painter.drawText(chip.rect, Qt::AlignCenter, chip.chip.text);
    }
    const ThemeRef theme = KitLook::theme_for(this);
    painter.setFont(_font(UIKit::BODY_FONT_SIZE, false));
    for (size_t i = 0; i < layout.actions.size(); ++i) {
        const ActionBox &box = layout.actions[i];
        const bool link = box.action == Action::Link;
        ControlLook look = KitLook::of_kind(*theme, link ? LookKind::LinkButton : LookKind::PushButton);
        if (box.action == Action::Delete)
            look = danger_look(look);
        const bool pressed = pressed_ && pressed_->first == row && pressed_->second == box.action;
        const bool hovered = !pressed && hovered_ && hovered_->first == row && hovered_->second == box.action;
        // focus_index_ is compared with the position in the layout, whereas press and hover are
        // compared by action. A tap gives the focus without the ring, so nothing is marked then.
        const bool focused = hasFocus() && ring_->shown() && focus_row_ == row && focus_index_ == int(i);
        // Disabled comes before pressed, and pressed before hover; a state for which the look has
        // no box falls back to the normal one.
        StyleRef base = look.normal;
        if (!isEnabled() && look.disabled)
            base = look.disabled;
        else if (pressed && look.pressed)
            base = look.pressed;
        else if (hovered && look.hover)
            base = look.hover;
        if (base)
            StylePaint::paint(painter, QRectF(box.rect), *base, UIKit::scale_factor());
        // Painted over the box of the current state, not instead of it, so a focused button still
        // shows a press or hover.
        if (focused && look.focus)
            StylePaint::paint(painter, QRectF(box.rect), *look.focus, UIKit::scale_factor());
        painter.setPen(KitLook::text_for(look, isEnabled(), pressed, hovered, focused));
        const QMargins bm =
            look.normal ? StylePaint::scaled(look.normal->content_margin, UIKit::scale_factor()) : QMargins();
        const QRect inner = box.rect.marginsRemoved(bm);
        painter.drawText(inner, Qt::AlignCenter,
                         painter.fontMetrics().elidedText(box.text, Qt::ElideRight, std::max(0, inner.width())));
    }
    painter.restore();
}

// --- taps ----------------------------------------------------------------------------------

std::optional<std::pair<int, ContentCardList::Action>> ContentCardList::_action_at(const QPoint &pos)
{
    if (rows_.empty())
        return std::nullopt;
    _update_offsets();
    // A point between two cards or below the last one still yields the row above it; the test
    // against the button boxes then turns it down.
    const int row = _row_at(pos.y());
    const Layout &layout = _layout(row);
    const QPoint local = pos - QPoint(0, offsets_[size_t(row)]);
    for (const ActionBox &box : layout.actions) {
        if (box.rect.contains(local))
            return std::make_pair(row, box.action);
    }
    return std::nullopt;
}

void ContentCardList::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Kept as row and action, which mouseReleaseEvent compares with what lies under the pointer at
    // the end.
    pressed_ = _action_at(event->position().toPoint());
    if (!pressed_) {
        // Beside the buttons: the press is the scroll area's, for a drag or a pull.
        event->ignore();
        return;
    }
    // As a kit button takes the focus from a tap: without the ring, which only keys bring.
    const std::vector<ActionBox> &boxes = _layout(pressed_->first).actions;
    // Finds the position of the pressed action, since the focus is kept as an index. It is set
    // before setFocus so that focusInEvent and the paint already see the right button.
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i].action == pressed_->second) {
            focus_row_ = pressed_->first;
            focus_index_ = int(i);
        }
    }
    setFocus(Qt::MouseFocusReason);
    update();
}

void ContentCardList::mouseMoveEvent(QMouseEvent *event)
{
    const std::optional<std::pair<int, Action>> under = _action_at(event->position().toPoint());
    // A finger that leaves the button lets it go, as a kit button does.
    if (pressed_ && under != pressed_) {
        // Coming back to the button does not press it again, so a release there emits nothing.
        pressed_.reset();
        update();
    }
    if (under != hovered_) {
        hovered_ = under;
        update();
    }
    // Passed on even over a button, so that the parent can follow the movement.
    event->ignore();
}

void ContentCardList::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (hovered_) {
        hovered_.reset();
        update();
    }
}

void ContentCardList::mouseReleaseEvent(QMouseEvent *event)
{
    // Copied and cleared before anything is emitted, so whoever receives the action finds no
    // button still held.
    const std::optional<std::pair<int, Action>> pressed = pressed_;
    pressed_.reset();
    update();
    if (!pressed || event->button() != Qt::LeftButton || _action_at(event->position().toPoint()) != pressed) {
        event->ignore();
        return;
    }
    // Comes last and uses only the local copy, so a receiver may call set_items from here.
    emit action_triggered(pressed->first, pressed->second);
}

// --- keys ----------------------------------------------------------------------------------

std::optional<std::pair<int, ContentCardList::Action>> ContentCardList::focused_action() const
{
    if (!hasFocus() || focus_row_ < 0 || focus_row_ >= count())
        return std::nullopt;
    const Row &row = rows_[size_t(focus_row_)];
    // This method is const and does not lay rows out. After a resize has dropped the layouts,
    // there is no focused action until the row has one again.
    if (!row.layout || focus_index_ >= int(row.layout->actions.size()))
        return std::nullopt;
    return std::make_pair(focus_row_, row.layout->actions[size_t(focus_index_)].action);
}

bool ContentCardList::focus_ring_shown() const
{
    return hasFocus() && ring_->shown();
}

void ContentCardList::_ensure_visible(const QRect &rect)
{
    if (!scroll_ || !scroll_->widget())
        return;
    // Applies a pending layout of the content first, so that the position mapped below is the
    // current one.
    if (QWidget *content = scroll_->widget(); content->layout())
        content->layout()->activate();
    const QPoint center = mapTo(scroll_->widget(), rect.center());
    const int margin = UIKit::px(12);
    // ensureVisible takes a point and the margins around it; half the size plus 12 keeps the whole
    // button clear of the edge. At scale 1 a button of 200 by 40 asks for 112 and 32.
    scroll_->ensureVisible(center.x(), center.y(), rect.width() / 2 + margin, rect.height() / 2 + margin);
}

void ContentCardList::_focus_action(int row, int index)
{
    focus_row_ = row;
    focus_index_ = index;
    const Layout &layout = _layout(row);
    _update_offsets();
    if (index < int(layout.actions.size()))
        _ensure_visible(layout.actions[size_t(index)].rect.translated(0, offsets_[size_t(row)]));
    update();
}

bool ContentCardList::focusNextPrevChild(bool next)
{
    if (!hasFocus() || rows_.empty())
        return QWidget::focusNextPrevChild(next);
    // The next button in the direction, card by card; past the last one the focus moves on.
    int row = focus_row_ < 0 ? (next ? 0 : count() - 1) : focus_row_;
    // With no row chosen yet the index starts just outside the card, so the step below lands on
    // its first button going forward or its last going back: -1 becomes 0, and 3 becomes 2 on a
    // card with three buttons.
    int index = focus_row_ < 0 ? (next ? -1 : int(_layout(row).actions.size())) : focus_index_;
    index += next ? 1 : -1;
    while (row >= 0 && row < count()) {
        const int actions = int(_layout(row).actions.size());
        if (index >= 0 && index < actions) {
            _focus_action(row, index);
            return true;
        }
        row += next ? 1 : -1;
        if (row < 0 || row >= count())
            break;
        // A card without buttons gives 0 going forward or -1 going back; both fail the test above,
        // and the walk goes on to the next card.
        index = next ? 0 : int(_layout(row).actions.size()) - 1;
    }
    return QWidget::focusNextPrevChild(next);
}

void ContentCardList::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (rows_.empty())
        return;
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
        const bool forward = event->reason() == Qt::TabFocusReason;
        // The first button from the side the keys came from.
        int row = forward ? 0 : count() - 1;
        // Each card passed on the way is laid out, because its buttons are known only from its
        // layout.
        while (row >= 0 && row < count() && _layout(row).actions.empty())
            row += forward ? 1 : -1;
        if (row < 0 || row >= count()) {
            // Nothing to press here: the keys go on.
            QTimer::singleShot(0, this, [this, forward] {
                // The focus may have moved before this runs. The base method is called by name to
                // leave the list directly instead of searching the cards again.
                if (hasFocus())
                    QWidget::focusNextPrevChild(forward);
            });
            return;
        }
        _focus_action(row, forward ? 0 : int(_layout(row).actions.size()) - 1);
        return;
    }
    // Focus that came by mouse or from code keeps the row already chosen, which mousePressEvent
    // has set by now.
    if (focus_row_ < 0)
        focus_row_ = 0;
    update();
}

void ContentCardList::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void ContentCardList::keyPressEvent(QKeyEvent *event)
{
    // Repeats from a key held down are not taken as presses, so one long press acts once.
    if (UIKit::is_press_key(event) && !event->isAutoRepeat()) {
        if (const std::optional<std::pair<int, Action>> focused = focused_action()) {
            event->accept();
            emit action_triggered(focused->first, focused->second);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}
