#pragma once

#include "ui/card_layout.h"
#include "ui/card_sketch.h"
#include "ui/style_box.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class FocusRing;
class KitButton;
class QPainter;
class QScrollArea;
class QScrollBar;
class QTimer;

// A list of cards painted by one widget, for lists that grow with the school. Each card's
// height is measured once per width and kept by what the card shows, so a reload or a filter
// measures only cards it has not seen; cards not yet measured count at the mean height until
// they are, visible ones first and the rest a few at a time while the loop is idle. Only cards
// in view are laid out and painted. The buttons of each card take the mouse, the touch and the
// keyboard as kit buttons do: Tab and Shift+Tab go through them card by card (passing over cards
// without buttons), the arrows move between cards (Up, Down, Home, End) and within one (Left,
// Right), Enter and Space press; Escape and Alt+Left go on to the screen. When the card holding
// the focus goes away the focus goes to the screen.
class PaintedCards : public QWidget {
    Q_OBJECT
public:
    struct Source {
        std::function<int()> count;
        std::function<QString(int)> id; // what a card is, to keep the focus on it across reloads
        std::function<CardSketch(int)> sketch;
    };
    // Card: each a card of its own; Bubble: a chat's bubbles; Rows: bare rows one under the other
    // with a divider between them, for a list inside a card of the screen's.
    enum class Look { Card, Bubble, Rows };
    // Heights by what a card shows, its width and the scale; lists made again over the same
    // records (a redraw after a decision) share one so that they measure none of them again.
    using KeptHeights = QHash<size_t, int>;

    PaintedCards(Source source, Look look = Look::Card, QWidget *parent = nullptr);
    ~PaintedCards() override;

    // The cards are all new (a load, a filter): kept heights are used again where a card shows
    // the same as one measured before.
    void reset();
    // One card changed in place: measured and painted again alone.
    void update_row(int index);
    // One card more at the end of the source: only it is measured.
    void append_row();
    void share_heights(std::shared_ptr<KeptHeights> kept) { kept_ = kept ? std::move(kept) : kept_; }

    int row_count() const { return int(heights_.size()); }
    CardSketch sketch_of(int index) const { return source_.sketch(index); }
    QRect row_rect(int index) const;
    int row_at(int y) const;
    // The button's rect in the widget, empty when the card has none of that index.
    QRect action_rect(int index, int action) const;
    int action_index(int index, const QString &id) const;
    int current_row() const { return current_row_; }
    int current_action() const { return current_action_; }
    bool focus_ring_shown() const;
    // Moves the keyboard's place to a card's button and scrolls it into view.
    void set_current(int index, int action);

    // For tests and benchmarks: cards laid out since the list was made (measured or painted
    // anew), cards drawn by the last paint, and whether every card's height is known.
    int layouts_made() const { return layouts_; }
    int painted_rows() const { return painted_; }
    bool all_measured() const { return unmeasured_ == 0; }

signals:
    void action_triggered(int index, const QString &id);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    using Layout = CardLayout;
    Layout _lay_out(const CardSketch &sketch, int width) const;
    KitButton *_button(const CardSketch::Action &action) const;
    ControlLook _look(const CardSketch::Action &action) const;
    int _measure(int index);
    int _height(int index) const;
    int _estimate() const;
    // Below each card: a gap, or for rows the space around their divider.
    int _spacing() const;
    size_t _key(const CardSketch &sketch) const;
    // The card whose span, the gap below it included, holds `y`; the first above 0.
    int _index_at(int y) const;
    void _drop_measures();
    void _take_estimate();
    // Runs the tops again from `from`, keeping the card at the top of the view where it is
    // unless `keep_view` is off.
    void _retop(int from, bool keep_view = true);
    void _apply_height();
    QScrollArea *_scroll_area() const;
    QScrollBar *_scroll_bar() const;
    // Where the scroll area's view begins, in the list's own pixels: above 0 once scrolled into it.
    int _view_top() const;
    void _measure_visible(const QRect &area);
    void _measure_some();
    void _paint_card(QPainter &painter, int index, const QRect &card) const;
    void _set_hover(int index, int action);
    void _name_current();
    // The nearest card with buttons from `from` on in the direction `by`, -1 when none.
    int _card_with_actions(int from, int by) const;

    Source source_;
    Look look_;
    StyleRef card_style_;
    std::unique_ptr<KitButton> plain_, primary_; // the kit's buttons, for their looks and fonts
    mutable QHash<int, std::shared_ptr<KitButton>> tinted_; // by tone and fill, made when first asked
    QList<int> heights_; // -1 until measured
    QList<int> tops_;
    std::shared_ptr<KeptHeights> kept_ = std::make_shared<KeptHeights>();
    int measured_width_ = -1;
    double measured_scale_ = -1;
    int unmeasured_ = 0;
    int estimate_ = 0; // the height of a card not measured yet
    int next_unmeasured_ = 0;
    QTimer *idle_ = nullptr;
    bool height_queued_ = false;
    int layouts_ = 0;
    int painted_ = 0;
    int current_row_ = -1;
    int current_action_ = -1;
    QString current_id_;
    QString anchor_id_; // the card at the top of the view at the last paint
    int anchor_offset_ = 0;
    int hover_row_ = -1, hover_action_ = -1;
    int pressed_row_ = -1, pressed_action_ = -1;
    FocusRing *ring_ = nullptr;
};
